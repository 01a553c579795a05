// Input: host events become raw input, raw input becomes key and mouse messages; the key state, capture,
// the cursor position and the US keyboard that turns keys into characters.
#include <algorithm>
#include <cstdlib>

#include "queue_internal.h"
#include "wm_internal.h"

namespace wm {

namespace {

// Client-area double clicks are produced only for windows whose class carries CS_DBLCLKS; a null
// window or a window without a class never qualifies.
bool hasDblClks(Window* w) { return w && w->cls && (w->cls->wc.style & CS_DBLCLKS); }

// Builds the MK_ flags carried in mouse messages from the high bit (0x80, "down") of the
// asynchronous key table, so they describe the buttons and keys as they are when the event
// arrives.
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

// Each raw event is stamped with the current clock and appended to the queue's input list; Wake
// lets a thread blocked waiting for messages see it.
void pushInput(RawInput in) {
    State& s = S();
    in.time = Now();
    s.input.push_back(in);
    Wake();
}

}  // namespace

// Turns one raw event into the message it would deliver without changing any queue state;
// TakeInput applies the state changes once the message is actually taken. Returns false when no
// window can receive it. `hit` and `dblclk` carry the hit-test result and double-click decision
// over to TakeInput.
bool InputMessage(const RawInput& in, MSG& m, int& hit, bool& dblclk) {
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
        // Keys count as system keys when Alt is part of the combination, for F10, for Alt itself,
        // or when only an active window without focus exists.
        bool sysKey = sys || in.alt || in.key == VK_F10 || in.key == VK_MENU;
        m.message = in.down ? (sysKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sysKey ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = WPARAM(in.key);
        // Repeat count 1 in the low word, bit 29 for Alt held, bit 30 for "was down before" (set
        // on release and on autorepeat), bit 31 on release. For example, a first Alt+F press gives
        // 0x20000001 and its release gives 0xE0000001.
        DWORD lp = 1;
        if (in.alt) lp |= 1u << 29;
        if (!in.down || in.repeat) lp |= 1u << 30;
        if (!in.down) lp |= 1u << 31;
        m.lParam = LPARAM(lp);
        return true;
    }
    // A captured window receives every mouse event in its own client coordinates, wherever the
    // cursor is and without a hit test.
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
        // The hit code is sign-extended from 16 bits so negative codes survive. The window is
        // looked up again afterwards because the hit-test handler may have destroyed it.
        hit = int(int16_t(SendMessage(m.hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(p.x), WORD(p.y)))));
        if (!(target = Win(m.hwnd))) return false;
        if (hit == HTCLIENT) {
            POINT c = p;
            ScreenToClient(H(target), &c);
            m.message = base;
            m.lParam = MAKELPARAM(WORD(c.x), WORD(c.y));
        } else {
            // The non-client messages sit at the same offsets from WM_NCMOUSEMOVE as the client
            // ones do from WM_MOUSEMOVE. They carry screen coordinates and the hit code in wParam.
            m.message = base - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            m.wParam = WPARAM(hit);
            m.lParam = MAKELPARAM(WORD(p.x), WORD(p.y));
        }
    }
    // A second press is a double click when it hits the same window with the same message within
    // GetDoubleClickTime (500 ms) and within 4 pixels each way. For example, a press at (100,50)
    // at t=1000 followed by one at (103,52) at t=1400 qualifies. Message+2 is the matching DBLCLK
    // message.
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

bool TakeInput(const RawInput& in, MSG& m, int hit, bool dblclk) {
    State& s = S();
    if (in.kind == RawInput::Key) {
        // Any key pressed cancels a pending Alt or F10 menu key; DefWindowProc sets it again for those two.
        if (in.down && !in.repeat) s.menuKeyAlone = 0;
        // The high bit records "down". The low bit flips only on a fresh press, because a repeat
        // finds the high bit already set; GetKeyState reports that bit as the toggle state, as
        // used for Caps Lock.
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
        // Here `keys`, the state seen by GetKeyState, changes as the message is taken; `asyncKeys`
        // already changed when the event arrived.
        int vk = in.key == 0 ? VK_LBUTTON : in.key == 1 ? VK_RBUTTON : VK_MBUTTON;
        if (in.down)
            s.keys[vk] |= 0x80;
        else
            s.keys[vk] &= BYTE(~0x80);
        if (in.down) {
            // After a double click the remembered click is cleared, so a third press starts a new
            // pair instead of producing another double click.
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
    // While capture is set, the enabled check, WM_SETCURSOR and click activation are all skipped.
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
        // WM_SETCURSOR carries the hit code in the low word and the mouse message in the high
        // word. The target is checked again because the handler may destroy it.
        SendMessage(m.hwnd, WM_SETCURSOR, m.hwnd.value, MAKELPARAM(WORD(int16_t(hit)), WORD(mouseMsg)));
        if (!(target = Win(m.hwnd))) return false;
        if (in.kind == RawInput::Button && in.down) {
            Window* top = TopLevelOf(target);
            // Clicking activates the top-level window only when it is not already active and not
            // topmost.
            if (top && s.active != top->handle && !(top->exStyle & kTopmost)) {
                Activate(top, WA_CLICKACTIVE);
                if (!Win(m.hwnd)) return false;
            }
        }
    }
    return true;
}

// Sends a release for every button and key still marked down, so the program does not see them as
// held once the host stops supplying input. Keys start at code 8, leaving the low codes to the
// button loop.
void ReleaseHeldInput() {
    State& s = S();
    for (int b = 0; b < 3; ++b) {
        int vk = b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON;
        if (s.asyncKeys[vk] & 0x80) PlatformMouseButtonEvent(b, false, s.cursor.x, s.cursor.y);
    }
    for (int k = 8; k < 256; ++k)
        if (s.asyncKeys[k] & 0x80) PlatformKeyEvent(k, false);
}

}  // namespace wm

using namespace wm;

// The async state changes immediately. A press that finds the key already down is marked as a
// repeat.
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
    // Alt counts only when Control is not also held, so Ctrl+Alt combinations produce ordinary key
    // messages.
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

// The cursor position changes at once, so GetCursorPos reflects the move before the message is
// taken.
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
    // Button numbers other than 0 (left), 1 (right) and 2 (middle) are ignored.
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

// The close goes to the active window, otherwise to the first visible, non-topmost top-level
// window. It is posted, so it arrives through the queue like other input.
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
    // Each character's position in this string is its digit: '%' at index 5 is typed as Shift+5.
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
    // Keypad digits always give digits; NumLock is not consulted.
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

// Sets Shift to the state the character needs, presses and releases the key, then restores Shift.
// For example, 'A' with Shift up sends Shift down, A down, A up, Shift up. Characters with no key
// are sent as bare character events.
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

// The character reads the queue's key state as it is now, which is the state as of the last taken
// message. Pushing it to the front makes it the very next message retrieved, ahead of anything
// already posted.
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

// ---- Key state, capture, cursor position ------------------------------------------------------------------

int16_t GetKeyState(int vk) {
    // Down gives 0x8000, which is negative as int16_t; the low bit is the toggle.
    BYTE k = S().keys[vk & 0xFF];
    return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk) {
    BYTE k = S().asyncKeys[vk & 0xFF];
    return int16_t((k & 0x80) ? 0x8000 : 0);
}

// A handle that names no window clears capture. The previous capture window is returned either
// way.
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

// The point is clamped to the screen, the host moves its cursor, and a move event is queued as if
// the user had moved the mouse.
void SetCursorPos(int x, int y) {
    int w = Metric(SM_CXSCREEN), h = Metric(SM_CYSCREEN);
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    CurrentHost().MoveCursor(x, y);
    PlatformMouseMoveEvent(x, y);
}

UINT GetDoubleClickTime() { return 500; }
