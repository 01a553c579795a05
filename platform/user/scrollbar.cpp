// The standard scroll bars of a window: ranges and positions, drawing, and the mouse on arrows, page
// areas and thumb.
#include <algorithm>

#include "wm_internal.h"

namespace wm {

namespace {

// A bar being dragged shows its thumb where the mouse put it.
struct ThumbDrag {
    // Draws and tracks a window's two standard scroll bars, whose ranges and positions live in the
    // window's `hbar` and `vbar`. `geometry` lays a bar out along its length: a square arrow box
    // at each end and a square thumb placed in the track in proportion to the position. Drawing
    // and hit testing share that layout. TrackScrollBar runs a modal loop of ModalStep with
    // `trackFilter`, sending WM_HSCROLL or WM_VSCROLL codes to the window. A click on an arrow or
    // page area repeats after 400 ms, then every 50 ms. While the thumb is dragged, the file-wide
    // `thumbDrag` makes drawing and hit testing use the dragged position. The exported functions
    // clamp positions, and SetScrollRange shows or hides a bar.
    uint16_t window = 0;
    bool horizontal = false;
    int pos = 0;
};
// A single record, so only one thumb drag is shown at a time. TrackScrollBar resets it when
// tracking ends.
ThumbDrag thumbDrag;

ScrollBar& barOf(Window& w, bool horizontal) { return horizontal ? w.hbar : w.vbar; }

struct BarGeometry {
    int length = 0;     // along the bar
    int arrow = 0;      // size of each arrow box
    int thumbStart = -1;  // from the start of the bar; -1 when there is no room for a thumb
    int thumbSize = 0;
};

BarGeometry geometry(Window& w, bool horizontal, const RECT& r, int pos) {
    BarGeometry g;
    g.length = horizontal ? r.right - r.left : r.bottom - r.top;
    int thick = horizontal ? r.bottom - r.top : r.right - r.left;
    // For example, length 100 and thickness 16 give arrows of 16, a track of 68 and a span of 52.
    // With range 0..10 at position 5, the thumb starts at 16 + 26 = 42.
    g.arrow = std::min(thick, g.length / 2);
    g.thumbSize = thick;
    int track = g.length - 2 * g.arrow;
    ScrollBar& b = barOf(w, horizontal);
    // There is no thumb when the track is shorter than the thickness or the range is empty or
    // reversed.
    if (track >= g.thumbSize && b.max > b.min) {
        int span = track - g.thumbSize;
        long num = long(pos - b.min) * span;
        g.thumbStart = g.arrow + int(num / (b.max - b.min));
    }
    return g;
}

int shownPos(Window& w, bool horizontal) {
    if (thumbDrag.window == w.handle && thumbDrag.horizontal == horizontal) return thumbDrag.pos;
    return barOf(w, horizontal).pos;
}

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    RECT rc = MakeRect(l, t, r, b);
    if (!Empty(rc)) FillRect(dc, &rc, BrushFor(c));
}

// The box gets a black outline, then a face with white top and left edges and shadow bottom and
// right edges inside it.
void raisedBox(HDC dc, RECT r) {
    COLORREF black = RGB(0, 0, 0);
    FrameRect(dc, &r, BrushFor(black));
    InflateRect(&r, -1, -1);
    fill(dc, r.left, r.top, r.right, r.bottom, SysColor(COLOR_BTNFACE));
    fill(dc, r.left, r.top, r.right - 1, r.top + 1, RGB(255, 255, 255));
    fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, RGB(255, 255, 255));
    fill(dc, r.left, r.bottom - 1, r.right, r.bottom, SysColor(COLOR_BTNSHADOW));
    fill(dc, r.right - 1, r.top, r.right, r.bottom, SysColor(COLOR_BTNSHADOW));
}

// An arrow of rows 1, 3, 5 … pixels wide pointing in direction d (0 up, 1 down, 2 left, 3 right).
void arrowGlyph(HDC dc, const RECT& box, int d, COLORREF c) {
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const int n = 4;
    // Four rows of widths 1, 3, 5 and 7 pixels. In direction 0, row i sits at cy-2+i, so the
    // narrowest row is the tip at the top.
    for (int i = 0; i < n; ++i) {
        switch (d) {
            case 0: fill(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i, c); break;
            case 1: fill(dc, cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i, c); break;
            case 2: fill(dc, cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1, c); break;
            default: fill(dc, cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1, c); break;
        }
    }
}

struct TrackState {
    Window* w = nullptr;
    HWND handle;
    bool horizontal = false;
    // One of the codes 0 to 4 that ScrollPartAt returns.
    int part = 0;
    UINT timer = 0;
    bool repeating = false;
    bool done = false;
    POINT mouse{};
    int grabOffset = 0;  // thumb drag: mouse position within the thumb
    int pos = 0;         // thumb drag: position shown
};

void sendScroll(Window& w, bool horizontal, WPARAM code, int pos) {
    SendMessage(H(&w), horizontal ? WM_HSCROLL : WM_VSCROLL, code, MAKELPARAM(WORD(int16_t(pos)), 0));
}

RECT barRect(Window& w, bool horizontal) {
    FrameLayout L = Layout(w);
    return horizontal ? L.hbarRect : L.vbarRect;
}

int along(const RECT& r, bool horizontal, POINT screen, const Window& w) {
    RECT s = ScreenRect(w);
    return horizontal ? screen.x - s.left - r.left : screen.y - s.top - r.top;
}

bool trackFilter(MSG& m, void* ctx) {
    auto& st = *static_cast<TrackState*>(ctx);
    // If the window is gone, the loop ends and this message is eaten.
    if (!(st.w = Win(st.handle))) {
        st.done = true;
        return true;
    }
    Window& w = *st.w;
    // Only the window-less timer this track created counts. Its first firing replaces the 400 ms
    // delay with a 50 ms repeating timer.
    if (m.message == WM_TIMER && !m.hwnd && m.wParam == st.timer) {
        // Arrows and page areas repeat while the button stays down over them.
        if (!st.repeating) {
            KillTimer(HWND(), st.timer);
            st.timer = SetTimer(HWND(), 0, 50, nullptr);
            st.repeating = true;
        }
        RECT r = barRect(w, st.horizontal);
        RECT s = ScreenRect(w);
        int partNow = ScrollPartAt(w, st.horizontal, r, st.mouse.x - s.left, st.mouse.y - s.top);
        // Scrolling repeats only while the last mouse point is still over the part first pressed.
        // The codes table is indexed by part.
        if (partNow == st.part) {
            static const WPARAM codes[] = {SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
            sendScroll(w, st.horizontal, codes[st.part], 0);
        }
        return true;
    }
    // Keys are swallowed while tracking. Mouse messages are handled below, and everything else
    // returns false so ModalStep dispatches it.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) return true;
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
    // The last mouse point is kept so the repeat timer can hit-test it.
    st.mouse = m.pt;
    if (st.part == 2) {
        RECT r = barRect(w, st.horizontal);
        ScrollBar& b = barOf(w, st.horizontal);
        BarGeometry g = geometry(w, st.horizontal, r, b.pos);
        int span = g.length - 2 * g.arrow - g.thumbSize;
        int at = along(r, st.horizontal, m.pt, w) - st.grabOffset - g.arrow;
        int pos = b.min;
        // The thumb offset maps back to a position, rounded to the nearest. With span 52, range
        // 0..10 and offset 26: (260 + 26) / 52 = 5. The clamp pins a drag beyond either end to min
        // or max.
        if (span > 0) pos = b.min + int((long(std::clamp(at, 0, span)) * (b.max - b.min) + span / 2) / span);
        if (pos != st.pos) {
            st.pos = pos;
            thumbDrag.pos = pos;
            InvalidateFrame(w);
            // Only a changed position repaints the frame with the dragged thumb and sends
            // SB_THUMBTRACK. The bar's stored position is not written during the drag.
            sendScroll(w, st.horizontal, SB_THUMBTRACK, pos);
        }
    }
    // The button release ends tracking and is consumed like every other mouse message here.
    if (m.message == WM_LBUTTONUP) st.done = true;
    return true;
}

}  // namespace

int ScrollPartAt(Window& w, bool horizontal, const RECT& r, int x, int y) {
    if (!Contains(r, x, y)) return -1;
    // While dragging, hit testing follows the dragged thumb rather than the stored position.
    BarGeometry g = geometry(w, horizontal, r, shownPos(w, horizontal));
    int a = horizontal ? x - r.left : y - r.top;
    if (a < g.arrow) return 0;
    if (a >= g.length - g.arrow) return 4;
    // Inside the track, a bar with no thumb has no page parts and gives -1.
    if (g.thumbStart < 0) return -1;
    if (a < g.thumbStart) return 1;
    if (a < g.thumbStart + g.thumbSize) return 2;
    return 3;
}

void DrawScrollBar(HDC dc, Window& w, bool horizontal, const RECT& r) {
    if (Empty(r)) return;
    COLORREF black = RGB(0, 0, 0);
    fill(dc, r.left, r.top, r.right, r.bottom, SysColor(COLOR_SCROLLBAR));
    RECT outline = r;
    FrameRect(dc, &outline, BrushFor(black));
    BarGeometry g = geometry(w, horizontal, r, shownPos(w, horizontal));
    auto box = [&](int start, int size) {
        return horizontal ? MakeRect(r.left + start, r.top, r.left + start + size, r.bottom)
                          : MakeRect(r.left, r.top + start, r.right, r.top + start + size);
    };
    RECT a1 = box(0, g.arrow), a2 = box(g.length - g.arrow, g.arrow);
    raisedBox(dc, a1);
    raisedBox(dc, a2);
    arrowGlyph(dc, a1, horizontal ? 2 : 0, black);
    arrowGlyph(dc, a2, horizontal ? 3 : 1, black);
    // The thumb is drawn only when geometry found room for it.
    if (g.thumbStart >= 0) raisedBox(dc, box(g.thumbStart, g.thumbSize));
}

void TrackScrollBar(Window& w, bool horizontal, POINT screen) {
    HWND h = H(&w);
    RECT r = barRect(w, horizontal);
    RECT s = ScreenRect(w);
    int part = ScrollPartAt(w, horizontal, r, screen.x - s.left, screen.y - s.top);
    if (part < 0) return;
    TrackState st;
    st.w = &w;
    st.handle = h;
    st.horizontal = horizontal;
    st.part = part;
    st.mouse = screen;
    ScrollBar& b = barOf(w, horizontal);
    if (part == 2) {
        BarGeometry g = geometry(w, horizontal, r, b.pos);
        // The grab offset keeps the mouse on the same spot of the thumb throughout the drag.
        st.grabOffset = along(r, horizontal, screen, w) - g.thumbStart;
        st.pos = b.pos;
        thumbDrag = ThumbDrag{w.handle, horizontal, b.pos};
    } else {
        static const WPARAM codes[] = {SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
        // An arrow or page click scrolls once at once. The 400 ms timer set afterward starts the
        // repeat.
        sendScroll(w, horizontal, codes[part], 0);
        if (!Win(h)) return;
        st.timer = SetTimer(HWND(), 0, 400, nullptr);
    }
    // Capture keeps mouse messages coming to this window while the mouse is off the bar.
    SetCapture(h);
    while (!st.done)
        if (!ModalStep(trackFilter, &st, HWND(), MSGF_SCROLLBAR)) break;
    if (st.timer) KillTimer(HWND(), st.timer);
    // The drag record is cleared before the closing messages, so later drawing uses the stored
    // position.
    thumbDrag = ThumbDrag{};
    if (!Win(h)) return;
    if (GetCapture() == h) ReleaseCapture();
    // The final dragged position goes out once as SB_THUMBPOSITION. Each send can destroy the
    // window, so it is looked up again before the next.
    if (part == 2) sendScroll(w, horizontal, SB_THUMBPOSITION, st.pos);
    if (Win(h)) sendScroll(w, horizontal, SB_ENDSCROLL, 0);
    if (Win(h)) InvalidateFrame(w);
}

}  // namespace wm

using namespace wm;

namespace {

// `*out` is set even on failure. Only SB_HORZ and SB_VERT name a bar.
ScrollBar* standardBar(HWND h, int bar, Window** out) {
    Window* w = Win(h);
    *out = w;
    if (!w) return nullptr;
    if (bar == SB_HORZ) return &w->hbar;
    if (bar == SB_VERT) return &w->vbar;
    return nullptr;
}

void setShown(Window& w, int bar, bool show) {
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    bool now = (w.style & bit) != 0;
    // With no change of visibility, only the frame is repainted. A change alters the style and
    // lets FrameChanged work from the old client rectangle.
    if (now == show) {
        InvalidateFrame(w);
        return;
    }
    RECT oldClient = ClientScreenRect(w);
    if (show)
        w.style |= bit;
    else
        w.style &= ~bit;
    FrameChanged(w, oldClient);
}

}  // namespace

int SetScrollPos(HWND h, int bar, int position, BOOL redraw) {
    Window* w;
    ScrollBar* b = standardBar(h, bar, &w);
    if (!b) return 0;
    int old = b->pos;
    // The position is clamped between min and max in either order, then stored in 16 bits.
    b->pos = int16_t(std::clamp(position, int(std::min(b->min, b->max)), int(std::max(b->min, b->max))));
    if (redraw && b->pos != old) InvalidateFrame(*w);
    return old;
}

int GetScrollPos(HWND h, int bar) {
    Window* w;
    ScrollBar* b = standardBar(h, bar, &w);
    return b ? b->pos : 0;
}

void SetScrollRange(HWND h, int bar, int minimum, int maximum, BOOL redraw) {
    if (bar == SB_BOTH) {
        SetScrollRange(h, SB_HORZ, minimum, maximum, redraw);
        SetScrollRange(h, SB_VERT, minimum, maximum, redraw);
        return;
    }
    Window* w;
    ScrollBar* b = standardBar(h, bar, &w);
    if (!b) return;
    // The range is stored in 16 bits, so values outside -32768..32767 wrap.
    b->min = int16_t(minimum);
    b->max = int16_t(maximum);
    b->pos = int16_t(std::clamp(int(b->pos), int(std::min(b->min, b->max)), int(std::max(b->min, b->max))));
    // A range of nothing hides the bar; the client area grows and the window hears of it (WM_SIZE).
    setShown(*w, bar, b->min != b->max);
    (void)redraw;
}

void GetScrollRange(HWND h, int bar, int* minimum, int* maximum) {
    Window* w;
    ScrollBar* b = standardBar(h, bar, &w);
    // Both outputs read 0 when there is no such bar.
    if (minimum) *minimum = b ? b->min : 0;
    if (maximum) *maximum = b ? b->max : 0;
}

void ShowScrollBar(HWND h, int bar, BOOL show) {
    Window* w = Win(h);
    if (!w) return;
    if (bar == SB_BOTH || bar == SB_HORZ) setShown(*w, SB_HORZ, show);
    // The window is looked up again so that one destroyed during the horizontal change is not
    // touched.
    if ((w = Win(h)) && (bar == SB_BOTH || bar == SB_VERT)) setShown(*w, SB_VERT, show);
}
