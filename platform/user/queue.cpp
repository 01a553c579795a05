// The message queue: posted and sent messages, input from the host, WM_PAINT and WM_TIMER made when nothing
// else waits, the key state, capture and the cursor position; the host seam and far-pointer tokens.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "gdi_control.h"
#include "kernel.h"
#include "platform_control.h"
#include "wm_internal.h"

// ---- Far-pointer tokens and procedure instances -----------------------------------------------------------

namespace {

struct TokenTable {
    static constexpr size_t kSlots = 4096;
    std::vector<const void*> slots = std::vector<const void*>(kSlots, nullptr);
    std::unordered_map<const void*, uint16_t> index;
    size_t next = 0;
};

TokenTable& tokens() {
    static TokenTable t;
    return t;
}

int& liveProcInstances() {
    static int n = 0;
    return n;
}

}  // namespace

LPARAM PtrToLParam(const void* p) {
    if (!p) return 0;
    TokenTable& t = tokens();
    auto it = t.index.find(p);
    if (it != t.index.end()) return LPARAM(DWORD(it->second + 1) << 16);
    size_t slot = t.next;
    t.next = (t.next + 1) % TokenTable::kSlots;
    if (const void* old = t.slots[slot]) t.index.erase(old);
    t.slots[slot] = p;
    t.index[p] = uint16_t(slot);
    return LPARAM(DWORD(slot + 1) << 16);
}

void* LParamToPtrRaw(LPARAM token) {
    DWORD v = DWORD(token);
    if (v == 0 || (v & 0xFFFF) != 0) return nullptr;
    size_t slot = (v >> 16) - 1;
    if (slot >= TokenTable::kSlots) return nullptr;
    return const_cast<void*>(tokens().slots[slot]);
}

FARPROC MakeProcInstanceRaw(FARPROC proc, HINSTANCE instance) {
    if (!proc || !instance) return nullptr;
    ++liveProcInstances();
    return proc;
}

void FreeProcInstanceRaw(FARPROC proc) {
    if (proc && liveProcInstances() > 0) --liveProcInstances();
}

int PlatformLiveProcInstances() { return liveProcInstances(); }

namespace wm {

namespace {

// With no host installed: a host that shows nothing, keeps time still and never has input.
class StillHost : public Host {
public:
    const char* Name() const override { return "none"; }
    DWORD Now() override { return 0; }
    void Present(const HostFrame&) override {}
    bool Pump(bool wait, DWORD) override { return !wait; }
    void Beep(UINT) override {}
    bool WantsFrames() const override { return false; }
    bool AnswersMessageBoxes() const override { return false; }
};

Host* currentHost = nullptr;
Host* defaultHost = nullptr;
bool exhausted = false;
long waitsAfterExhaustion = 0;

bool inRange(UINT m, UINT first, UINT last) { return (first == 0 && last == 0) || (m >= first && m <= last); }

bool hasDblClks(Window* w) { return w && w->cls && (w->cls->wc.style & CS_DBLCLKS); }

WPARAM mouseKeys() {
    State& s = S();
    WPARAM mk = 0;
    if (s.asyncKeys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
    if (s.asyncKeys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
    if (s.asyncKeys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
    if (s.asyncKeys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
    if (s.asyncKeys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
    return mk;
}

// A raw input event as the message it would become now. `hit` receives the hit-test code of mouse input.
bool convert(const RawInput& in, MSG& m, int& hit, bool& dblclk) {
    State& s = S();
    m = MSG{};
    m.time = in.time;
    m.pt = POINT{int16_t(in.x), int16_t(in.y)};
    hit = HTCLIENT;
    dblclk = false;
    if (in.kind == RawInput::Key || in.kind == RawInput::Char) {
        Window* target = Win(s.focus);
        bool sys = false;
        if (!target) {
            target = Win(s.active);
            sys = true;  // without a focus window keys go to the active window as system keys
        }
        if (!target) return false;
        m.hwnd = H(target);
        if (in.kind == RawInput::Char) {
            m.message = sys ? WM_SYSCHAR : WM_CHAR;
            m.wParam = WPARAM(in.key & 0xFF);
            m.lParam = 1;
            return true;
        }
        bool sysKey = sys || in.alt || in.key == VK_F10 || in.key == VK_MENU;
        m.message = in.down ? (sysKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sysKey ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = WPARAM(in.key);
        DWORD lp = 1;
        if (in.alt) lp |= 1u << 29;
        if (!in.down || in.repeat) lp |= 1u << 30;
        if (!in.down) lp |= 1u << 31;
        m.lParam = LPARAM(lp);
        return true;
    }
    POINT p{int16_t(in.x), int16_t(in.y)};
    Window* target = Win(s.capture);
    UINT base;
    if (in.kind == RawInput::Move)
        base = WM_MOUSEMOVE;
    else
        base = in.key == 0 ? (in.down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
               : in.key == 1 ? (in.down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                             : (in.down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
    m.wParam = in.mk;
    if (target) {
        POINT c = p;
        ScreenToClient(H(target), &c);
        m.hwnd = H(target);
        m.message = base;
        m.lParam = MAKELPARAM(WORD(c.x), WORD(c.y));
    } else {
        target = WindowAt(p);
        if (!target) return false;
        m.hwnd = H(target);
        hit = int(int16_t(SendMessage(m.hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(p.x), WORD(p.y)))));
        if (!(target = Win(m.hwnd))) return false;
        if (hit == HTCLIENT) {
            POINT c = p;
            ScreenToClient(H(target), &c);
            m.message = base;
            m.lParam = MAKELPARAM(WORD(c.x), WORD(c.y));
        } else {
            m.message = base - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            m.wParam = WPARAM(hit);
            m.lParam = MAKELPARAM(WORD(p.x), WORD(p.y));
        }
    }
    if (in.kind == RawInput::Button && in.down) {
        bool eligible = (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) || hasDblClks(target);
        UINT dbl = m.message + 2;
        if (eligible && s.clickWindow == m.hwnd.value && s.clickMessage == m.message &&
            in.time - s.clickTime <= GetDoubleClickTime() && std::abs(s.clickPoint.x - p.x) <= 4 &&
            std::abs(s.clickPoint.y - p.y) <= 4) {
            m.message = dbl;
            dblclk = true;
        }
    }
    return true;
}

// Side effects of taking an input message off the queue.
bool takeInput(const RawInput& in, MSG& m, int hit, bool dblclk) {
    State& s = S();
    if (in.kind == RawInput::Key) {
        // Any key pressed cancels a pending Alt or F10 menu key; DefWindowProc sets it again for those two.
        if (in.down && !in.repeat) s.menuKeyAlone = 0;
        BYTE& k = s.keys[in.key & 0xFF];
        if (in.down) {
            if (!(k & 0x80)) k ^= 0x01;
            k |= 0x80;
        } else {
            k &= BYTE(~0x80);
        }
        return true;
    }
    if (in.kind == RawInput::Char) return true;
    // Mouse: button state as of this message, double clicks, cursor shape, activation by click.
    if (in.kind == RawInput::Button) {
        s.menuKeyAlone = 0;
        int vk = in.key == 0 ? VK_LBUTTON : in.key == 1 ? VK_RBUTTON : VK_MBUTTON;
        if (in.down)
            s.keys[vk] |= 0x80;
        else
            s.keys[vk] &= BYTE(~0x80);
        if (in.down) {
            if (dblclk) {
                s.clickWindow = 0;
            } else {
                s.clickWindow = m.hwnd.value;
                s.clickMessage = m.message;
                s.clickTime = in.time;
                s.clickPoint = m.pt;
            }
        }
    }
    Window* target = Win(m.hwnd);
    if (!target) return false;
    if (!s.capture) {
        if (!Enabled(*target)) {
            // A disabled window takes no mouse input; a click brings its modal box forward.
            if (in.kind == RawInput::Button && in.down) {
                for (uint16_t h : s.topLevel) {
                    Window* o = Win(h);
                    if (o && Visible(*o) && Enabled(*o) && o->owner == TopLevelOf(target)->handle) {
                        Activate(o, WA_ACTIVE);
                        MessageBeep(0);
                        break;
                    }
                }
            }
            return false;
        }
        UINT mouseMsg = m.message;
        SendMessage(m.hwnd, WM_SETCURSOR, m.hwnd.value, MAKELPARAM(WORD(int16_t(hit)), WORD(mouseMsg)));
        if (!(target = Win(m.hwnd))) return false;
        if (in.kind == RawInput::Button && in.down) {
            Window* top = TopLevelOf(target);
            if (top && s.active != top->handle && !(top->exStyle & kTopmost)) {
                Activate(top, WA_CLICKACTIVE);
                if (!Win(m.hwnd)) return false;
            }
        }
    }
    return true;
}

Timer* dueTimer(HWND filter, DWORD now) {
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
        if (filter && t.window != filter.value) continue;
        if (int32_t(now - t.due) < 0) continue;
        if (!best || int32_t(t.due - best->due) < 0) best = &t;
    }
    return best;
}

Window* paintTarget(HWND filter) {
    if (!S().anyUpdate) return nullptr;
    std::vector<Window*> stack;
    for (uint16_t h : S().topLevel)
        if (Window* w = Win(h)) stack.push_back(w);
    // Front windows first; within a window, the parent before its children.
    for (size_t i = 0; i < stack.size(); ++i) {
        Window* w = stack[i];
        if (!Visible(*w)) continue;
        if ((!filter || filter.value == w->handle) && (!w->update.empty() || w->erase)) return w;
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) stack.push_back(cw);
    }
    // Nothing waits to be painted: remember that until something is invalidated (hidden windows keep their
    // regions and are looked at again when anything is invalidated).
    if (!filter) S().anyUpdate = false;
    return nullptr;
}

void maybePoll() {
    State& s = S();
    Host& host = CurrentHost();
    DWORD now = host.Now();
    // A host may want every look (a scripted user acting between two services of a long operation).
    if (s.polledOnce && now - s.lastPoll < 5 && !host.WantsEveryPoll()) return;
    s.polledOnce = true;
    s.lastPoll = now;
    if (host.WantsFrames() && now - s.lastPresent >= 16) Present(false);
    if (!host.Pump(false, 0)) {
        // Nothing more will come; the waits below handle the end.
    }
}

bool peekInternal(MSG* out, HWND filter, UINT first, UINT last, UINT flags) {
    State& s = S();
    s.wake = false;
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    maybePoll();
    bool remove = (flags & PM_REMOVE) != 0;
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (filter && it->hwnd != filter) continue;
        if (!inRange(it->message, first, last)) continue;
        MSG m = *it;
        if (remove) s.posted.erase(it);
        if (out) *out = m;
        if (remove) s.last = m;
        return true;
    }
    // Consecutive moves of the mouse count as the last of them.
    for (size_t i = 0; i + 1 < s.input.size();) {
        if (s.input[i].kind == RawInput::Move && s.input[i + 1].kind == RawInput::Move)
            s.input.erase(s.input.begin() + long(i));
        else
            ++i;
    }
    for (size_t i = 0; i < s.input.size();) {
        MSG m;
        int hit = HTCLIENT;
        bool dbl = false;
        RawInput in = s.input[i];
        if (!convert(in, m, hit, dbl)) {
            // Input with nowhere to go is dropped, but key state still follows it.
            if (in.kind == RawInput::Key) {
                MSG dummy{};
                takeInput(in, dummy, hit, false);
            }
            s.input.erase(s.input.begin() + long(i));
            continue;
        }
        if ((filter && m.hwnd != filter) || !inRange(m.message, first, last)) {
            ++i;
            continue;
        }
        if (!remove) {
            if (out) *out = m;
            return true;
        }
        s.input.erase(s.input.begin() + long(i));
        if (!takeInput(in, m, hit, dbl)) continue;
        if (out) *out = m;
        s.last = m;
        return true;
    }
    if (s.quitPending && inRange(WM_QUIT, first, last)) {
        MSG m{};
        m.message = WM_QUIT;
        m.wParam = WPARAM(s.quitCode);
        m.time = Now();
        m.pt = s.cursor;
        if (remove) s.quitPending = false;
        if (out) *out = m;
        return true;
    }
    if (inRange(WM_PAINT, first, last)) {
        if (Window* w = paintTarget(filter)) {
            MSG m{};
            m.hwnd = H(w);
            m.message = WM_PAINT;
            m.time = Now();
            m.pt = s.cursor;
            if (out) *out = m;
            if (remove) s.last = m;
            return true;
        }
    }
    if (inRange(WM_TIMER, first, last)) {
        DWORD now = Now();
        if (Timer* t = dueTimer(filter, now)) {
            MSG m{};
            m.hwnd = HWND(t->window);
            m.message = WM_TIMER;
            m.wParam = WPARAM(t->id);
            m.lParam = t->proc ? LPARAM(t->key) : 0;
            m.time = now;
            m.pt = s.cursor;
            if (remove) {
                t->due = now + t->elapse;
                t->signalled = false;
                s.last = m;
            }
            if (out) *out = m;
            return true;
        }
    }
    return false;
}

void pushInput(RawInput in) {
    State& s = S();
    in.time = Now();
    s.input.push_back(in);
    Wake();
}

void releaseHeldInput() {
    State& s = S();
    for (int b = 0; b < 3; ++b) {
        int vk = b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON;
        if (s.asyncKeys[vk] & 0x80) PlatformMouseButtonEvent(b, false, s.cursor.x, s.cursor.y);
    }
    for (int k = 8; k < 256; ++k)
        if (s.asyncKeys[k] & 0x80) PlatformKeyEvent(k, false);
}

}  // namespace

Host& CurrentHost() {
    static StillHost still;
    if (currentHost) return *currentHost;
    return defaultHost ? *defaultHost : still;
}

DWORD Now() { return CurrentHost().Now(); }

void Wake() { S().wake = true; }

void PollHost(bool wait, DWORD timeoutMs) {
    if (!CurrentHost().Pump(wait, timeoutMs) && !exhausted) {
        exhausted = true;
        releaseHeldInput();
        PostQuitMessage(0);
    }
}

void KillWindowTimers(uint16_t window) {
    auto& t = S().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == window && window; }), t.end());
}

void PurgeWindowMessages(uint16_t window) {
    auto& q = S().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd.value == window; }), q.end());
}

bool ModalStep(bool (*filter)(MSG&, void*), void* context, HWND idleOwner, WPARAM idleCode) {
    MSG m;
    if (!PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
        if (idleOwner && IsWindow(idleOwner)) SendMessage(idleOwner, WM_ENTERIDLE, idleCode, LPARAM(idleOwner.value));
        if (!PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
            WaitMessage();
            return true;
        }
    }
    if (m.message == WM_QUIT) {
        PostQuitMessage(int(int16_t(m.wParam)));
        return false;
    }
    if (filter && filter(m, context)) return true;
    TranslateMessage(&m);
    DispatchMessage(&m);
    return true;
}

void Present(bool force) {
    State& s = S();
    Host& host = CurrentHost();
    if (!host.WantsFrames()) return;
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    uint64_t gen = GdiScreenGeneration();
    if (!force && gen == s.presentedGeneration && s.cursor.x == s.presentedCursorX &&
        s.cursor.y == s.presentedCursorY && s.cursorShape.value == s.presentedCursor)
        return;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    PlatformComposeFrame(pixels, w, h, true);
    HostFrame f;
    f.width = w;
    f.height = h;
    f.pixels = pixels.data();
    host.Present(f);
    s.presentedGeneration = gen;
    s.presentedCursorX = s.cursor.x;
    s.presentedCursorY = s.cursor.y;
    s.presentedCursor = s.cursorShape.value;
    s.lastPresent = host.Now();
}

}  // namespace wm

using namespace wm;

// ---- Hosts ------------------------------------------------------------------------------------------------

void PlatformSetDefaultHost(Host* host) { defaultHost = host; }

void PlatformSetHost(Host* host) {
    currentHost = host;
    exhausted = false;
    waitsAfterExhaustion = 0;
    State& s = S();
    s.polledOnce = false;
    s.presentedGeneration = ~uint64_t(0);
    if (host)
        PlatformSetClock([host] { return host->Now(); });
    else
        PlatformSetClock([] { return CurrentHost().Now(); });
}

Host& PlatformHost() { return CurrentHost(); }

bool PlatformHostExhausted() { return exhausted; }

// ---- Input from the host ----------------------------------------------------------------------------------

void PlatformKeyEvent(int vk, bool down) {
    State& s = S();
    vk &= 0xFF;
    RawInput in;
    in.kind = RawInput::Key;
    in.key = vk;
    in.down = down;
    in.repeat = down && (s.asyncKeys[vk] & 0x80);
    if (down)
        s.asyncKeys[vk] |= 0x80;
    else
        s.asyncKeys[vk] &= BYTE(~0x80);
    in.alt = (s.asyncKeys[VK_MENU] & 0x80) && !(s.asyncKeys[VK_CONTROL] & 0x80);
    if (vk == VK_MENU && !down) in.alt = true;  // Alt's own release still belongs to the Alt combination
    in.x = s.cursor.x;
    in.y = s.cursor.y;
    pushInput(in);
}

void PlatformCharEvent(unsigned char c) {
    State& s = S();
    RawInput in;
    in.kind = RawInput::Char;
    in.key = c;
    in.x = s.cursor.x;
    in.y = s.cursor.y;
    pushInput(in);
}

void PlatformMouseMoveEvent(int x, int y) {
    State& s = S();
    s.cursor = POINT{int16_t(x), int16_t(y)};
    RawInput in;
    in.kind = RawInput::Move;
    in.x = x;
    in.y = y;
    in.mk = mouseKeys();
    pushInput(in);
}

void PlatformMouseButtonEvent(int button, bool down, int x, int y) {
    State& s = S();
    if (button < 0 || button > 2) return;
    s.cursor = POINT{int16_t(x), int16_t(y)};
    int vk = button == 0 ? VK_LBUTTON : button == 1 ? VK_RBUTTON : VK_MBUTTON;
    if (down)
        s.asyncKeys[vk] |= 0x80;
    else
        s.asyncKeys[vk] &= BYTE(~0x80);
    RawInput in;
    in.kind = RawInput::Button;
    in.key = button;
    in.down = down;
    in.x = x;
    in.y = y;
    in.mk = mouseKeys();
    pushInput(in);
}

void PlatformCloseRequest() {
    State& s = S();
    HWND target(s.active);
    if (!Win(target))
        for (uint16_t h : s.topLevel)
            if (Window* w = Win(h); w && Visible(*w) && !(w->exStyle & kTopmost)) {
                target = H(w);
                break;
            }
    if (Win(target)) PostMessage(target, WM_SYSCOMMAND, SC_CLOSE, 0);
}

int PlatformPendingInput() { return int(S().input.size()); }

namespace {

// The US keyboard: which key (and Shift) types a character.
bool keyForChar(unsigned char c, int& vk, bool& shift) {
    shift = false;
    if (c >= 'a' && c <= 'z') {
        vk = c - 'a' + 'A';
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        vk = c;
        shift = true;
        return true;
    }
    if (c >= '0' && c <= '9') {
        vk = c;
        return true;
    }
    static const char shifted[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (c == static_cast<unsigned char>(shifted[i])) {
            vk = '0' + i;
            shift = true;
            return true;
        }
    struct P {
        int vk;
        char plain;
        char shifted;
    };
    static const P punct[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
                              {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                              {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},    {VK_OEM_5, '\\', '|'},
                              {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
    for (const P& p : punct) {
        if (c == static_cast<unsigned char>(p.plain)) {
            vk = p.vk;
            return true;
        }
        if (c == static_cast<unsigned char>(p.shifted)) {
            vk = p.vk;
            shift = true;
            return true;
        }
    }
    switch (c) {
        case ' ': vk = VK_SPACE; return true;
        case '\r':
        case '\n': vk = VK_RETURN; return true;
        case '\t': vk = VK_TAB; return true;
        case 8: vk = VK_BACK; return true;
        case 27: vk = VK_ESCAPE; return true;
        default: return false;
    }
}

// What TranslateMessage makes of a key with the present key state.
int charForKey(int vk) {
    State& s = S();
    bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    bool caps = (s.keys[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (ctrl) return -1;
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_ESCAPE: return 27;
        case VK_BACK: return 8;
        case VK_TAB: return '\t';
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return -1;
    }
}

}  // namespace

void PlatformTypeChar(unsigned char c) {
    int vk = 0;
    bool shift = false;
    if (!keyForChar(c, vk, shift)) {
        PlatformCharEvent(c);
        return;
    }
    bool held = (S().asyncKeys[VK_SHIFT] & 0x80) != 0;
    if (shift && !held) PlatformKeyEvent(VK_SHIFT, true);
    if (!shift && held) PlatformKeyEvent(VK_SHIFT, false);
    PlatformKeyEvent(vk, true);
    PlatformKeyEvent(vk, false);
    if (shift && !held) PlatformKeyEvent(VK_SHIFT, false);
    if (!shift && held) PlatformKeyEvent(VK_SHIFT, true);
}

// ---- Posting, sending, retrieving -----------------------------------------------------------------------

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (h && !Win(h)) return FALSE;
    if (s.posted.size() >= 8192) return FALSE;  // a queue that never drains is a fault, not a reason to grow
    MSG m{};
    m.hwnd = h;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = s.cursor;
    s.posted.push_back(m);
    Wake();
    return TRUE;
}

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(h);
    if (!w || !w->proc) return 0;
    return w->proc(h, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(h, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    State& s = S();
    s.quitPending = true;
    s.quitCode = exitCode;
    Wake();
}

BOOL PeekMessage(MSG* msg, HWND h, UINT first, UINT last, UINT flags) {
    return peekInternal(msg, h, first, last, flags) ? TRUE : FALSE;
}

void WaitMessage() {
    State& s = S();
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    Present(true);
    if (exhausted) {
        if (++waitsAfterExhaustion > 200000) {
            std::fprintf(stderr, "lumora platform: the program keeps waiting for input that will not come\n");
            std::abort();
        }
        return;
    }
    while (!s.wake) {
        DWORD now = Now();
        DWORD timeout = 0xFFFFFFFF;
        bool due = false;
        for (Timer& t : s.timers) {
            int32_t left = int32_t(t.due - now);
            if (left <= 0) {
                if (!t.signalled) {
                    t.signalled = true;
                    due = true;
                }
            } else {
                timeout = std::min<DWORD>(timeout, DWORD(left));
            }
        }
        if (due) break;
        PollHost(true, timeout);
        if (exhausted) break;
        if (s.anyNcDirty || s.desktopDirty) FlushFrames();
        Present(false);
    }
    s.wake = false;
}

BOOL GetMessage(MSG* msg, HWND h, UINT first, UINT last) {
    MSG m;
    while (!peekInternal(&m, h, first, last, PM_REMOVE)) WaitMessage();
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    int c = charForKey(msg->wParam);
    if (c < 0) return FALSE;
    MSG m = *msg;
    m.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    m.wParam = WPARAM(c);
    S().posted.push_front(m);
    Wake();
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        for (const Timer& t : S().timers)
            if (t.key == uint16_t(msg->lParam) && t.proc) {
                TIMERPROC proc = t.proc;
                return LRESULT(proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount()));
            }
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() { return MAKELONG(WORD(S().last.pt.x), WORD(S().last.pt.y)); }
LONG GetMessageTime() { return LONG(S().last.time); }
BOOL InSendMessage() { return FALSE; }

// ---- Timers ----------------------------------------------------------------------------------------------

UINT SetTimer(HWND h, UINT id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    if (h && !Win(h)) return 0;
    if (s.timers.size() >= 32) return 0;  // Windows 3.0 had a small fixed number of timers
    if (elapse == 0) elapse = 1;
    if (h) {
        for (Timer& t : s.timers)
            if (t.window == h.value && t.id == id) {
                t.elapse = elapse;
                t.proc = proc;
                t.due = Now() + elapse;
                t.signalled = false;
                return id ? id : 1;
            }
    } else {
        // The system chooses the id of a timer without a window.
        for (;;) {
            id = s.nextTimerId++;
            if (s.nextTimerId == 0) s.nextTimerId = 1;
            bool used = false;
            for (const Timer& t : s.timers) used |= (!t.window && t.id == id);
            if (id && !used) break;
        }
    }
    Timer t;
    t.window = h.value;
    t.id = id;
    t.elapse = elapse;
    t.proc = proc;
    t.due = Now() + elapse;
    t.key = s.nextTimerKey++;
    if (s.nextTimerKey == 0) s.nextTimerKey = 1;
    s.timers.push_back(t);
    return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT id) {
    auto& t = S().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == h.value && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    // A WM_TIMER of this timer that waits in the queue is void too.
    auto& q = S().posted;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
            q.end());
    return TRUE;
}

// ---- Key state, capture, cursor position ------------------------------------------------------------------

int16_t GetKeyState(int vk) {
    BYTE k = S().keys[vk & 0xFF];
    return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk) {
    BYTE k = S().asyncKeys[vk & 0xFF];
    return int16_t((k & 0x80) ? 0x8000 : 0);
}

HWND SetCapture(HWND h) {
    State& s = S();
    uint16_t old = s.capture;
    s.capture = Win(h) ? h.value : 0;
    return HWND(old);
}

void ReleaseCapture() { S().capture = 0; }

HWND GetCapture() { return HWND(S().capture); }

void GetCursorPos(POINT* p) {
    if (p) *p = S().cursor;
}

void SetCursorPos(int x, int y) {
    int w = Metric(SM_CXSCREEN), h = Metric(SM_CYSCREEN);
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    CurrentHost().MoveCursor(x, y);
    PlatformMouseMoveEvent(x, y);
}

UINT GetDoubleClickTime() { return 500; }
