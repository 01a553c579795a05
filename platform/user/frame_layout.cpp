// Where a window and its frame lie: system metrics, the frame's parts and the client area, window and
// screen coordinates, what of a window can be seen, and which window lies under a point.
#include <algorithm>

#include "gdi_internal.h"
#include "wm_internal.h"

namespace wm {

namespace {

// The caption, menu row and scroll bar sizes below also set the frame layout and the hit-testing.
constexpr int kCaptionBar = 18;  // title bar height without its bottom line
constexpr int kMenuRow = 18;     // one row of the menu bar
constexpr int kScroll = 17;      // scroll bar width

// Only top-level windows show a menu bar, and only while their menu exists.
bool hasMenuBar(const Window& w) { return !(w.style & WS_CHILD) && w.menu && MenuIsLive(w.menu); }

}  // namespace

// Unknown indices return 0. The full-screen height is the screen height less one caption (20
// pixels).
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
        // With these constants this is 3 * 18 + 8 + 38 = 100 pixels.
        case SM_CXMIN:
        case SM_CXMINTRACK: return 3 * kCaptionBar + 2 * 4 + 38;  // room for the boxes and a little caption
        case SM_CYMIN:
        case SM_CYMINTRACK: return kCaptionBar + 1 + 2 * 4;    // the caption alone
        default: return 0;
    }
}

// Returns the frame width, with the thick frame taking precedence, then the dialog frame, then the
// thin border.
int BorderOf(const Window& w) {
    DWORD st = w.style;
    if (st & WS_THICKFRAME) return Metric(SM_CXFRAME);
    // A caption style sets both WS_BORDER and WS_DLGFRAME, so a captioned window gets the 4-pixel
    // dialog frame only when marked with kModalFrame, and a 1-pixel border otherwise.
    if ((st & WS_DLGFRAME) && (!(st & WS_BORDER) || (w.exStyle & kModalFrame)))
        return Metric(SM_CXDLGFRAME);
    if (st & WS_BORDER) return Metric(SM_CXBORDER);
    return 0;
}

// All rectangles are in window coordinates. From the top down come the border, the caption bar and
// its 1-pixel line, the menu rows and their line, and then the client area; scroll bars are then
// cut from the client's right and bottom edges. A 200x150 thick-frame captioned window gets a
// caption of (4,4)-(196,22) and a client of (4,23)-(196,146).
FrameLayout Layout(const Window& w) {
    FrameLayout L;
    int W = w.rect.right - w.rect.left, Hh = w.rect.bottom - w.rect.top;
    // A minimized top-level window has no frame parts, and its whole rectangle counts as client.
    if ((w.style & WS_MINIMIZE) && !(w.style & WS_CHILD)) {
        L.client = MakeRect(0, 0, W, Hh);
        return L;
    }
    int b = BorderOf(w);
    L.border = b;
    int top = b;
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        L.caption = true;
        L.captionBar = MakeRect(b, b, W - b, b + kCaptionBar);
        int x0 = L.captionBar.left, x1 = L.captionBar.right;
        if (w.style & WS_SYSMENU) {
            L.sysBox = MakeRect(x0, b, x0 + kCaptionBar, b + kCaptionBar);
        }
        // The maximize box sits at the right end of the caption. The minimize box sits one pixel
        // to its left, or at the right end when there is no maximize box.
        if (w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
            if (w.style & WS_MAXIMIZEBOX) {
                L.maxBox = MakeRect(x1 - kCaptionBar, b, x1, b + kCaptionBar);
                x1 -= kCaptionBar + 1;
            }
            if (w.style & WS_MINIMIZEBOX) L.minBox = MakeRect(x1 - kCaptionBar, b, x1, b + kCaptionBar);
        }
        top = b + kCaptionBar + 1;
    }
    // The menu bar may wrap into several rows within the width inside the borders.
    if (hasMenuBar(w)) {
        L.menu = true;
        L.menuRows = MenuBarRows(w.menu, W - 2 * b);
        L.menuBar = MakeRect(b, top, W - b, top + L.menuRows * kMenuRow);
        top += L.menuRows * kMenuRow + 1;
    }
    RECT c = MakeRect(b, top, W - b, Hh - b);
    // A window too small for its frame gets an empty client area rather than an inverted one.
    if (c.bottom < c.top) c.bottom = c.top;
    if (c.right < c.left) c.right = c.left;
    L.vbar = (w.style & WS_VSCROLL) != 0;
    L.hbar = (w.style & WS_HSCROLL) != 0;
    // Each bar takes 17 pixels but never more than the client has. When both are present, the
    // vertical bar stops above the horizontal one and a size box fills the corner. Continuing the
    // example, a vertical bar spans (179,23)-(196,146) and the client's right edge becomes 179.
    if (L.vbar) {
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
            L.sizeBox = MakeRect(L.vbarRect.left, topBar, L.vbarRect.right, L.hbarRect.bottom);
        }
    }
    L.client = c;
    return L;
}

// A child's rectangle is relative to its parent's client area, so this and ScreenRect call each
// other up the parent chain, laying out each ancestor again on every call.
POINT ClientOrigin(const Window& w) {
    FrameLayout L = Layout(w);
    RECT s = ScreenRect(w);
    return POINT{int16_t(s.left + L.client.left), int16_t(s.top + L.client.top)};
}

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

// Starts from the window or client rectangle on the screen, then walks up the parent chain. At
// each level, the visible siblings listed before it in SiblingsOf are taken to be in front and
// subtracted, and the parent's client area clips. Visible children are subtracted last. A hidden
// window gets an empty region.
Region VisibleRegion(const Window& w, bool clientOnly) {
    if (!Visible(w)) return Region();
    Region r(clientOnly ? ClientScreenRect(w) : ScreenRect(w));
    r.intersect(MakeRect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)));
    // Ancestors' client areas clip, and siblings in front of each level cover.
    const Window* level = &w;
    while (true) {
        auto& sibs = SiblingsOf(*level);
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
    // Children are removed even when the whole window including its frame was asked for.
    for (uint16_t h : w.children) {
        Window* c = Win(h);
        if (c && Visible(*c)) r.subtract(ScreenRect(*c));
    }
    return r;
}

// Checks in a fixed order: client, border band, caption, menu, scroll bars, all in coordinates
// relative to the window.
int HitTest(Window& w, POINT p) {
    RECT sr = ScreenRect(w);
    if (!Contains(sr, p.x, p.y)) return HTNOWHERE;
    if ((w.style & WS_MINIMIZE) && !(w.style & WS_CHILD)) return HTCAPTION;
    int x = p.x - sr.left, y = p.y - sr.top;
    FrameLayout L = Layout(w);
    if (Contains(L.client, x, y)) return HTCLIENT;
    int W = sr.right - sr.left, Hh = sr.bottom - sr.top;
    // Within the sizing frame, a point within 18 pixels plus the border of a corner counts as that
    // corner. With a border of 4, the point (2, 10) lies in the left band and within 22 of the
    // top, so it gives HTTOPLEFT. A frame that cannot be sized, or a maximized window, returns
    // HTBORDER.
    if (L.border > 0 && (x < L.border || y < L.border || x >= W - L.border || y >= Hh - L.border)) {
        if (!(w.style & WS_THICKFRAME) || (w.style & WS_MAXIMIZE)) return HTBORDER;
        int corner = kCaptionBar + L.border;
        bool left = x < corner, right = x >= W - corner, top = y < corner, bottom = y >= Hh - corner;
        if (y < L.border) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (y >= Hh - L.border) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (x < L.border) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The caption band includes the 1-pixel line under the bar.
    if (L.caption && y < L.captionBar.bottom + 1 && y >= L.captionBar.top) {
        if (Contains(L.sysBox, x, y)) return HTSYSMENU;
        if (Contains(L.minBox, x, y)) return HTREDUCE;
        if (Contains(L.maxBox, x, y)) return HTZOOM;
        return HTCAPTION;
    }
    // The bottom edge is inclusive, so the separator line under the menu counts as menu.
    if (L.menu && y >= L.menuBar.top && y <= L.menuBar.bottom) return HTMENU;
    if (L.vbar && Contains(L.vbarRect, x, y)) return HTVSCROLL;
    if (L.hbar && Contains(L.hbarRect, x, y)) return HTHSCROLL;
    return HTNOWHERE;
}

// The first visible top-level window in topLevel order that contains the point wins. It then
// descends through the first visible child containing the point, but only while the point lies in
// the current window's client area, and returns the deepest window found.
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

}  // namespace wm

using namespace wm;

int GetSystemMetrics(int index) { return Metric(index); }

// An unknown handle yields an empty rectangle, and a null output pointer does nothing.
void GetWindowRect(HWND h, RECT* r) {
    Window* w = Win(h);
    if (!r) return;
    *r = w ? ScreenRect(*w) : RECT{};
}

// The client rectangle always starts at (0,0) and holds only the client area's size.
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

// Grows a client rectangle to the window rectangle. Unlike BorderOf, there is no modal-frame case
// here. A client of (0,0,100,50) with a thick frame and a caption becomes (-4,-23,104,54).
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
    // 20 - 1 = 19 pixels: the 18-pixel bar plus its line, matching what Layout places above the
    // client.
    if ((style & WS_CAPTION) == WS_CAPTION) r->top = int16_t(r->top - (Metric(SM_CYCAPTION) - Metric(SM_CYBORDER)));
    // Adds exactly one menu row of SM_CYMENU.
    if (hasMenu) r->top = int16_t(r->top - Metric(SM_CYMENU));
}

// Both conversions go through ClientOrigin, and the results are cut to 16 bits.
void ClientToScreen(HWND h, POINT* p) {
    Window* w = Win(h);
    if (!w || !p) return;
    POINT o = ClientOrigin(*w);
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

// When no window lies under the point, the desktop handle is returned.
HWND WindowFromPoint(POINT p) {
    Window* w = WindowAt(p);
    return w ? H(w) : HWND(S().desktop);
}

// p is in the parent's client coordinates. A point outside the client area gives a null handle.
// Children are tried in list order, without regard to visibility, and the parent itself is
// returned when none contains the point.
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
