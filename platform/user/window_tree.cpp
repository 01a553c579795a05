// The window tree: the window manager's state, window classes, creating and destroying windows, parents,
// owners and the z-order of siblings.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "wm_internal.h"

namespace wm {

// All window manager state lives in this one function-local static, built on first call, so every
// file of USER reaches the same tables through S().
State& S() {
    static State state;
    return state;
}

namespace {

// Class and window names compare without regard to case.
bool sameName(const std::string& a, LPCSTR b) {
    // A null name never matches. A length mismatch ends the test before any character is compared.
    // Each byte is cast to unsigned char before toupper, so characters above 127 stay valid
    // arguments.
    if (!b) return false;
    size_t n = std::strlen(b);
    if (n != a.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// nullptr when no class of that name is registered.
WindowClass* findClass(LPCSTR name) {
    // The search is linear in registration order. Because RegisterClass refuses duplicates, at
    // most one class can match.
    for (auto& c : S().classes)
        if (sameName(c->name, name)) return c.get();
    return nullptr;
}

// The desktop's pixels are drawn by the window manager itself.
LRESULT desktopProc(HWND, UINT message, WPARAM, LPARAM) {
    // Returning 1 tells the caller the erase and the paint were handled; every other message
    // yields 0.
    if (message == WM_ERASEBKGND || message == WM_PAINT) return 1;
    return 0;
}

// The window behind all others, made on first use.
Window& desktop() {
    State& s = S();
    // The desktop comes into being lazily: CreateWindow and GetDesktopWindow both pass through
    // here, so the first of them builds it.
    if (Window* d = Win(s.desktop)) return *d;
    auto w = std::make_unique<Window>();
    w->proc = desktopProc;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    GdiScreenInfo screen = GdiScreen();
    w->rect = MakeRect(0, 0, screen.width, screen.height);
    Window& ref = *w;
    // The reference taken before the move stays valid, because moving the unique_ptr into the
    // table moves ownership and not the Window itself.
    ref.handle = s.windows.add(std::move(w));
    // s.desktop is stored before the palette hooks, cursor and system classes are set up, so a
    // call to desktop() reached from them finds this window instead of making a second one.
    s.desktop = ref.handle;
    // The cursor starts at the screen centre; for example, a 640 by 480 screen puts it at (320,
    // 240).
    s.cursor = POINT{int16_t(screen.width / 2), int16_t(screen.height / 2)};
    InstallPaletteHooks();
    s.cursorShape = LoadCursor(HINSTANCE(), IDC_ARROW);
    RegisterSystemClasses();
    return ref;
}

// Takes the window out of its siblings' z-order.
void removeFromOrder(const Window& w) {
    auto& list = SiblingsOf(w);
    // Every copy of the handle is erased, not only the first.
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Sends WM_DESTROY and WM_NCDESTROY down the tree, destroying owned windows first; the records stay for
// finalRemove.
void destroyTree(Window& w) {
    State& s = S();
    HWND h = H(&w);
    // Owned windows go first.
    std::vector<uint16_t> owned;
    // Owned handles are collected first and destroyed afterwards, because DestroyWindow removes
    // entries from the table that forEach is walking.
    s.windows.forEach([&](uint16_t k, std::unique_ptr<Window>& o) {
        if (o->owner == w.handle && !(o->style & WS_CHILD) && !o->destroying) owned.push_back(k);
    });
    for (uint16_t k : owned)
        if (Window* o = Win(k)) DestroyWindow(H(o));
    // Destroying an owned window sends messages that may already have destroyed this one, so it is
    // looked up again by handle.
    if (!Win(h)) return;
    SendMessage(h, WM_DESTROY, 0, 0);
    // The list is copied because WM_DESTROY handlers can add or remove children while the loop
    // runs.
    std::vector<uint16_t> kids = w.children;
    for (uint16_t c : kids)
        if (Window* cw = Win(c)) {
            // Setting the flag before recursing makes DestroyWindow refuse these children and
            // makes Visible report them as hidden.
            cw->destroying = true;
            destroyTree(*cw);
        }
    // WM_NCDESTROY comes only after every descendant has had both of its messages, so a parent
    // outlives its children here.
    SendMessage(h, WM_NCDESTROY, 0, 0);
}

// Drops the window and its children together with all that still names them.
void finalRemove(uint16_t handle) {
    State& s = S();
    Window* w = Win(handle);
    if (!w) return;
    // Children are removed depth-first from a copy, since removeFromOrder on a child erases it
    // from this very list.
    for (uint16_t c : std::vector<uint16_t>(w->children)) finalRemove(c);
    removeFromOrder(*w);
    KillWindowTimers(handle);
    PurgeWindowMessages(handle);
    ReleaseAllDCs(handle);
    if (s.focus == handle) s.focus = 0;
    if (s.capture == handle) s.capture = 0;
    if (s.active == handle) s.active = 0;
    ClipboardWindowGone(handle);
    if (w->sysMenu) DestroyMenuTree(w->sysMenu);
    // A child's menu field is never set by CreateWindow, which stores a child's id instead, so
    // only top-level menus are destroyed here.
    if (w->menu && !(w->style & WS_CHILD)) DestroyMenuTree(w->menu);
    // The record is dropped last, after everything that still refers to the handle has let go of
    // it.
    s.windows.remove(handle);
}

}  // namespace

std::vector<uint16_t>& SiblingsOf(const Window& w) {
    // A child whose parent record is gone falls back to the top-level list.
    if (w.style & WS_CHILD) {
        if (Window* p = Win(w.parent)) return p->children;
    }
    return S().topLevel;
}

void BringToFront(Window& w) {
    auto& list = SiblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    size_t at = 0;
    if (!(w.exStyle & kTopmost))
        while (at < list.size() && Win(list[at]) && (Win(list[at])->exStyle & kTopmost)) ++at;
    list.insert(list.begin() + long(at), w.handle);
}

void SendToBack(Window& w) {
    auto& list = SiblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    // Topmost windows are not considered here, so any window can end up last.
    list.push_back(w.handle);
}

bool Visible(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE) || p->destroying) return false;
        // A visible top-level window ends the walk with true. A child whose parent is missing runs
        // p to null and yields false.
        if (!(p->style & WS_CHILD)) return true;
        p = Win(p->parent);
    }
    return false;
}

Window* TopLevelOf(Window* w) {
    while (w && (w->style & WS_CHILD)) w = Win(w->parent);
    return w;
}

std::vector<Window*> TopLevelWindows() {
    std::vector<Window*> out;
    // Stale handles in the top-level list are skipped.
    for (uint16_t h : S().topLevel)
        if (Window* w = Win(h)) out.push_back(w);
    return out;
}

}  // namespace wm

using namespace wm;

// ---- Classes ---------------------------------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    // A null struct, a missing or empty name, or a missing window procedure is refused.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    // Duplicate names are refused, compared without regard to case.
    if (findClass(wc->lpszClassName)) return FALSE;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 1024 || wc->cbWndExtra > 1024) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The caller's string pointers are not kept; the name lives in c->name, and the menu name is
    // copied or stored as a number below.
    c->wc.lpszClassName = nullptr;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) {
            c->menuIsNumber = true;
            c->menuNumber = UINT(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
        } else {
            c->menuName = wc->lpszMenuName;
        }
    }
    c->wc.lpszMenuName = nullptr;
    c->extra.assign(size_t(wc->cbClsExtra), 0);
    S().classes.push_back(std::move(c));
    return TRUE;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    State& s = S();
    WindowClass* c = findClass(className);
    if (!c) return FALSE;
    bool inUse = false;
    // Any window still using the class blocks the removal, including windows already being
    // destroyed. The instance argument is ignored.
    s.windows.forEach([&](uint16_t, std::unique_ptr<Window>& w) { inUse = inUse || w->cls == c; });
    if (inUse) return FALSE;
    s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(), [&](auto& p) { return p.get() == c; }),
                    s.classes.end());
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    WindowClass* c = findClass(className);
    if (!c || !out) return FALSE;
    *out = c->wc;
    // The class name handed back is the caller's own pointer. A string menu name points into the
    // class record and stays valid only while the class is registered.
    out->lpszClassName = className;
    out->lpszMenuName = c->menuIsNumber ? MAKEINTRESOURCE(c->menuNumber)
                                        : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    return TRUE;
}

// ---- Creation and destruction ----------------------------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    State& s = S();
    // The desktop is ensured before anything else, so it always holds the first window handle.
    desktop();
    WindowClass* c = findClass(className);
    if (!c) return HWND();
    Window* p = Win(parent);
    // A child needs an existing parent; a popup or overlapped window may have none.
    if ((style & WS_CHILD) && !p) return HWND();
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have a caption

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    // A handle of 0 means the table could not take another window.
    uint16_t handle = s.windows.add(std::move(owned));
    if (!handle) return HWND();
    w.handle = handle;
    w.cls = c;
    w.proc = c->wc.lpfnWndProc;
    // Visibility, minimize and maximize are stripped so the window starts hidden; the original
    // style bits are applied by ShowWindow at the end.
    w.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w.text = windowName ? windowName : "";
    w.instance = instance;
    w.extra.assign(size_t(c->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w.parent = p->handle;
        // For a child, the menu argument carries its id.
        w.id = menu.value;
    } else {
        // The owner is always the top-level ancestor of the given parent, never a child.
        w.owner = p ? TopLevelOf(p)->handle : 0;
    }

    // CW_USEDEFAULT is compared after truncation to 16 bits, the width that x and width are tested
    // at.
    int16_t sx = int16_t(x), sw = int16_t(width);
    int scrW = Metric(SM_CXSCREEN), scrH = Metric(SM_CYSCREEN);
    if (!(style & (WS_CHILD | WS_POPUP)) && sx == int16_t(CW_USEDEFAULT)) {
        // Default places cascade down from the top-left corner.
        int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
        // With step s, the first window lands at (s, s) and the eighth at (8s, 8s); the ninth
        // wraps back to (s, s).
        int k = s.defaultPosition++;
        x = step * (k % 8 + 1);
        y = step * (k % 8 + 1);
    } else if (sx == int16_t(CW_USEDEFAULT)) {
        x = 0;
        y = 0;
    }
    // Only the width is tested, so a default width also replaces the given height. For example, a
    // 640 by 480 screen gives 480 by 360.
    if (sw == int16_t(CW_USEDEFAULT)) {
        width = scrW * 3 / 4;
        height = scrH * 3 / 4;
    }
    w.rect = MakeRect(x, y, x + width, y + height);

    if (!(style & WS_CHILD)) {
        if (menu) {
            w.menu = menu.value;
        } else if (c->menuIsNumber || !c->menuName.empty()) {
            HMENU m = LoadMenu(c->wc.hInstance,
                               c->menuIsNumber ? MAKEINTRESOURCE(c->menuNumber) : c->menuName.c_str());
            w.menu = m.value;
        }
    }

    if (style & WS_CHILD)
        p->children.push_back(w.handle);  // new children go behind their siblings
    else
        BringToFront(w);

    HWND h(w.handle);
    // cs lives on the stack and is valid only during the two sends below.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = int16_t(width);
    cs.cy = int16_t(height);
    cs.x = int16_t(x);
    cs.y = int16_t(y);
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    LPARAM token = PtrToLParam(&cs);
    // When WM_NCCREATE returns 0, the records are removed directly, without WM_DESTROY. The window
    // is looked up again in case its procedure destroyed it.
    if (!SendMessage(h, WM_NCCREATE, 0, token) || !Win(h)) {
        if (Win(h)) {
            Win(h)->destroying = true;
            finalRemove(h.value);
        }
        return HWND();
    }
    // When WM_CREATE returns -1, the window goes through the full DestroyWindow path, including
    // WM_DESTROY.
    if (SendMessage(h, WM_CREATE, 0, PtrToLParam(&cs)) == -1 || !Win(h)) {
        if (Win(h)) DestroyWindow(h);
        return HWND();
    }
    Window* after = Win(h);
    if (!after) return HWND();
    // WM_SIZE is sent here only if the create handlers did not already cause one.
    if (!after->sizeSent) SendSize(*after);
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(ClientOrigin(*after).x), WORD(ClientOrigin(*after).y)));
    if (!Win(h)) return HWND();
    // The show state comes from the original style argument, not from w.style, which had those
    // bits cleared.
    if (style & WS_MAXIMIZE)
        ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    else if (style & WS_MINIMIZE)
        ShowWindow(h, SW_SHOWMINNOACTIVE);
    else if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    if (style & WS_CHILD) SendMessage(HWND(w.parent), WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(h.value, WORD(w.id)));
    // The last messages may destroy the window, so the handle is returned only if it still exists.
    return Win(h) ? h : HWND();
}

BOOL DestroyWindow(HWND h) {
    State& s = S();
    Window* w = Win(h);
    // The desktop, unknown handles and windows already being destroyed are refused.
    if (!w || w->destroying || h.value == s.desktop) return FALSE;
    if (GetClipboardOwner() == h) SendMessage(h, WM_RENDERALLFORMATS, 0, 0);
    w = Win(h);
    if (!w) return FALSE;
    // Visibility and area are captured before destroying is set, because Visible reports false
    // once the flag is set.
    bool wasVisible = Visible(*w);
    RECT area = ScreenRect(*w);
    if (w->style & WS_CHILD) SendMessage(HWND(w->parent), WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(h.value, WORD(w->id)));
    w = Win(h);
    if (!w) return FALSE;
    w->destroying = true;
    if (wasVisible) ExposeScreenArea(area, w);
    // Focus and activation leave the window before it goes.
    Window* f = Win(s.focus);
    // This walks up from the focus window through the child chain only; if w contains the focus,
    // the focus moves to w's parent, or to nothing for a top-level window.
    for (Window* x = f; x; x = (x->style & WS_CHILD) ? Win(x->parent) : nullptr)
        if (x == w) {
            if (w->style & WS_CHILD) {
                SetFocusTo(Win(w->parent));
            } else {
                SetFocusTo(nullptr);
            }
            break;
        }
    if (s.capture == h.value) ReleaseCapture();
    if (!(w->style & WS_CHILD) && s.active == h.value) ChooseNextActive(w);
    // This clears the active handle for a child that was active, and for a top-level window that
    // ChooseNextActive left active.
    if (s.active == h.value) s.active = 0;
    // All destroy messages go out before any record is dropped, so handlers can still reach the
    // whole tree.
    destroyTree(*w);
    finalRemove(h.value);
    return TRUE;
}

BOOL IsWindow(HWND h) { return Win(h) != nullptr; }

// ---- Parents, owners and siblings ------------------------------------------------------------------------

BOOL IsChild(HWND parent, HWND h) {
    Window* w = Win(h);
    // Only WS_CHILD links count, so owned windows are not children, and a window is never its own
    // child.
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent.value) return TRUE;
        w = Win(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND h) {
    Window* w = Win(h);
    if (!w) return HWND();
    // A top-level window reports its owner as its parent.
    return HWND((w->style & WS_CHILD) ? w->parent : w->owner);
}

HWND GetDesktopWindow() { return H(&desktop()); }

HWND GetTopWindow(HWND parent) {
    Window* p = Win(parent);
    // A null or unknown parent, or the desktop, selects the top-level list.
    auto& list = p && parent.value != S().desktop ? p->children : S().topLevel;
    return list.empty() ? HWND() : HWND(list.front());
}

HWND GetWindow(HWND h, UINT relation) {
    Window* w = Win(h);
    if (!w) return HWND();
    if (relation == GW_OWNER) return HWND(w->owner);
    if (relation == GW_CHILD) return w->children.empty() ? HWND() : HWND(w->children.front());
    auto& list = SiblingsOf(*w);
    auto it = std::find(list.begin(), list.end(), w->handle);
    switch (relation) {
        case GW_HWNDFIRST: return list.empty() ? HWND() : HWND(list.front());
        case GW_HWNDLAST: return list.empty() ? HWND() : HWND(list.back());
        // A window missing from its sibling list has no next or previous window.
        case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? HWND() : HWND(*(it + 1));
        case GW_HWNDPREV: return it == list.begin() || it == list.end() ? HWND() : HWND(*(it - 1));
        default: return HWND();
    }
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    for (uint16_t h : S().topLevel) {
        Window* w = Win(h);
        if (!w) continue;
        // The class name is compared without regard to case, while the window text must match
        // exactly. A null filter accepts any window. The search runs front first over top-level
        // windows only.
        if (className && !(w->cls && sameName(w->cls->name, className))) continue;
        if (windowName && w->text != windowName) continue;
        return H(w);
    }
    return HWND();
}

// ---- Counting and resetting, for tests and tools --------------------------------------------------------

int PlatformLiveWindows() {
    State& s = S();
    // The desktop is not counted.
    return s.windows.size() - (Win(s.desktop) ? 1 : 0);
}

void PlatformResetWindows() {
    State& s = S();
    // Top-level windows are destroyed first, from a copy, since each destruction edits topLevel.
    // Any windows left after that, apart from the desktop, are then destroyed too.
    std::vector<uint16_t> tops = s.topLevel;
    for (uint16_t h : tops)
        if (Win(h)) DestroyWindow(HWND(h));
    std::vector<uint16_t> rest;
    s.windows.forEach([&](uint16_t h, std::unique_ptr<Window>&) {
        if (h != s.desktop) rest.push_back(h);
    });
    for (uint16_t h : rest)
        if (Win(h)) DestroyWindow(HWND(h));
    // Only classes whose names start with '#' survive. System classes are registered again below,
    // and ones already present are left as they are.
    s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(),
                                   [](auto& c) { return c->name.empty() || c->name[0] != '#'; }),
                    s.classes.end());
    s.posted.clear();
    s.input.clear();
    s.timers.clear();
    s.quitPending = false;
    s.quitCode = 0;
    s.wake = false;
    std::memset(s.keys, 0, sizeof s.keys);
    std::memset(s.asyncKeys, 0, sizeof s.asyncKeys);
    s.capture = s.focus = s.active = 0;
    s.clickWindow = 0;
    s.menuKeyAlone = 0;
    s.defaultPosition = 0;
    s.cursorCount = 0;
    s.desktopDirty = true;
    if (Window* d = Win(s.desktop)) {
        GdiScreenInfo screen = GdiScreen();
        // The desktop is resized to the current screen, which may differ from the size it had when
        // it was created.
        d->rect = MakeRect(0, 0, screen.width, screen.height);
        s.cursor = POINT{int16_t(screen.width / 2), int16_t(screen.height / 2)};
    }
    s.cursorShape = LoadCursor(HINSTANCE(), IDC_ARROW);
    InstallPaletteHooks();
    RegisterSystemClasses();
}
