// Window classes and windows: creation and destruction, placement, the frame's geometry, styles, text,
// activation and focus.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "kernel.h"
#include "wm_internal.h"

namespace wm {

// The single process-wide window-manager state, built on first use.
State& S() {
    static State state;
    return state;
}

namespace {

// One caption row is this height plus a separating line below it, which is why SM_CYCAPTION
// reports 20.
constexpr int kCaptionBar = 18;  // title bar height without its bottom line
// Height of one row of a menu bar.
constexpr int kMenuRow = 18;
// Thickness of a scroll bar, also used for its arrow and thumb sizes.
constexpr int kScroll = 17;

// Compares a and b letter by letter through toupper, so class names match whatever their case. A
// null b never matches.
bool sameName(const std::string& a, LPCSTR b) {
    if (!b) return false;
    size_t n = std::strlen(b);
    if (n != a.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Classes are searched in registration order; RegisterClass keeps names unique, so at most one can
// match.
WindowClass* findClass(LPCSTR name) {
    for (auto& c : S().classes)
        if (sameName(c->name, name)) return c.get();
    return nullptr;
}

// Paint and erase are reported as handled, and every other message returns 0.
LRESULT desktopProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_ERASEBKGND || message == WM_PAINT) return 1;
    return 0;
}

// The desktop is made on first use, and CreateWindow calls this first. Creating it also centres
// the cursor, installs the palette hooks and sets the arrow cursor. The desktop is kept in the
// window table but not in the top-level order.
Window& desktop() {
    State& s = S();
    if (Window* d = Win(s.desktop)) return *d;
    auto w = std::make_unique<Window>();
    w->proc = desktopProc;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    GdiScreenInfo screen = GdiScreen();
    w->rect = MakeRect(0, 0, screen.width, screen.height);
    Window& ref = *w;
    ref.handle = s.windows.add(std::move(w));
    s.desktop = ref.handle;
    s.cursor = POINT{int16_t(screen.width / 2), int16_t(screen.height / 2)};
    InstallPaletteHooks();
    s.cursorShape = LoadCursor(HINSTANCE(), IDC_ARROW);
    return ref;
}

// A thick frame wins over everything else. A dialog frame counts only without WS_BORDER or with
// the modal-frame flag, so a plain captioned window (WS_CAPTION holds both WS_BORDER and
// WS_DLGFRAME) gets a 1-pixel border.
int borderOf(const Window& w) {
    DWORD st = w.style;
    if (st & WS_THICKFRAME) return Metric(SM_CXFRAME);
    if ((st & WS_DLGFRAME) && (!(st & WS_BORDER) || (w.exStyle & kModalFrame)))
        return Metric(SM_CXDLGFRAME);
    if (st & WS_BORDER) return Metric(SM_CXBORDER);
    return 0;
}

// Only top-level windows with a live menu get a bar row.
bool hasMenuBar(const Window& w) { return !(w.style & WS_CHILD) && w.menu && MenuIsLive(w.menu); }

// Only these windows are held to the WM_GETMINMAXINFO tracking limits when SetWindowPos sizes
// them.
bool tracksMinimum(const Window& w) {
    return !(w.style & WS_CHILD) && ((w.style & WS_THICKFRAME) || (w.style & WS_CAPTION) == WS_CAPTION) &&
           !(w.style & (WS_MINIMIZE | WS_MAXIMIZE));
}

// Order lists run front to back: index 0 is the frontmost window. A child whose parent handle no
// longer resolves falls back to the top-level list.
std::vector<uint16_t>& siblingsOf(const Window& w) {
    if (w.style & WS_CHILD) {
        if (Window* p = Win(w.parent)) return p->children;
    }
    return S().topLevel;
}

void removeFromOrder(const Window& w) {
    auto& list = siblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Places w in front of its siblings (behind topmost ones unless it is topmost itself).
void bringToFront(Window& w) {
    auto& list = siblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    size_t at = 0;
    // Non-topmost windows are inserted after the leading run of topmost ones. For example, with
    // [T1, T2, A, B] where the T windows are topmost, moving B gives [T1, T2, B, A].
    if (!(w.exStyle & kTopmost))
        while (at < list.size() && Win(list[at]) && (Win(list[at])->exStyle & kTopmost)) ++at;
    list.insert(list.begin() + long(at), w.handle);
}

// The window goes to the end of its list whatever its topmost flag.
void sendToBack(Window& w) {
    auto& list = siblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    list.push_back(w.handle);
}

POINT minTrack() { return POINT{int16_t(Metric(SM_CXMINTRACK)), int16_t(Metric(SM_CYMINTRACK))}; }

// The defaults make a maximized window one border wider than the screen on each side, so its
// border lies off-screen. For example, a 640x480 screen with b = 4 gives 648x488 at (-4, -4). The
// window procedure may change any field, and may destroy the window, which is why callers check
// the handle again afterwards.
MINMAXINFO minMaxInfo(Window& w) {
    MINMAXINFO mm{};
    int b = borderOf(w);
    int sw = Metric(SM_CXSCREEN), sh = Metric(SM_CYSCREEN);
    mm.ptMaxSize = POINT{int16_t(sw + 2 * b), int16_t(sh + 2 * b)};
    mm.ptMaxPosition = POINT{int16_t(-b), int16_t(-b)};
    mm.ptMinTrackSize = minTrack();
    mm.ptMaxTrackSize = POINT{int16_t(sw + 2 * b), int16_t(sh + 2 * b)};
    SendMessage(H(&w), WM_GETMINMAXINFO, 0, PtrToLParam(&mm));
    return mm;
}

// Slots are counted, not searched. The new icon takes the slot after the number of other visible
// minimized top-level windows. For example, two such windows put it at x = 160, y = screen height
// - 58, 72x50 in size.
RECT iconSlot(const Window& w) {
    // Icons line up along the bottom of the screen from the left, one slot per minimized window.
    int slot = 0;
    for (uint16_t h : S().topLevel) {
        Window* o = Win(h);
        if (o && o != &w && (o->style & WS_MINIMIZE) && (o->style & WS_VISIBLE)) ++slot;
    }
    int sh = Metric(SM_CYSCREEN);
    int x = 8 + slot * 76;
    int y = sh - 50 - 8;
    return MakeRect(x, y, x + 72, y + 50);
}

// Records the size it reports, so afterGeometryChange sends WM_SIZE again only when the client
// size really changes.
void sendSize(Window& w) {
    FrameLayout L = Layout(w);
    int cw = L.client.right - L.client.left, ch = L.client.bottom - L.client.top;
    WPARAM kind = (w.style & WS_MINIMIZE) ? SIZEICONIC : (w.style & WS_MAXIMIZE) ? SIZEFULLSCREEN : SIZENORMAL;
    w.lastClientW = int16_t(cw);
    w.lastClientH = int16_t(ch);
    w.sizeSent = true;
    SendMessage(H(&w), WM_SIZE, kind, MAKELPARAM(WORD(cw), WORD(ch)));
}

// After the window rectangle, style, menu or bars changed: invalidates what the change uncovered, redraws
// the frame and tells the window its new client size.
// The pixels of a window's client area that could be seen, kept while the window moves so that they can be
// put where the window went instead of being painted again.
struct SavedBits {
    // The client pixels that could be seen at save time.
    Region region;  // screen coordinates
    // Bounding box of the region; the memory bitmap covers exactly this box.
    RECT bounds{};
    // A memory DC holding the copy; the destructor frees GDI objects only when it is set.
    HDC mem;
    HBITMAP bitmap;
    HBITMAP old;
    ~SavedBits() {
        if (mem) {
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(HGDIOBJ(bitmap));
        }
    }
};

// Must run before the window's rectangle changes. It returns null when the window is hidden, fully
// covered, or the GDI objects cannot be made. On that last path it frees what it made and clears
// mem, so the destructor does nothing.
std::unique_ptr<SavedBits> saveClientBits(Window& w) {
    if (!Visible(w)) return nullptr;
    auto saved = std::make_unique<SavedBits>();
    saved->region = VisibleRegion(w, true);
    if (saved->region.empty()) return nullptr;
    saved->bounds = saved->region.bounds();
    const RECT& b = saved->bounds;
    HDC screen = GdiCreateWindowDC(HWND(), POINT{}, {b});
    if (!screen) return nullptr;
    saved->mem = CreateCompatibleDC(screen);
    saved->bitmap = CreateCompatibleBitmap(screen, b.right - b.left, b.bottom - b.top);
    if (!saved->mem || !saved->bitmap) {
        GdiReleaseDC(screen);
        if (saved->mem) DeleteDC(saved->mem);
        if (saved->bitmap) DeleteObject(HGDIOBJ(saved->bitmap));
        saved->mem = HDC();
        return nullptr;
    }
    saved->old = SelectObject(saved->mem, saved->bitmap);
    BitBlt(saved->mem, 0, 0, b.right - b.left, b.bottom - b.top, screen, b.left, b.top, SRCCOPY);
    GdiReleaseDC(screen);
    return saved;
}

// Exposes the old screen area to the windows behind, marks the frame for redrawing, and decides
// how much of the client to repaint. The whole client is repainted after a move with no saved
// bits, on first showing, after a size change in a direction whose CS_HREDRAW or CS_VREDRAW bit is
// set, and while minimized. Otherwise only the strip outside the old client size is repainted:
// growing 100x80 to 150x80 invalidates x 100 to 150. Finally it moves the DCs and sends WM_SIZE if
// needed.
void afterGeometryChange(Window& w, const RECT& oldScreen, const RECT& oldClientScreen, bool wasVisible,
                         const SavedBits* saved = nullptr) {
    RECT nowScreen = ScreenRect(w);
    RECT nowClient = ClientScreenRect(w);
    bool moved = nowClient.left != oldClientScreen.left || nowClient.top != oldClientScreen.top;
    if (wasVisible && !EqualRect(&oldScreen, &nowScreen)) ExposeScreenArea(oldScreen, &w);
    if (Visible(w)) {
        InvalidateFrame(w);
        UINT cs = w.cls ? w.cls->wc.style : 0;
        int oldW = oldClientScreen.right - oldClientScreen.left, oldH = oldClientScreen.bottom - oldClientScreen.top;
        int newW = nowClient.right - nowClient.left, newH = nowClient.bottom - nowClient.top;
        bool classRedraw = ((cs & CS_HREDRAW) && oldW != newW) || ((cs & CS_VREDRAW) && oldH != newH);
        bool redrawAll = moved || !wasVisible || classRedraw || (w.style & WS_MINIMIZE);
        Region fresh(MakeRect(0, 0, newW, newH));
        // The moved pixels count as valid only where they were seen before, are still seen now,
        // and lay inside the old client rectangle once shifted.
        if (moved && saved && wasVisible && !classRedraw && !(w.style & WS_MINIMIZE)) {
            // The pixels that could be seen before go along with the window; the rest is painted.
            int dx = nowClient.left - oldClientScreen.left, dy = nowClient.top - oldClientScreen.top;
            Region valid = saved->region;
            valid.offset(dx, dy);
            valid.intersect(VisibleRegion(w, true));
            valid.intersect(Offset(oldClientScreen, dx, dy));
            if (!valid.empty()) {
                // The screen DC is clipped to the valid rectangles, so copying the whole saved box
                // writes only those pixels.
                HDC screen = GdiCreateWindowDC(HWND(), POINT{}, valid.rects());
                const RECT& b = saved->bounds;
                BitBlt(screen, b.left + dx, b.top + dy, b.right - b.left, b.bottom - b.top, saved->mem, 0, 0, SRCCOPY);
                GdiReleaseDC(screen);
            }
            // The valid region is turned into client coordinates so it can be taken out of the
            // area still to be painted.
            valid.offset(-nowClient.left, -nowClient.top);
            fresh.subtract(valid);
            redrawAll = false;
        } else if (!redrawAll) {
            fresh.subtract(MakeRect(0, 0, oldW, oldH));
        }
        for (const RECT& r : fresh.rects()) InvalidateRect(H(&w), &r, TRUE);
        // Children uncovered by the move are redrawn too.
        if (moved || redrawAll)
            for (uint16_t c : w.children)
                if (Window* cw = Win(c)) InvalidateRect(H(cw), nullptr, TRUE), InvalidateFrame(*cw);
    }
    MoveDCs(w);
    FrameLayout L = Layout(w);
    int cw = L.client.right - L.client.left, ch = L.client.bottom - L.client.top;
    // The first WM_SIZE is always sent; after that, one goes out only when the client width or
    // height differs from the last one reported.
    if (!w.sizeSent || cw != w.lastClientW || ch != w.lastClientH) sendSize(w);
}

// Does nothing unless leaving is the active window (or null). It prefers the owner, if that is
// shown, enabled and not being destroyed. Otherwise it takes the frontmost eligible non-topmost
// top-level window, and with none it activates nothing, which clears activation and focus.
void chooseNextActive(const Window* leaving) {
    State& s = S();
    if (leaving && s.active != leaving->handle) return;
    Window* next = nullptr;
    if (leaving) {
        Window* o = Win(leaving->owner);
        if (o && Visible(*o) && Enabled(*o) && !o->destroying) next = o;
    }
    if (!next)
        for (uint16_t h : s.topLevel) {
            Window* c = Win(h);
            if (c && c != leaving && !c->destroying && Visible(*c) && Enabled(*c) && !(c->exStyle & kTopmost)) {
                next = c;
                break;
            }
        }
    Activate(next, WA_ACTIVE);
}

void destroyTree(Window& w);

}  // namespace

// All metrics are fixed apart from the screen size; unknown indices return 0. For example,
// SM_CXMINTRACK is 3*18 + 8 + 38 = 100 and SM_CYMINTRACK is 18 + 1 + 8 = 27.
int Metric(int index) {
    switch (index) {
        case SM_CXSCREEN: return GdiScreen().width;
        case SM_CYSCREEN: return GdiScreen().height;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return kScroll;
        case SM_CYCAPTION: return kCaptionBar + 2;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return kMenuRow;
        case SM_CXFULLSCREEN: return GdiScreen().width;
        case SM_CYFULLSCREEN: return GdiScreen().height - (kCaptionBar + 2);
        case SM_MOUSEPRESENT: return 1;
        case SM_CXSIZE:
        case SM_CYSIZE: return kCaptionBar;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXMIN:
        case SM_CXMINTRACK: return 3 * kCaptionBar + 2 * 4 + 38;  // room for the boxes and a little caption
        case SM_CYMIN:
        case SM_CYMINTRACK: return kCaptionBar + 1 + 2 * 4;    // the caption alone
        default: return 0;
    }
}

// Works in window-relative coordinates, carving from the outside in: border, caption row, menu
// rows, then the scroll bars from the client's right and bottom edges. For example, a 200x150
// window with a thick frame and a caption has its client at (4, 23) to (196, 146). A vertical bar
// then takes x 179 to 196, which leaves client right at 179. A minimized top-level window is all
// client.
FrameLayout Layout(const Window& w) {
    FrameLayout L;
    int W = w.rect.right - w.rect.left, Hh = w.rect.bottom - w.rect.top;
    if ((w.style & WS_MINIMIZE) && !(w.style & WS_CHILD)) {
        L.client = MakeRect(0, 0, W, Hh);
        return L;
    }
    int b = borderOf(w);
    L.border = b;
    int top = b;
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        L.caption = true;
        L.captionBar = MakeRect(b, b, W - b, b + kCaptionBar);
        int x0 = L.captionBar.left, x1 = L.captionBar.right;
        if (w.style & WS_SYSMENU) {
            L.sysBox = MakeRect(x0, b, x0 + kCaptionBar, b + kCaptionBar);
        }
        if (w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
            if (w.style & WS_MAXIMIZEBOX) {
                // The maximize box takes the right end, and the minimize box goes one pixel to its
                // left; alone, the minimize box takes the right end.
                L.maxBox = MakeRect(x1 - kCaptionBar, b, x1, b + kCaptionBar);
                x1 -= kCaptionBar + 1;
            }
            if (w.style & WS_MINIMIZEBOX) L.minBox = MakeRect(x1 - kCaptionBar, b, x1, b + kCaptionBar);
        }
        top = b + kCaptionBar + 1;
    }
    if (hasMenuBar(w)) {
        L.menu = true;
        // Rows are counted for the width inside the borders, and one line separates the bar from
        // the client.
        L.menuRows = MenuBarRows(w.menu, W - 2 * b);
        L.menuBar = MakeRect(b, top, W - b, top + L.menuRows * kMenuRow);
        top += L.menuRows * kMenuRow + 1;
    }
    RECT c = MakeRect(b, top, W - b, Hh - b);
    // Keeps the client rectangle from turning inside out when the window is smaller than its
    // frame.
    if (c.bottom < c.top) c.bottom = c.top;
    if (c.right < c.left) c.right = c.left;
    L.vbar = (w.style & WS_VSCROLL) != 0;
    L.hbar = (w.style & WS_HSCROLL) != 0;
    if (L.vbar) {
        // The bar never starts left of the client's left edge, so a narrow client is taken whole
        // by the bar.
        int left = std::max<int>(c.left, c.right - kScroll);
        L.vbarRect = MakeRect(left, c.top, c.right, c.bottom);
        c.right = int16_t(left);
    }
    if (L.hbar) {
        int topBar = std::max<int>(c.top, c.bottom - kScroll);
        L.hbarRect = MakeRect(c.left, topBar, c.right, c.bottom);
        c.bottom = int16_t(topBar);
        if (L.vbar) {
            L.vbarRect.bottom = int16_t(topBar);
            // Where both bars meet, the vertical bar stops short, and the square left over becomes
            // the size box.
            L.sizeBox = MakeRect(L.vbarRect.left, topBar, L.vbarRect.right, L.hbarRect.bottom);
        }
    }
    L.client = c;
    return L;
}

// Screen position of client (0, 0), found through ScreenRect, which walks up the parent chain.
POINT ClientOrigin(const Window& w) {
    FrameLayout L = Layout(w);
    RECT s = ScreenRect(w);
    return POINT{int16_t(s.left + L.client.left), int16_t(s.top + L.client.top)};
}

// A child's rectangle is kept relative to its parent's client area, and a top-level rectangle is
// already in screen coordinates. A child whose parent is gone is treated as if it were in screen
// coordinates.
RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.style & WS_CHILD) {
        if (Window* p = Win(w.parent)) {
            POINT o = ClientOrigin(*p);
            r = Offset(r, o.x, o.y);
        }
    }
    return r;
}

RECT ClientScreenRect(const Window& w) {
    FrameLayout L = Layout(w);
    RECT s = ScreenRect(w);
    return Offset(L.client, s.left, s.top);
}

// Every window from w up to its top-level window must have WS_VISIBLE and not be under
// destruction. A chain that breaks before reaching a top-level window counts as hidden.
bool Visible(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE) || p->destroying) return false;
        if (!(p->style & WS_CHILD)) return true;
        p = Win(p->parent);
    }
    return false;
}

// Only the window's own flag counts, not its ancestors'.
bool Enabled(const Window& w) { return !(w.style & WS_DISABLED); }

Window* TopLevelOf(Window* w) {
    while (w && (w->style & WS_CHILD)) w = Win(w->parent);
    return w;
}

std::vector<Window*> TopLevelWindows() {
    std::vector<Window*> out;
    for (uint16_t h : S().topLevel)
        if (Window* w = Win(h)) out.push_back(w);
    return out;
}

// Result is in screen coordinates, clipped to the screen. At each level up, the visible siblings
// ahead in the order list cover it, and the parent's client area clips it. Finally its own visible
// children are cut out, whether or not clientOnly is set.
Region VisibleRegion(const Window& w, bool clientOnly) {
    if (!Visible(w)) return Region();
    Region r(clientOnly ? ClientScreenRect(w) : ScreenRect(w));
    r.intersect(MakeRect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)));
    // Ancestors' client areas clip, and siblings in front of each level cover.
    const Window* level = &w;
    while (true) {
        auto& sibs = siblingsOf(*level);
        for (uint16_t h : sibs) {
            if (h == level->handle) break;
            Window* s = Win(h);
            if (s && Visible(*s)) r.subtract(ScreenRect(*s));
        }
        if (!(level->style & WS_CHILD)) break;
        Window* p = Win(level->parent);
        if (!p) break;
        r.intersect(ClientScreenRect(*p));
        level = p;
    }
    for (uint16_t h : w.children) {
        Window* c = Win(h);
        if (c && Visible(*c)) r.subtract(ScreenRect(*c));
    }
    return r;
}

// Tests run in order: client, border ring, caption, menu, scroll bars. On a thick frame, the
// corner zones reach kCaptionBar + border along each edge; with b = 4, a point at (2, 10) is
// within 22 of the top, so it gives HTTOPLEFT. A maximized window or one with a fixed frame
// answers HTBORDER, so it cannot be resized.
int HitTest(Window& w, POINT p) {
    RECT sr = ScreenRect(w);
    if (!Contains(sr, p.x, p.y)) return HTNOWHERE;
    if ((w.style & WS_MINIMIZE) && !(w.style & WS_CHILD)) return HTCAPTION;
    int x = p.x - sr.left, y = p.y - sr.top;
    FrameLayout L = Layout(w);
    if (Contains(L.client, x, y)) return HTCLIENT;
    int W = sr.right - sr.left, Hh = sr.bottom - sr.top;
    if (L.border > 0 && (x < L.border || y < L.border || x >= W - L.border || y >= Hh - L.border)) {
        if (!(w.style & WS_THICKFRAME) || (w.style & WS_MAXIMIZE)) return HTBORDER;
        int corner = kCaptionBar + L.border;
        bool left = x < corner, right = x >= W - corner, top = y < corner, bottom = y >= Hh - corner;
        if (y < L.border) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (y >= Hh - L.border) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (x < L.border) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The line under the caption bar counts as caption.
    if (L.caption && y < L.captionBar.bottom + 1 && y >= L.captionBar.top) {
        if (Contains(L.sysBox, x, y)) return HTSYSMENU;
        if (Contains(L.minBox, x, y)) return HTREDUCE;
        if (Contains(L.maxBox, x, y)) return HTZOOM;
        return HTCAPTION;
    }
    if (L.menu && y >= L.menuBar.top && y <= L.menuBar.bottom) return HTMENU;
    if (L.vbar && Contains(L.vbarRect, x, y)) return HTVSCROLL;
    if (L.hbar && Contains(L.hbarRect, x, y)) return HTHSCROLL;
    return HTNOWHERE;
}

// Only sets the dirty flags and wakes the loop; the frame is drawn later. Hidden windows are
// skipped.
void InvalidateFrame(Window& w) {
    if (!Visible(w)) return;
    w.ncDirty = true;
    S().anyNcDirty = true;
    Wake();
}

// The current screen rectangle is passed as the old one, so only the client change decides what is
// repainted.
void FrameChanged(Window& w, const RECT& oldClientScreen) {
    RECT screen = ScreenRect(w);
    afterGeometryChange(w, screen, oldClientScreen, Visible(w));
}

// For a top-level except, the windows after it in the front-to-back list are the ones behind it.
// For a child except, the uncovered windows are its parent and the other visible children of that
// parent. Each of these, with its visible descendants, gets the client part of the area
// invalidated with erasing, and a frame redraw when the area also reaches its frame. The desktop
// is always marked dirty.
void ExposeScreenArea(const RECT& area, const Window* except) {
    State& s = S();
    if (Empty(area)) return;
    // Windows behind `except` (all of them when it is gone) get the area back in their update regions.
    bool behind = except == nullptr || (except->style & WS_CHILD);
    std::vector<Window*> todo;
    for (uint16_t h : s.topLevel) {
        if (except && h == except->handle) {
            behind = true;
            continue;
        }
        if (!behind) continue;
        Window* w = Win(h);
        if (w && Visible(*w)) todo.push_back(w);
    }
    if (except && (except->style & WS_CHILD)) {
        // A child uncovers its parent and its siblings.
        todo.clear();
        if (Window* p = Win(except->parent)) {
            todo.push_back(p);
            for (uint16_t h : p->children)
                if (Window* c = Win(h); c && c != except && Visible(*c)) todo.push_back(c);
        }
    }
    std::vector<Window*> all;
    auto collect = [&](auto&& self, Window* w) -> void {
        all.push_back(w);
        for (uint16_t h : w->children)
            if (Window* c = Win(h); c && Visible(*c)) self(self, c);
    };
    for (Window* w : todo) collect(collect, w);
    for (Window* w : all) {
        RECT ws = ScreenRect(*w);
        RECT hit = Intersect(ws, area);
        if (Empty(hit)) continue;
        RECT cs = ClientScreenRect(*w);
        RECT inClient = Intersect(cs, area);
        if (!Empty(inClient)) {
            RECT r = Offset(inClient, -cs.left, -cs.top);
            InvalidateRect(H(w), &r, TRUE);
        }
        // If the hit reaches beyond the client part, some of it falls on the frame.
        if (!EqualRect(&hit, &inClient)) InvalidateFrame(*w);
    }
    s.desktopDirty = true;
    Wake();
}

// WM_KILLFOCUS goes to the old window first, and its handler may move the focus. WM_SETFOCUS then
// follows only if the focus is still on the new window. Each message's wParam names the other
// window.
void SetFocusTo(Window* w) {
    State& s = S();
    uint16_t old = s.focus;
    uint16_t now = w ? w->handle : 0;
    if (old == now) return;
    s.focus = now;
    if (Window* o = Win(old)) SendMessage(H(o), WM_KILLFOCUS, now, 0);
    if (Win(now) && s.focus == now) SendMessage(HWND(now), WM_SETFOCUS, old, 0);
}

// Always acts on the top-level window of w. Re-activating the active window only brings it to
// front and restores the focus if the focus lies outside it. A real change first saves the old
// window's focused descendant, then sends the leaving messages and then the arriving ones. After
// each send it stops if the new window died or lost activation, because handlers may destroy
// windows or activate another.
void Activate(Window* w, WPARAM how) {
    State& s = S();
    if (w) w = TopLevelOf(w);
    uint16_t old = s.active;
    uint16_t now = w ? w->handle : 0;
    if (old == now) {
        if (w) {
            bringToFront(*w);
            // A window restored from its icon takes the focus back.
            Window* f = Win(s.focus);
            if (!(w->style & WS_MINIMIZE) && (!f || TopLevelOf(f) != w)) {
                Window* last = Win(w->lastFocus);
                SetFocusTo(last && TopLevelOf(last) == w && Visible(*last) ? last : w);
            }
        }
        return;
    }
    Window* o = Win(old);
    if (o) {
        Window* f = Win(s.focus);
        if (f && TopLevelOf(f) == o) o->lastFocus = s.focus;
    }
    // Set before any message goes out, so handlers already see the new active window.
    s.active = now;
    if (w) {
        bringToFront(*w);
        InvalidateFrame(*w);
    }
    if (o && !o->destroying) {
        InvalidateFrame(*o);
        SendMessage(HWND(old), WM_NCACTIVATE, FALSE, 0);
        if ((o = Win(old)))
            SendMessage(HWND(old), WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(now, (o->style & WS_MINIMIZE) ? 1 : 0));
    }
    w = Win(now);
    if (!w || s.active != now) {
        // Activating nothing also takes the focus away.
        if (!w) SetFocusTo(nullptr);
        return;
    }
    SendMessage(HWND(now), WM_NCACTIVATE, TRUE, 0);
    if (!(w = Win(now))) return;
    SendMessage(HWND(now), WM_ACTIVATE, how, MAKELPARAM(old, (w->style & WS_MINIMIZE) ? 1 : 0));
    if (s.active != now || !Win(now)) return;
    SendMessage(HWND(now), WM_QUERYNEWPALETTE, 0, 0);
    if (s.active != now || !(w = Win(now))) return;
    // The window procedure may have placed the focus; otherwise it goes back where it was, or to the window.
    Window* f = Win(s.focus);
    // A minimized active window keeps no focus.
    if (w->style & WS_MINIMIZE) {
        SetFocusTo(nullptr);
    } else if (!f || TopLevelOf(f) != w) {
        Window* last = Win(w->lastFocus);
        SetFocusTo(last && TopLevelOf(last) == w && Visible(*last) ? last : w);
    }
}

// Takes the frontmost visible top-level window under the point. It then descends, while the point
// lies in the current window's client area, into the first visible child (in front-to-back order)
// under it. Disabled windows are returned too, and the result is null when only the desktop lies
// there.
Window* WindowAt(POINT p) {
    State& s = S();
    for (uint16_t h : s.topLevel) {
        Window* w = Win(h);
        if (!w || !Visible(*w) || !Contains(ScreenRect(*w), p.x, p.y)) continue;
        // Descend into children under the point.
        for (;;) {
            Window* inner = nullptr;
            if (Contains(ClientScreenRect(*w), p.x, p.y))
                for (uint16_t c : w->children) {
                    Window* cw = Win(c);
                    if (cw && Visible(*cw) && Contains(ScreenRect(*cw), p.x, p.y)) {
                        inner = cw;
                        break;
                    }
                }
            if (!inner) return w;
            w = inner;
        }
    }
    return nullptr;
}

namespace {

// Owned top-level windows are destroyed first, each through DestroyWindow. Then w gets WM_DESTROY,
// each child is torn down in turn, and WM_NCDESTROY comes last. Nothing is freed here; finalRemove
// frees the records afterwards.
void destroyTree(Window& w) {
    State& s = S();
    HWND h = H(&w);
    // Owned windows go first.
    std::vector<uint16_t> owned;
    s.windows.forEach([&](uint16_t k, std::unique_ptr<Window>& o) {
        if (o->owner == w.handle && !(o->style & WS_CHILD) && !o->destroying) owned.push_back(k);
    });
    for (uint16_t k : owned)
        if (Window* o = Win(k)) DestroyWindow(H(o));
    // Tearing down an owned window may already have destroyed w.
    if (!Win(h)) return;
    SendMessage(h, WM_DESTROY, 0, 0);
    // A copy, because handlers may change the child list while it is walked.
    std::vector<uint16_t> kids = w.children;
    for (uint16_t c : kids)
        if (Window* cw = Win(c)) {
            cw->destroying = true;
            destroyTree(*cw);
        }
    SendMessage(h, WM_NCDESTROY, 0, 0);
}

// Removes children before the parent, then clears every reference to the handle: order list,
// timers, queued messages, DCs, focus, capture, activation and clipboard. Menus are destroyed only
// for top-level windows, and the handle is freed last.
void finalRemove(uint16_t handle) {
    State& s = S();
    Window* w = Win(handle);
    if (!w) return;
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
    if (w->menu && !(w->style & WS_CHILD)) DestroyMenuTree(w->menu);
    s.windows.remove(handle);
}

}  // namespace

}  // namespace wm

using namespace wm;

// ---- Classes ---------------------------------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    // Refuses a null, empty or already registered name (case ignored), a missing procedure, and
    // extra sizes outside 0 to 1024.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    if (findClass(wc->lpszClassName)) return FALSE;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 1024 || wc->cbWndExtra > 1024) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The name and menu name are stored as copies, so the class keeps no pointer into the caller's
    // memory.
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
    // Class extra bytes start at zero.
    c->extra.assign(size_t(wc->cbClsExtra), 0);
    S().classes.push_back(std::move(c));
    return TRUE;
}

// The instance is ignored. The class is kept while any window in the table still uses it,
// including one still being destroyed.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    State& s = S();
    WindowClass* c = findClass(className);
    if (!c) return FALSE;
    bool inUse = false;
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
    // The name pointer handed back is the caller's own, and a string menu name points into the
    // class record, valid while the class stays registered.
    out->lpszClassName = className;
    out->lpszMenuName = c->menuIsNumber ? MAKEINTRESOURCE(c->menuNumber)
                                        : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    return TRUE;
}

// ---- Creation and destruction ----------------------------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    State& s = S();
    desktop();
    WindowClass* c = findClass(className);
    if (!c) return HWND();
    Window* p = Win(parent);
    // A child needs a live parent.
    if ((style & WS_CHILD) && !p) return HWND();
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have a caption

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    uint16_t handle = s.windows.add(std::move(owned));
    // A zero handle means the window table is full.
    if (!handle) return HWND();
    w.handle = handle;
    w.cls = c;
    w.proc = c->wc.lpfnWndProc;
    // Visible, minimized and maximized bits are stripped here and applied through ShowWindow once
    // creation has succeeded.
    w.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w.text = windowName ? windowName : "";
    w.instance = instance;
    w.extra.assign(size_t(c->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w.parent = p->handle;
        // For a child, the menu argument carries the control id.
        w.id = menu.value;
    } else {
        // The owner is always the top-level window above the given parent.
        w.owner = p ? TopLevelOf(p)->handle : 0;
    }

    int16_t sx = int16_t(x), sw = int16_t(width);
    int scrW = Metric(SM_CXSCREEN), scrH = Metric(SM_CYSCREEN);
    // Only the 16-bit x is tested for CW_USEDEFAULT, and y is then ignored. Overlapped windows
    // cascade in steps of SM_CYCAPTION + SM_CYFRAME = 24, so the k-th one lands at 24*(k%8 + 1)
    // and the ninth one lands at (24, 24) again.
    if (!(style & (WS_CHILD | WS_POPUP)) && sx == int16_t(CW_USEDEFAULT)) {
        // Default places cascade down from the top-left corner.
        int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
        int k = s.defaultPosition++;
        x = step * (k % 8 + 1);
        y = step * (k % 8 + 1);
    } else if (sx == int16_t(CW_USEDEFAULT)) {
        x = 0;
        y = 0;
    }
    // A default width also replaces the height: 640x480 gives 480x360.
    if (sw == int16_t(CW_USEDEFAULT)) {
        width = scrW * 3 / 4;
        height = scrH * 3 / 4;
    }
    w.rect = MakeRect(x, y, x + width, y + height);

    if (!(style & WS_CHILD)) {
        if (menu) {
            w.menu = menu.value;
        } else if (c->menuIsNumber || !c->menuName.empty()) {
            // Without an explicit menu, the class menu is loaded from the class's own instance.
            HMENU m = LoadMenu(c->wc.hInstance,
                               c->menuIsNumber ? MAKEINTRESOURCE(c->menuNumber) : c->menuName.c_str());
            w.menu = m.value;
        }
    }

    if (style & WS_CHILD)
        p->children.push_back(w.handle);  // new children go behind their siblings
    else
        bringToFront(w);

    HWND h(w.handle);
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
    // A refusal in WM_NCCREATE removes the window without WM_DESTROY; a -1 from WM_CREATE goes
    // through DestroyWindow, so the window does get WM_DESTROY.
    if (!SendMessage(h, WM_NCCREATE, 0, token) || !Win(h)) {
        if (Win(h)) {
            Win(h)->destroying = true;
            finalRemove(h.value);
        }
        return HWND();
    }
    if (SendMessage(h, WM_CREATE, 0, PtrToLParam(&cs)) == -1 || !Win(h)) {
        if (Win(h)) DestroyWindow(h);
        return HWND();
    }
    Window* after = Win(h);
    if (!after) return HWND();
    // WM_SIZE is sent here only if no handler has caused one already; WM_MOVE carries the client
    // origin in screen coordinates.
    if (!after->sizeSent) sendSize(*after);
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(ClientOrigin(*after).x), WORD(ClientOrigin(*after).y)));
    if (!Win(h)) return HWND();
    if (style & WS_MAXIMIZE)
        ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    else if (style & WS_MINIMIZE)
        ShowWindow(h, SW_SHOWMINNOACTIVE);
    else if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    // Sent after showing; lParam packs the child handle with its id.
    if (style & WS_CHILD) SendMessage(HWND(w.parent), WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(h.value, WORD(w.id)));
    // Any handler above may have destroyed the window, so null is returned then.
    return Win(h) ? h : HWND();
}

BOOL DestroyWindow(HWND h) {
    State& s = S();
    Window* w = Win(h);
    // Fails for unknown handles, windows already being destroyed, and the desktop.
    if (!w || w->destroying || h.value == s.desktop) return FALSE;
    if (GetClipboardOwner() == h) SendMessage(h, WM_RENDERALLFORMATS, 0, 0);
    w = Win(h);
    if (!w) return FALSE;
    bool wasVisible = Visible(*w);
    RECT area = ScreenRect(*w);
    // Parent notification goes out before the window is marked as going, while it still counts as
    // visible.
    if (w->style & WS_CHILD) SendMessage(HWND(w->parent), WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(h.value, WORD(w->id)));
    w = Win(h);
    if (!w) return FALSE;
    // Marking it first makes Visible false for it, so the exposed area and the choice of next
    // active window leave it out.
    w->destroying = true;
    if (wasVisible) ExposeScreenArea(area, w);
    // Focus and activation leave the window before it goes.
    Window* f = Win(s.focus);
    // Walks up from the focused window to see whether the focus lies in w or a descendant.
    for (Window* x = f; x; x = (x->style & WS_CHILD) ? Win(x->parent) : nullptr)
        if (x == w) {
            if (w->style & WS_CHILD) {
                SetFocusTo(Win(w->parent));
            } else {
                SetFocusTo(nullptr);
            }
            break;
        }
    // Capture is released before teardown starts.
    if (s.capture == h.value) ReleaseCapture();
    if (!(w->style & WS_CHILD) && s.active == h.value) chooseNextActive(w);
    // Makes sure the active handle can never outlive the window.
    if (s.active == h.value) s.active = 0;
    destroyTree(*w);
    finalRemove(h.value);
    return TRUE;
}

BOOL IsWindow(HWND h) { return Win(h) != nullptr; }

// ---- Showing and placing ---------------------------------------------------------------------------------

BOOL ShowWindow(HWND h, int command) {
    // Returns the previous WS_VISIBLE bit of the window itself. The minimize and maximize commands
    // change placement only for top-level windows; for a child they just show it. The normal
    // rectangle is saved only while the window is neither minimized nor maximized, so restoring
    // returns to the last normal placement.
    State& s = S();
    Window* w = Win(h);
    if (!w) return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    RECT oldScreen = ScreenRect(*w), oldClient = ClientScreenRect(*w);
    bool wasShown = Visible(*w);
    bool activate = false;
    bool top = !(w->style & WS_CHILD);

    auto rememberNormal = [&] {
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->normalRect = w->rect;
            w->hasNormalRect = true;
        }
    };
    auto restoreNormal = [&] {
        if (w->hasNormalRect) w->rect = w->normalRect;
    };

    switch (command) {
        case SW_HIDE:
            // Hiding a hidden window does nothing and returns FALSE.
            if (!wasVisible) return FALSE;
            SendMessage(h, WM_SHOWWINDOW, FALSE, 0);
            if (!(w = Win(h))) return FALSE;
            w->style &= ~WS_VISIBLE;
            ExposeScreenArea(oldScreen, w);
            if (Window* f = Win(s.focus); f && (f == w || IsChild(h, H(f))))
                SetFocusTo((w->style & WS_CHILD) ? Win(w->parent) : nullptr);
            if (top && s.active == h.value) chooseNextActive(w);
            return TRUE;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (top) {
                rememberNormal();
                w->style &= ~WS_MAXIMIZE;
                w->style |= WS_MINIMIZE;
                w->rect = iconSlot(*w);
            }
            // Only SW_SHOWMINIMIZED activates; SW_MINIMIZE hands the activation on further down.
            activate = command == SW_SHOWMINIMIZED;
            break;
        case SW_SHOWMAXIMIZED:
            if (top) {
                rememberNormal();
                MINMAXINFO mm = minMaxInfo(*w);
                if (!(w = Win(h))) return FALSE;
                w->style &= ~WS_MINIMIZE;
                w->style |= WS_MAXIMIZE;
                // Position and size come from the WM_GETMINMAXINFO answer.
                w->rect = MakeRect(mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                                   mm.ptMaxPosition.y + mm.ptMaxSize.y);
            }
            activate = true;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                restoreNormal();
            }
            activate = true;
            break;
        case SW_SHOWNOACTIVATE:
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                restoreNormal();
            }
            break;
        case SW_SHOW:
            activate = true;
            break;
        case SW_SHOWNA:
        default:
            break;
    }
    if (!wasVisible) {
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Win(h))) return FALSE;
    }
    w->style |= WS_VISIBLE;
    // A window shown for the first time without activation still comes to the front.
    if (top && !activate && !wasVisible) bringToFront(*w);
    afterGeometryChange(*w, oldScreen, oldClient, wasShown);
    // afterGeometryChange sends WM_SIZE, whose handler may destroy the window.
    if (!(w = Win(h))) return wasVisible;
    if (!wasShown && Visible(*w)) {
        InvalidateRect(h, nullptr, TRUE);
        InvalidateFrame(*w);
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) InvalidateRect(H(cw), nullptr, TRUE), InvalidateFrame(*cw);
    }
    if (top && activate && Enabled(*w)) Activate(w, WA_ACTIVE);
    if (top && command == SW_MINIMIZE && s.active == h.value) {
        // Minimizing hands the activation to the next window.
        Window* next = nullptr;
        for (uint16_t k : s.topLevel) {
            Window* c = Win(k);
            if (c && c != w && Visible(*c) && Enabled(*c) && !(c->style & WS_MINIMIZE) && !(c->exStyle & kTopmost)) {
                next = c;
                break;
            }
        }
        if (next) Activate(next, WA_ACTIVE);
    }
    // A minimized active window holds no focus on any window inside it.
    if ((w = Win(h)) && (w->style & WS_MINIMIZE) && s.active == h.value && s.focus) {
        Window* f = Win(s.focus);
        if (f && TopLevelOf(f) == w) SetFocusTo(nullptr);
    }
    return wasVisible;
}

BOOL CloseWindow(HWND h) {
    if (!Win(h) || (Win(h)->style & WS_CHILD)) return FALSE;
    // Minimizes the window; nothing is closed.
    ShowWindow(h, SW_SHOWMINIMIZED);
    return TRUE;
}

BOOL OpenIcon(HWND h) {
    Window* w = Win(h);
    if (!w || !(w->style & WS_MINIMIZE)) return FALSE;
    ShowWindow(h, SW_SHOWNORMAL);
    return TRUE;
}

// The after handle is checked only for HWND_BOTTOM; any other value brings the window to the
// front. Negative sizes become 0, and tracking windows are clamped by WM_GETMINMAXINFO: cx = 50
// becomes 100 with the default limits. Unless SWP_NOACTIVATE is given, a visible enabled top-level
// window is activated at the end.
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    State& s = S();
    Window* w = Win(h);
    if (!w || h.value == s.desktop) return FALSE;
    RECT oldScreen = ScreenRect(*w), oldClient = ClientScreenRect(*w);
    bool wasShown = Visible(*w);
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        int nw = std::max(0, cx), nh = std::max(0, cy);
        if (tracksMinimum(*w)) {
            MINMAXINFO mm = minMaxInfo(*w);
            if (!(w = Win(h))) return FALSE;
            nw = std::clamp(nw, int(mm.ptMinTrackSize.x), std::max<int>(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
            nh = std::clamp(nh, int(mm.ptMinTrackSize.y), std::max<int>(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
        }
        r.right = int16_t(r.left + nw);
        r.bottom = int16_t(r.top + nh);
    }
    bool changed = !EqualRect(&r, &w->rect);
    bool moved = r.left != w->rect.left || r.top != w->rect.top;
    std::unique_ptr<SavedBits> saved;
    // The bits must be taken before the rectangle changes.
    if (moved && wasShown && !(flags & (SWP_NOCOPYBITS | SWP_HIDEWINDOW))) saved = saveClientBits(*w);
    w->rect = r;
    if ((w->style & WS_MAXIMIZE) && changed && !(flags & SWP_NOSIZE)) {
        // A maximized window given another size is maximized no more.
    }
    if (flags & SWP_HIDEWINDOW) {
        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            if (wasShown) ExposeScreenArea(oldScreen, w);
            if (Window* f = Win(s.focus); f && (f == w || IsChild(h, H(f))))
                SetFocusTo((w->style & WS_CHILD) ? Win(w->parent) : nullptr);
            if (!(w->style & WS_CHILD) && s.active == h.value) chooseNextActive(w);
            if (!(w = Win(h))) return TRUE;
        }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_BOTTOM)
            sendToBack(*w);
        else
            bringToFront(*w);
    }
    // Nothing is repainted when neither the rectangle changed nor a show or frame redraw was asked
    // for.
    if (changed || (flags & SWP_SHOWWINDOW) || (flags & SWP_DRAWFRAME)) {
        afterGeometryChange(*w, oldScreen, oldClient, wasShown, saved.get());
        if (!(w = Win(h))) return TRUE;
        if (!wasShown && Visible(*w)) {
            InvalidateRect(h, nullptr, TRUE);
            InvalidateFrame(*w);
        }
    }
    if (moved && (w = Win(h)))
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(ClientOrigin(*w).x), WORD(ClientOrigin(*w).y)));
    w = Win(h);
    if (w && !(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && Visible(*w) && Enabled(*w)) Activate(w, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    // Keeps the Z order and activation as they are.
    return SetWindowPos(h, HWND(), x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// A top-level window is raised through activation; a child is only reordered and repainted in
// full.
BOOL BringWindowToTop(HWND h) {
    Window* w = Win(h);
    if (!w) return FALSE;
    if (!(w->style & WS_CHILD)) {
        Activate(w, WA_ACTIVE);
    } else {
        bringToFront(*w);
        InvalidateRect(h, nullptr, TRUE);
        InvalidateFrame(*w);
    }
    return TRUE;
}

void GetWindowRect(HWND h, RECT* r) {
    Window* w = Win(h);
    // An unknown handle yields an empty rectangle.
    if (!r) return;
    *r = w ? ScreenRect(*w) : RECT{};
}

void GetClientRect(HWND h, RECT* r) {
    Window* w = Win(h);
    if (!r) return;
    if (!w) {
        *r = RECT{};
        return;
    }
    FrameLayout L = Layout(*w);
    *r = MakeRect(0, 0, L.client.right - L.client.left, L.client.bottom - L.client.top);
}

// Unlike borderOf, the modal-frame flag plays no part. The caption adds SM_CYCAPTION - SM_CYBORDER
// = 19, because the top border row is shared, and a menu adds a single row. For example, a client
// (0, 0, 100, 50) with WS_CAPTION becomes (-1, -20, 101, 51).
void AdjustWindowRect(RECT* r, DWORD style, BOOL hasMenu) {
    if (!r) return;
    int b = 0;
    if (style & WS_THICKFRAME)
        b = Metric(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) && !(style & WS_BORDER))
        b = Metric(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = Metric(SM_CXBORDER);
    InflateRect(r, b, b);
    if ((style & WS_CAPTION) == WS_CAPTION) r->top = int16_t(r->top - (Metric(SM_CYCAPTION) - Metric(SM_CYBORDER)));
    if (hasMenu) r->top = int16_t(r->top - Metric(SM_CYMENU));
}

void ClientToScreen(HWND h, POINT* p) {
    Window* w = Win(h);
    if (!w || !p) return;
    POINT o = ClientOrigin(*w);
    // Results wrap at 16 bits.
    p->x = int16_t(p->x + o.x);
    p->y = int16_t(p->y + o.y);
}

void ScreenToClient(HWND h, POINT* p) {
    Window* w = Win(h);
    if (!w || !p) return;
    POINT o = ClientOrigin(*w);
    p->x = int16_t(p->x - o.x);
    p->y = int16_t(p->y - o.y);
}

HWND WindowFromPoint(POINT p) {
    Window* w = WindowAt(p);
    // With no window under the point, the desktop is returned.
    return w ? H(w) : HWND(S().desktop);
}

// The point is in the parent's client coordinates. The result is the first child in front-to-back
// order whose rectangle holds it, hidden and disabled children included. It is the parent when no
// child matches, and null when the point lies outside the client area.
HWND ChildWindowFromPoint(HWND parent, POINT p) {
    Window* w = Win(parent);
    if (!w) return HWND();
    RECT cr = MakeRect(0, 0, 0, 0);
    GetClientRect(parent, &cr);
    if (!Contains(cr, p.x, p.y)) return HWND();
    POINT o = ClientOrigin(*w);
    for (uint16_t c : w->children) {
        Window* cw = Win(c);
        if (cw && Contains(ScreenRect(*cw), p.x + o.x, p.y + o.y)) return H(cw);
    }
    return parent;
}

BOOL IsZoomed(HWND h) {
    Window* w = Win(h);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}
BOOL IsIconic(HWND h) {
    Window* w = Win(h);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsWindowVisible(HWND h) {
    Window* w = Win(h);
    return w && Visible(*w) ? TRUE : FALSE;
}
BOOL IsWindowEnabled(HWND h) {
    Window* w = Win(h);
    return w && Enabled(*w) ? TRUE : FALSE;
}
// Walks the parent chain through child windows only, so an owner never counts as a parent.
BOOL IsChild(HWND parent, HWND h) {
    Window* w = Win(h);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent.value) return TRUE;
        w = Win(w->parent);
    }
    return FALSE;
}

// ---- Long and word values ----------------------------------------------------------------------------

LONG GetWindowLong(HWND h, int index) {
    Window* w = Win(h);
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    if (index == GWL_EXSTYLE) return LONG(w->exStyle);
    // Extra bytes are read little-endian; indices out of range, and negative ones other than the
    // styles, give 0.
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        DWORD v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | w->extra[size_t(index + i)];
        return LONG(v);
    }
    return 0;
}

LONG SetWindowLong(HWND h, int index, LONG value) {
    Window* w = Win(h);
    if (!w) return 0;
    LONG old = GetWindowLong(h, index);
    if (index == GWL_STYLE) {
        // WS_VISIBLE and WS_CHILD cannot be changed this way; the frame is laid out again for the
        // new style.
        DWORD keep = w->style & (WS_VISIBLE | WS_CHILD);
        RECT oldClient = ClientScreenRect(*w);
        w->style = (DWORD(value) & ~(WS_VISIBLE | WS_CHILD)) | keep;
        FrameChanged(*w, oldClient);
    } else if (index == GWL_EXSTYLE) {
        // The extended style is stored as given, with no redraw.
        w->exStyle = DWORD(value);
    } else if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        for (int i = 0; i < 4; ++i) w->extra[size_t(index + i)] = BYTE(DWORD(value) >> (8 * i));
    }
    return old;
}

WORD GetWindowWord(HWND h, int index) {
    Window* w = Win(h);
    if (!w) return 0;
    switch (index) {
        case GWW_HINSTANCE: return w->instance.value;
        // For a top-level window this reports the owner.
        case GWW_HWNDPARENT: return (w->style & WS_CHILD) ? w->parent : w->owner;
        case GWW_ID: return WORD(w->id);
        default:
            if (index >= 0 && size_t(index) + 2 <= w->extra.size())
                return WORD(w->extra[size_t(index)] | (w->extra[size_t(index) + 1] << 8));
            return 0;
    }
}

WORD SetWindowWord(HWND h, int index, WORD value) {
    Window* w = Win(h);
    if (!w) return 0;
    // Only the id and the extra bytes can be set; other indices only return the current value.
    WORD old = GetWindowWord(h, index);
    if (index == GWW_ID) {
        w->id = value;
    } else if (index >= 0 && size_t(index) + 2 <= w->extra.size()) {
        w->extra[size_t(index)] = BYTE(value);
        w->extra[size_t(index) + 1] = BYTE(value >> 8);
    }
    return old;
}

WORD GetClassWord(HWND h, int index) {
    Window* w = Win(h);
    if (!w || !w->cls) return 0;
    const WNDCLASS& wc = w->cls->wc;
    switch (index) {
        case GCW_HBRBACKGROUND: return wc.hbrBackground.value;
        case GCW_HCURSOR: return wc.hCursor.value;
        case GCW_HICON: return wc.hIcon.value;
        case GCW_HMODULE: return wc.hInstance.value;
        case GCW_CBWNDEXTRA: return WORD(wc.cbWndExtra);
        case GCW_CBCLSEXTRA: return WORD(wc.cbClsExtra);
        case GCW_STYLE: return wc.style;
        default:
            if (index >= 0 && size_t(index) + 2 <= w->cls->extra.size())
                return WORD(w->cls->extra[size_t(index)] | (w->cls->extra[size_t(index) + 1] << 8));
            return 0;
    }
}

WORD SetClassWord(HWND h, int index, WORD value) {
    Window* w = Win(h);
    if (!w || !w->cls) return 0;
    WORD old = GetClassWord(h, index);
    // The class record is shared, so a change here affects every window of the class.
    WNDCLASS& wc = w->cls->wc;
    switch (index) {
        case GCW_HBRBACKGROUND: wc.hbrBackground = HBRUSH(value); break;
        case GCW_HCURSOR: wc.hCursor = HCURSOR(value); break;
        case GCW_HICON: wc.hIcon = HICON(value); break;
        case GCW_STYLE: wc.style = value; break;
        default:
            if (index >= 0 && size_t(index) + 2 <= w->cls->extra.size()) {
                w->cls->extra[size_t(index)] = BYTE(value);
                w->cls->extra[size_t(index) + 1] = BYTE(value >> 8);
            }
    }
    return old;
}

int GetClassName(HWND h, LPSTR out, int size) {
    Window* w = Win(h);
    if (!w || !w->cls || !out || size <= 0) return 0;
    // The name is cut to size - 1 characters, and the count copied is returned.
    int n = std::min<int>(int(w->cls->name.size()), size - 1);
    std::memcpy(out, w->cls->name.data(), size_t(n));
    out[n] = 0;
    return n;
}

// ---- Text --------------------------------------------------------------------------------------------

void SetWindowText(HWND h, LPCSTR text) {
    if (!Win(h)) return;
    // Goes through WM_SETTEXT so the class procedure sees the change; null is sent as an empty
    // string.
    SendMessage(h, WM_SETTEXT, 0, PtrToLParam(text ? text : ""));
}

int GetWindowText(HWND h, LPSTR out, int size) {
    if (!Win(h) || !out || size <= 0) return 0;
    // The buffer starts empty, so a procedure that writes nothing leaves an empty string; the size
    // is capped to fit the 16-bit wParam.
    out[0] = 0;
    return int(SendMessage(h, WM_GETTEXT, WPARAM(std::min(size, 0xFFFF)), PtrToLParam(out)));
}

int GetWindowTextLength(HWND h) {
    if (!Win(h)) return 0;
    return int(SendMessage(h, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Enabling, focus, activation -----------------------------------------------------------------------

BOOL EnableWindow(HWND h, BOOL enable) {
    State& s = S();
    Window* w = Win(h);
    if (!w) return FALSE;
    // Returns whether the window was disabled before.
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(h, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        Window* f = Win(s.focus);
        // Focus and capture leave a window before it is told it is disabled.
        if (f && (f == w || IsChild(h, H(f)))) SetFocusTo(nullptr);
        if (s.capture == h.value) ReleaseCapture();
        SendMessage(h, WM_ENABLE, FALSE, 0);
    }
    // Child windows are repainted after every call, even when nothing changed.
    if ((w = Win(h)) && (w->style & WS_CHILD)) InvalidateRect(h, nullptr, TRUE);
    return wasDisabled;
}

// Activates the target's top-level window first and returns the previous focus. A null handle
// clears the focus, while an unknown non-null handle returns null and leaves the focus alone.
HWND SetFocus(HWND h) {
    State& s = S();
    uint16_t old = s.focus;
    Window* w = Win(h);
    if (h && !w) return HWND();
    if (w) {
        Window* top = TopLevelOf(w);
        if (top && s.active != top->handle) Activate(top, WA_ACTIVE);
    }
    SetFocusTo(w);
    return HWND(old);
}

HWND GetFocus() { return HWND(S().focus); }

HWND SetActiveWindow(HWND h) {
    uint16_t old = S().active;
    Window* w = Win(h);
    // Children and hidden windows are ignored.
    if (w && !(w->style & WS_CHILD) && Visible(*w)) Activate(w, WA_ACTIVE);
    return HWND(old);
}

HWND GetActiveWindow() { return HWND(S().active); }

HWND GetParent(HWND h) {
    Window* w = Win(h);
    if (!w) return HWND();
    return HWND((w->style & WS_CHILD) ? w->parent : w->owner);
}

HWND GetDesktopWindow() { return H(&desktop()); }

HWND GetTopWindow(HWND parent) {
    Window* p = Win(parent);
    // A null or desktop parent means the top-level list.
    auto& list = p && parent.value != S().desktop ? p->children : S().topLevel;
    return list.empty() ? HWND() : HWND(list.front());
}

HWND GetWindow(HWND h, UINT relation) {
    Window* w = Win(h);
    if (!w) return HWND();
    if (relation == GW_OWNER) return HWND(w->owner);
    if (relation == GW_CHILD) return w->children.empty() ? HWND() : HWND(w->children.front());
    auto& list = siblingsOf(*w);
    auto it = std::find(list.begin(), list.end(), w->handle);
    switch (relation) {
        case GW_HWNDFIRST: return list.empty() ? HWND() : HWND(list.front());
        case GW_HWNDLAST: return list.empty() ? HWND() : HWND(list.back());
        // Lists run front to back, so NEXT is the window behind and PREV the one in front; a
        // window missing from its list has neither.
        case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? HWND() : HWND(*(it + 1));
        case GW_HWNDPREV: return it == list.begin() || it == list.end() ? HWND() : HWND(*(it - 1));
        default: return HWND();
    }
}

// Returns the frontmost top-level match. Class names compare without case, titles compare exactly,
// and a null argument matches anything.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    for (uint16_t h : S().topLevel) {
        Window* w = Win(h);
        if (!w) continue;
        if (className && !(w->cls && sameName(w->cls->name, className))) continue;
        if (windowName && w->text != windowName) continue;
        return H(w);
    }
    return HWND();
}

int GetDlgCtrlID(HWND h) {
    Window* w = Win(h);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

int GetSystemMetrics(int index) { return Metric(index); }

int PlatformLiveWindows() {
    State& s = S();
    // The desktop is not counted.
    return s.windows.size() - (Win(s.desktop) ? 1 : 0);
}

// Top-level windows go first, taking their children and owned windows with them, then any other
// window except the desktop. Only classes whose names start with '#' survive. Queues, timers, key
// state, focus, capture and activation are cleared. The desktop is resized to the current screen,
// with the cursor centred on it.
void PlatformResetWindows() {
    State& s = S();
    std::vector<uint16_t> tops = s.topLevel;
    for (uint16_t h : tops)
        if (Win(h)) DestroyWindow(HWND(h));
    std::vector<uint16_t> rest;
    s.windows.forEach([&](uint16_t h, std::unique_ptr<Window>&) {
        if (h != s.desktop) rest.push_back(h);
    });
    for (uint16_t h : rest)
        if (Win(h)) DestroyWindow(HWND(h));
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
        d->rect = MakeRect(0, 0, screen.width, screen.height);
        s.cursor = POINT{int16_t(screen.width / 2), int16_t(screen.height / 2)};
    }
    s.cursorShape = LoadCursor(HINSTANCE(), IDC_ARROW);
    InstallPaletteHooks();
}
