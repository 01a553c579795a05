// Painting: update regions, BeginPaint and EndPaint, window and client contexts, scrolling, the system
// colours, the frame of every window and the desktop behind them.
#include <algorithm>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "kernel.h"
#include "wm_internal.h"

namespace wm {

namespace {

struct SysColorEntry {
    COLORREF color;
};

// Indexed by the COLOR_ constants. All reads go through SysColor, which rejects any index outside
// 0..COLOR_ENDCOLORS, so every index it accepts falls inside this array.
COLORREF sysColors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(255, 255, 255),  // inactive border
    RGB(255, 251, 240),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // gray text
    RGB(0, 0, 0),        // button text
};

// The cache is a function-local static, so it is built on first use. It holds one brush per
// colour. Entries are only replaced when BrushFor finds them stale; nothing here deletes a brush.
std::map<COLORREF, HBRUSH>& brushCache() {
    static std::map<COLORREF, HBRUSH> cache;
    return cache;
}

// Marks the whole client area of `w` and of every descendant for erasing and repainting, and marks
// each frame for redrawing.
void invalidateTree(Window& w) {
    InvalidateRect(H(&w), nullptr, TRUE);
    InvalidateFrame(w);
    for (uint16_t c : w.children)
        if (Window* cw = Win(c)) invalidateTree(*cw);
}

std::vector<RECT> toVector(const Region& r) { return r.rects(); }

// Recomputes a registered context's origin and clip from the window's current geometry. Screen
// contexts keep the area they were created with. A context whose window is gone gets an empty
// area. The paint region is held in client coordinates and is shifted to the screen before
// intersecting. For example, with the client origin at (100,50), a paint rect (0,0,10,10) clips to
// (100,50,110,60).
void setArea(State::DcRecord& d) {
    Window* w = Win(d.window);
    if (d.kind == State::DcRecord::Screen) return;
    if (!w) {
        GdiSetWindowDCArea(d.dc, POINT{}, {});
        return;
    }
    if (d.kind == State::DcRecord::Whole) {
        RECT s = ScreenRect(*w);
        GdiSetWindowDCArea(d.dc, POINT{s.left, s.top}, toVector(VisibleRegion(*w, false)));
        return;
    }
    POINT o = ClientOrigin(*w);
    Region v = VisibleRegion(*w, true);
    if (d.kind == State::DcRecord::Paint) {
        Region p = d.paint;
        p.offset(o.x, o.y);
        v.intersect(p);
    }
    GdiSetWindowDCArea(d.dc, o, toVector(v));
}

// Every context made here goes into S().dcs, so RefreshDCs can re-clip it and ReleaseDC or
// ReleaseAllDCs can free it. A window context starts with an empty area and gets its real one from
// setArea. A failed creation returns a null handle and records nothing.
HDC registerDC(Window* w, State::DcRecord::Kind kind, const Region* paint) {
    State& s = S();
    State::DcRecord d;
    d.window = w ? w->handle : 0;
    d.kind = kind;
    if (paint) d.paint = *paint;
    if (!w) {
        RECT all = MakeRect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN));
        d.dc = GdiCreateWindowDC(HWND(), POINT{}, {all});
    } else {
        d.dc = GdiCreateWindowDC(H(w), POINT{}, {});
    }
    if (!d.dc) return HDC();
    setArea(d);
    s.dcs.push_back(d);
    return d.dc;
}

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    RECT rc = MakeRect(l, t, r, b);
    if (!Empty(rc)) FillRect(dc, &rc, BrushFor(c));
}

// Raised: a white top and left line, with a two-pixel shadow on the bottom and right. Pressed: the
// top and left lines take the shadow colour, and the bottom and right edges are left as plain
// face.
void bevel(HDC dc, const RECT& r, bool pressed) {
    // A raised button face in the manner of the frame boxes.
    fill(dc, r.left, r.top, r.right, r.bottom, SysColor(COLOR_BTNFACE));
    COLORREF hi = pressed ? SysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255);
    COLORREF lo = SysColor(COLOR_BTNSHADOW);
    fill(dc, r.left, r.top, r.right - 1, r.top + 1, hi);
    fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, hi);
    if (!pressed) {
        fill(dc, r.left, r.bottom - 1, r.right, r.bottom, lo);
        fill(dc, r.right - 1, r.top, r.right, r.bottom, lo);
        fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, lo);
        fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, lo);
    }
}

// A filled triangle pointing up (dir -1) or down (dir +1), centred at (cx, cy).
void triangle(HDC dc, int cx, int cy, int dir, int size, COLORREF c) {
    // Row i is 2i+1 pixels wide. With size 4, cy 10 and dir -1, the rows fall at y 8..11 with
    // widths 1, 3, 5, 7, so the apex is at the top. With dir +1 the rows run from y 12 up to 9, so
    // the apex is at the bottom.
    for (int i = 0; i < size; ++i) {
        int y = dir < 0 ? cy - size / 2 + i : cy + size / 2 - i;
        fill(dc, cx - i, y, cx + i + 1, y + 1, c);
    }
}

// A minimized top-level window is drawn as its class icon, or else a black-framed window-coloured
// 32×32 square, centred at the top. Its title is trimmed to the window width and drawn at y 33 on
// a strip that is highlighted only while the window is active.
void drawIconic(Window& w, HDC dc) {
    RECT r = w.rect;
    int W = r.right - r.left, Hh = r.bottom - r.top;
    fill(dc, 0, 0, W, Hh, SysColor(COLOR_BACKGROUND));
    HICON icon = w.cls ? w.cls->wc.hIcon : HICON();
    int ix = (W - 32) / 2;
    if (icon) {
        DrawIconAt(dc, ix, 0, icon);
    } else {
        fill(dc, ix, 0, ix + 32, 32, SysColor(COLOR_WINDOW));
        RECT b = MakeRect(ix, 0, ix + 32, 32);
        FrameRect(dc, &b, BrushFor(RGB(0, 0, 0)));
    }
    std::string t = FitText(dc, w.text, W);
    int tw = TextWidth(t, false, dc);
    bool active = S().active == w.handle;
    fill(dc, (W - tw) / 2 - 1, 33, (W + tw) / 2 + 1, 33 + FontHeight(dc),
         active ? SysColor(COLOR_ACTIVECAPTION) : SysColor(COLOR_BACKGROUND));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOut(dc, (W - tw) / 2, 33, t.c_str(), int(t.size()));
}

}  // namespace

// An index out of range yields black (0) rather than failing.
COLORREF SysColor(int index) {
    if (index < 0 || index > COLOR_ENDCOLORS) return 0;
    return sysColors[index];
}

HBRUSH BrushFor(COLORREF c) {
    auto& cache = brushCache();
    auto it = cache.find(c);
    if (it != cache.end()) {
        LOGBRUSH lb{};
        // A positive GetObject result means the handle still names a live brush. Otherwise the
        // entry is dropped and a fresh brush is created for the colour.
        if (GetObject(HGDIOBJ(it->second), sizeof lb, &lb) > 0) return it->second;
        cache.erase(it);  // the display was reset and took the brush with it
    }
    HBRUSH b = CreateSolidBrush(c);
    cache[c] = b;
    return b;
}

HBRUSH SysBrush(int index) { return BrushFor(SysColor(index)); }

namespace {

// The text as drawn: without the "&" marks, and the index of the underlined character (-1: none).
std::string stripMnemonics(const std::string& text, bool mnemonics, int* underline) {
    std::string plain;
    if (underline) *underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&&" becomes a single "&". A lone "&" is dropped and marks the next character. Only the
        // first mark counts, and a trailing "&" marks nothing. For example, "E&xit" gives "Exit"
        // with underline 1, and "A&&B" gives "A&B" with -1.
        if (mnemonics && text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                ++i;
            } else {
                if (underline && *underline < 0 && i + 1 < text.size()) *underline = int(plain.size());
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

// GetTextExtent packs the width in the low word and the height in the high word; FontHeight reads
// the high word.
int extentOf(HDC dc, const std::string& s) { return LOWORD(GetTextExtent(dc, s.data(), int(s.size()))); }

}  // namespace

// With no context given, the width is measured in a screen context that is borrowed and released
// here.
int TextWidth(const std::string& text, bool mnemonics, HDC dc) {
    std::string plain = stripMnemonics(text, mnemonics, nullptr);
    if (dc) return extentOf(dc, plain);
    HDC screen = GetDC(HWND());
    int w = extentOf(screen, plain);
    ReleaseDC(HWND(), screen);
    return w;
}

void DrawMenuText(HDC dc, int x, int y, const std::string& text, COLORREF color, bool mnemonics) {
    int underline = -1;
    std::string plain = stripMnemonics(text, mnemonics, &underline);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TextOut(dc, x, y, plain.c_str(), int(plain.size()));
    if (underline >= 0) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // The underline spans the marked character, measured as the difference between two prefix
        // widths. For "Exit" with underline 1, it runs from the width of "E" to the width of "Ex",
        // one pixel below the ascent.
        int from = x + extentOf(dc, plain.substr(0, size_t(underline)));
        int to = x + extentOf(dc, plain.substr(0, size_t(underline) + 1));
        fill(dc, from, y + tm.tmAscent + 1, to, y + tm.tmAscent + 2, color);
    }
}

// Measuring the empty string still reports the line height in the high word.
int FontHeight(HDC dc) { return HIWORD(GetTextExtent(dc, "", 0)); }

// The longest start of `text` that fits in `width` pixels in the context's font.
std::string FitText(HDC dc, const std::string& text, int width) {
    // Drops one character per step and re-measures each shorter prefix. The result is empty when
    // not even the first character fits.
    size_t n = text.size();
    while (n > 0 && extentOf(dc, text.substr(0, n)) > width) --n;
    return text.substr(0, n);
}

// The window argument is ignored; every registered context is re-clipped.
void MoveDCs(Window&) { RefreshDCs(); }

// Call after any change in window geometry or stacking. Otherwise registered contexts keep
// clipping to stale areas.
void RefreshDCs() {
    for (State::DcRecord& d : S().dcs) setArea(d);
}

// Releases every context registered for the handle. erase() returns the next element, so the loop
// neither skips nor revisits an entry.
void ReleaseAllDCs(uint16_t window) {
    auto& v = S().dcs;
    for (auto it = v.begin(); it != v.end();) {
        if (it->window == window) {
            GdiReleaseDC(it->dc);
            it = v.erase(it);
        } else {
            ++it;
        }
    }
}

HDC MakeWindowDC(Window& w, bool whole) { return registerDC(&w, whole ? State::DcRecord::Whole : State::DcRecord::Client, nullptr); }

// The nonclient parts are painted through a temporary context clipped to the visible window minus
// its client rect, so client pixels are never touched. A minimized top-level window has no client
// hole and is drawn whole as its icon.
void DrawFrame(Window& w) {
    if (!Visible(w)) return;
    RECT sr = ScreenRect(w);
    Region area = VisibleRegion(w, false);
    bool iconic = (w.style & WS_MINIMIZE) && !(w.style & WS_CHILD);
    if (!iconic) area.subtract(ClientScreenRect(w));
    if (area.empty()) return;
    HDC dc = GdiCreateWindowDC(H(&w), POINT{sr.left, sr.top}, area.rects());
    if (!dc) return;
    if (iconic) {
        drawIconic(w, dc);
        GdiReleaseDC(dc);
        return;
    }
    FrameLayout L = Layout(w);
    int W = sr.right - sr.left, Hh = sr.bottom - sr.top;
    // A child frame is drawn active when its top-level ancestor is the active window.
    bool active = S().active == w.handle || (S().active && Win(S().active) && TopLevelOf(&w) == Win(S().active));
    COLORREF black = RGB(0, 0, 0);
    int b = L.border;
    // A one-pixel border is a single frame-coloured line. A wider border is a coloured band with
    // black outlines at its outer and inner edges. For example, with b 4 the inner outline runs
    // from (3,3) to (W-3,Hh-3).
    if (b == 1) {
        RECT r = MakeRect(0, 0, W, Hh);
        FrameRect(dc, &r, BrushFor(SysColor(COLOR_WINDOWFRAME)));
    } else if (b > 1) {
        bool thick = (w.style & WS_THICKFRAME) != 0;
        // A thick frame uses the active or inactive border colour. Any other wide border shows the
        // active caption colour while active.
        COLORREF band = thick ? SysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                              : SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVEBORDER);
        fill(dc, 0, 0, W, b, band);
        fill(dc, 0, Hh - b, W, Hh, band);
        fill(dc, 0, 0, b, Hh, band);
        fill(dc, W - b, 0, W, Hh, band);
        RECT outer = MakeRect(0, 0, W, Hh);
        FrameRect(dc, &outer, BrushFor(black));
        RECT inner = MakeRect(b - 1, b - 1, W - b + 1, Hh - b + 1);
        FrameRect(dc, &inner, BrushFor(black));
        if (thick && !(w.style & WS_MAXIMIZE)) {
            // Notches across the border mark where the corners of the sizing frame begin.
            int c = Metric(SM_CYCAPTION) + b - 1;
            fill(dc, c, 0, c + 1, b, black);
            fill(dc, W - c - 1, 0, W - c, b, black);
            fill(dc, c, Hh - b, c + 1, Hh, black);
            fill(dc, W - c - 1, Hh - b, W - c, Hh, black);
            fill(dc, 0, c, b, c + 1, black);
            fill(dc, 0, Hh - c - 1, b, Hh - c, black);
            fill(dc, W - b, c, W, c + 1, black);
            fill(dc, W - b, Hh - c - 1, W, Hh - c, black);
        }
    }
    if (L.caption) {
        const RECT& cb = L.captionBar;
        fill(dc, cb.left, cb.top, cb.right, cb.bottom, SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        fill(dc, cb.left, cb.bottom, cb.right, cb.bottom + 1, black);
        int left = cb.left, right = cb.right;
        if (!Empty(L.sysBox)) {
            const RECT& s = L.sysBox;
            fill(dc, s.left, s.top, s.right, s.bottom, SysColor(COLOR_BTNFACE));
            fill(dc, s.right - 1, s.top, s.right, s.bottom, black);
            // The bar starts 3 pixels in and 7 down, is 7 pixels narrower than the box, and is 3
            // pixels tall. Its shadow is drawn first, offset by one pixel, so the white bar covers
            // all but the shadow's right and lower edge.
            int bx = s.left + 3, by = s.top + 7, bw = (s.right - s.left) - 7;
            fill(dc, bx + 1, by + 1, bx + bw + 1, by + 4, SysColor(COLOR_BTNSHADOW));
            fill(dc, bx, by, bx + bw, by + 3, RGB(255, 255, 255));
            RECT bar = MakeRect(bx, by, bx + bw, by + 3);
            FrameRect(dc, &bar, BrushFor(black));
            if (MenuTrackingSysBox(w)) {
                RECT inv = MakeRect(s.left, s.top, s.right - 1, s.bottom);
                InvertRect(dc, &inv);
            }
            left = s.right;
        }
        // Each button gets a black line on its left edge. The lambda also pulls `right` in to just
        // left of the button. Because the maximize box is handled before the minimize box, the
        // title ends left of whichever lies further left.
        auto box = [&](const RECT& r, int kind) {
            // kind: 0 minimize, 1 maximize, 2 restore
            if (Empty(r)) return;
            fill(dc, r.left - 1, r.top, r.left, r.bottom, black);
            bevel(dc, r, false);
            int cx = (r.left + r.right) / 2 - 1, cy = (r.top + r.bottom) / 2;
            if (kind == 0) triangle(dc, cx, cy, +1, 4, black);
            if (kind == 1) triangle(dc, cx, cy, -1, 4, black);
            if (kind == 2) {
                triangle(dc, cx, cy - 4, -1, 4, black);
                triangle(dc, cx, cy + 4, +1, 4, black);
            }
            right = std::min<int>(right, r.left - 1);
        };
        box(L.maxBox, (w.style & WS_MAXIMIZE) ? 2 : 1);
        box(L.minBox, 0);
        // The title is trimmed to fit between the system box and the buttons, then centred there;
        // the max(0, …) pins it to the left edge if it still overflows.
        std::string t = FitText(dc, w.text, right - left);
        int tw = TextWidth(t, false, dc);
        int tx = left + std::max(0, ((right - left) - tw) / 2);
        int ty = cb.top + ((cb.bottom - cb.top) - FontHeight(dc)) / 2;
        SetBkMode(dc, TRANSPARENT);
        // Inactive captions always draw their title in black.
        SetTextColor(dc, active ? SysColor(COLOR_CAPTIONTEXT) : RGB(0, 0, 0));
        if (!t.empty()) TextOut(dc, tx, ty, t.c_str(), int(t.size()));
    }
    if (L.menu) {
        DrawMenuBar(dc, w, L.menuBar, L.menuRows);
        fill(dc, L.menuBar.left, L.menuBar.bottom, L.menuBar.right, L.menuBar.bottom + 1, black);
    }
    if (L.vbar) DrawScrollBar(dc, w, false, L.vbarRect);
    if (L.hbar) DrawScrollBar(dc, w, true, L.hbarRect);
    if (!Empty(L.sizeBox)) fill(dc, L.sizeBox.left, L.sizeBox.top, L.sizeBox.right, L.sizeBox.bottom, SysColor(COLOR_BTNFACE));
    GdiReleaseDC(dc);
}

// Only the screen parts not covered by a visible top-level window are cleared. The fill covers the
// whole screen, but the context's clip limits it to that area.
void PaintDesktop(const Region& screenArea) {
    Region area = screenArea;
    for (Window* w : TopLevelWindows())
        if (Visible(*w)) area.subtract(ScreenRect(*w));
    if (area.empty()) return;
    HDC dc = GdiCreateWindowDC(HWND(), POINT{}, area.rects());
    if (!dc) return;
    RECT all = MakeRect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN));
    FillRect(dc, &all, SysBrush(COLOR_BACKGROUND));
    GdiReleaseDC(dc);
}

// The desktop is flushed first, then the frames. The window tree is walked breadth-first, with the
// vector used as a queue. Indexing is used because push_back may reallocate. Each flag is cleared
// before drawing, so one flush draws each marked frame once.
void FlushFrames() {
    State& s = S();
    if (s.desktopDirty) {
        s.desktopDirty = false;
        PaintDesktop(Region(MakeRect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN))));
    }
    if (!s.anyNcDirty) return;
    s.anyNcDirty = false;
    std::vector<Window*> stack;
    for (uint16_t h : s.topLevel)
        if (Window* w = Win(h)) stack.push_back(w);
    for (size_t i = 0; i < stack.size(); ++i) {
        Window* w = stack[i];
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) stack.push_back(cw);
        if (w->ncDirty) {
            w->ncDirty = false;
            DrawFrame(*w);
        }
    }
}

}  // namespace wm

using namespace wm;

// ---- Update regions -------------------------------------------------------------------------------------

void InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    // A null handle invalidates every top-level tree and the desktop.
    if (!h) {
        for (Window* w : TopLevelWindows()) invalidateTree(*w);
        S().desktopDirty = true;
        Wake();
        return;
    }
    Window* w = Win(h);
    // The desktop has no update region; invalidating it only marks it for FlushFrames.
    if (!w || w->handle == S().desktop) {
        if (w) S().desktopDirty = true, Wake();
        return;
    }
    if ((w->style & WS_MINIMIZE) && !(w->style & WS_CHILD)) {
        // A minimized window shows its icon, which the system draws.
        InvalidateFrame(*w);
        return;
    }
    // Update regions are kept in client coordinates. For example, with a 200×100 client, rect
    // (150,80,300,120) clips to (150,80,200,100), and a rect outside the client adds nothing.
    FrameLayout L = Layout(*w);
    RECT client = MakeRect(0, 0, L.client.right - L.client.left, L.client.bottom - L.client.top);
    RECT r = rect ? Intersect(*rect, client) : client;
    if (Empty(r)) return;
    w->update.add(r);
    // The erase flag only accumulates. A later call with erase FALSE never clears it; only
    // validating or BeginPaint does.
    if (erase) w->erase = true;
    S().anyUpdate = true;
    Wake();
}

void ValidateRect(HWND h, const RECT* rect) {
    Window* w = Win(h);
    if (!w) return;
    // A null rect validates everything. Otherwise the erase flag is dropped only once no update
    // area remains.
    if (!rect) {
        w->update.clear();
        w->erase = false;
        return;
    }
    w->update.subtract(*rect);
    if (w->update.empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND h, RECT* rect, BOOL erase) {
    Window* w = Win(h);
    if (!w) return FALSE;
    RECT b = w->update.bounds();
    if (rect) *rect = b;
    // A nonzero reply to WM_ERASEBKGND means the background was erased and clears the flag. A zero
    // reply leaves the flag set, so BeginPaint reports fErase.
    if (erase && w->erase && !w->update.empty()) {
        HDC dc = GetDC(h);
        w->erase = SendMessage(h, WM_ERASEBKGND, dc.value, 0) ? false : true;
        ReleaseDC(h, dc);
    }
    return Empty(b) ? FALSE : TRUE;
}

void UpdateWindow(HWND h) {
    Window* w = Win(h);
    if (!w) return;
    // Pending frames and desktop are drawn before the client's WM_PAINT, so client painting is not
    // later overdrawn by a stale frame.
    if (S().anyNcDirty || S().desktopDirty) FlushFrames();
    if (Visible(*w) && (!w->update.empty() || w->erase)) SendMessage(h, WM_PAINT, 0, 0);
    // The window is looked up again because the WM_PAINT handler may destroy it. The child list is
    // copied for the same reason before recursing.
    if (!(w = Win(h))) return;
    for (uint16_t c : std::vector<uint16_t>(w->children)) UpdateWindow(HWND(c));
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
    Window* w = Win(h);
    if (!w) return HDC();
    State& s = S();
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    // The update region is taken and cleared before WM_ERASEBKGND is sent. Invalidations during
    // painting therefore start a new region, and the context stays clipped to the area taken here.
    Region region = w->update;
    bool erase = w->erase;
    w->update.clear();
    w->erase = false;
    HDC dc = registerDC(w, State::DcRecord::Paint, &region);
    PAINTSTRUCT p;
    p.hdc = dc;
    p.rcPaint = region.bounds();
    p.fErase = FALSE;
    // fErase is TRUE only when an erase was pending and the WM_ERASEBKGND handler returned zero.
    if (erase && dc) p.fErase = SendMessage(h, WM_ERASEBKGND, dc.value, 0) ? FALSE : TRUE;
    if (ps) *ps = p;
    return dc;
}

// The paint context stays registered until this releases it; a null `ps` leaves it registered.
void EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (ps) ReleaseDC(h, ps->hdc);
}

HDC GetDC(HWND h) {
    // A null handle gives a context over the whole screen whose area setArea never changes.
    if (!h) return registerDC(nullptr, State::DcRecord::Screen, nullptr);
    Window* w = Win(h);
    if (!w) return HDC();
    if (S().anyNcDirty || S().desktopDirty) FlushFrames();
    return registerDC(w, State::DcRecord::Client, nullptr);
}

HDC GetWindowDC(HWND h) {
    if (!h) return registerDC(nullptr, State::DcRecord::Screen, nullptr);
    Window* w = Win(h);
    if (!w) return HDC();
    if (S().anyNcDirty || S().desktopDirty) FlushFrames();
    return registerDC(w, State::DcRecord::Whole, nullptr);
}

// The window argument is ignored. The result is 1 when the context was found and released, and 0
// for an unknown one.
int ReleaseDC(HWND, HDC dc) {
    auto& v = S().dcs;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->dc == dc) {
            GdiReleaseDC(dc);
            v.erase(it);
            return 1;
        }
    return 0;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

void ScrollWindow(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Window* w = Win(h);
    if (!w || (dx == 0 && dy == 0)) return;
    RECT client;
    GetClientRect(h, &client);
    RECT src = scroll ? Intersect(*scroll, client) : client;
    RECT lim = clip ? Intersect(*clip, client) : client;
    POINT o = ClientOrigin(*w);
    Region visible = VisibleRegion(*w, true);
    // The visible region is moved from screen coordinates into client coordinates so it can be
    // compared with the client-relative rects.
    visible.offset(-o.x, -o.y);
    // Pixels that can move: visible, inside the source, not waiting to be painted anyway.
    Region movable = visible;
    movable.intersect(src);
    movable.subtract(w->update);
    Region dest = movable;
    dest.offset(dx, dy);
    dest.intersect(lim);
    dest.intersect(visible);
    if (!dest.empty()) {
        HDC dc = GetDC(h);
        std::vector<std::pair<RECT, std::pair<HDC, HBITMAP>>> saved;
        // Every destination rect is first copied from its source into its own bitmap, and only
        // then written back. When source and destination overlap, no rect reads pixels that an
        // earlier rect has already moved. For example, with dy 10 in a 100×100 client, dest
        // (0,10,100,100) reads from (0,0,100,90).
        for (const RECT& r : dest.rects()) {
            int rw = r.right - r.left, rh = r.bottom - r.top;
            HDC mem = CreateCompatibleDC(dc);
            HBITMAP bmp = CreateCompatibleBitmap(dc, rw, rh);
            HBITMAP old = SelectObject(mem, bmp);
            (void)old;
            BitBlt(mem, 0, 0, rw, rh, dc, r.left - dx, r.top - dy, SRCCOPY);
            saved.push_back({r, {mem, bmp}});
        }
        for (auto& [r, pair] : saved) {
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pair.first, 0, 0, SRCCOPY);
            DeleteDC(pair.first);
            DeleteObject(HGDIOBJ(pair.second));
        }
        ReleaseDC(h, dc);
    }
    // Pending updates inside the source move along; what the move uncovered needs painting.
    Region moved = w->update;
    moved.intersect(src);
    // For example, with dy 10, a pending update (0,0,20,20) inside the source becomes
    // (0,10,20,30). Parts of it shifted past the clip rect are dropped.
    w->update.subtract(src);
    moved.offset(dx, dy);
    moved.intersect(lim);
    w->update.add(moved);
    // Whatever the source and clip cover but no moved pixel landed on is invalidated with erase.
    // With dy 10 in a 100×100 client, that is (0,0,100,10).
    Region exposed(Intersect(src, lim));
    exposed.subtract(dest);
    for (const RECT& r : exposed.rects()) InvalidateRect(h, &r, TRUE);
    // Children move only when the whole client scrolls. Each one's old screen area is exposed and
    // its tree repainted. The closing RefreshDCs re-clips contexts to the new positions.
    if (!scroll) {
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) {
                RECT old = ScreenRect(*cw);
                cw->rect = Offset(cw->rect, dx, dy);
                ExposeScreenArea(old, cw);
                invalidateTree(*cw);
            }
    }
    RefreshDCs();
}

DWORD GetSysColor(int index) { return SysColor(index); }

// ---- Text ------------------------------------------------------------------------------------------------

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    if (!text || !rect) return 0;
    std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
    bool prefix = !(format & DT_NOPREFIX);
    if (format & DT_EXPANDTABS) {
        std::string e;
        for (char c : s) {
            // Tabs pad to the next multiple of 8 characters in the expanded text, so "ab\tc"
            // becomes "ab", six spaces, then "c".
            if (c == '\t')
                do e += ' '; while (e.size() % 8);
            else
                e += c;
        }
        s = e;
    }
    // Break into lines: at newlines, and at spaces where a line would be too wide.
    std::vector<std::string> lines;
    int width = rect->right - rect->left;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : s)
            if (c != '\n' && c != '\r') one += c;
        lines.push_back(one);
    } else {
        size_t start = 0;
        // Using `<=` lets a trailing newline produce an empty last line.
        while (start <= s.size()) {
            size_t nl = s.find('\n', start);
            std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            if (format & DT_WORDBREAK) {
                // The line is cut at the last space at or before the longest prefix that fits.
                // With no such space, it is cut at that prefix, which is at least one character.
                // Leading spaces of the rest are dropped. The loop stops once the remainder fits
                // or is down to one character.
                while (TextWidth(para, prefix, dc) > width && para.size() > 1) {
                    size_t cut = para.size();
                    while (cut > 0 && TextWidth(para.substr(0, cut), prefix, dc) > width) --cut;
                    size_t sp = para.rfind(' ', cut);
                    size_t take = (sp != std::string::npos && sp > 0) ? sp : std::max<size_t>(cut, 1);
                    lines.push_back(para.substr(0, take));
                    para = para.substr(take);
                    while (!para.empty() && para[0] == ' ') para.erase(0, 1);
                }
            }
            lines.push_back(para);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    int lineH = FontHeight(dc);
    int total = int(lines.size()) * lineH;
    // DT_CALCRECT only sizes the rect to the widest line and the total height, then returns
    // without drawing.
    if (format & DT_CALCRECT) {
        int maxW = 0;
        for (auto& l : lines) maxW = std::max(maxW, TextWidth(l, prefix, dc));
        rect->right = int16_t(rect->left + maxW);
        rect->bottom = int16_t(rect->top + total);
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + ((rect->bottom - rect->top) - lineH) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineH;
    }
    COLORREF color = GetTextColor(dc);
    int mode = GetBkMode(dc);
    for (auto& l : lines) {
        int lw = TextWidth(l, prefix, dc);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - lw) / 2;
        else if (format & DT_RIGHT) x = rect->right - lw;
        // In OPAQUE mode each line's box is filled here. DrawMenuText then switches to
        // TRANSPARENT, so the caller's mode is restored after the loop.
        if (mode == OPAQUE) {
            RECT bg = MakeRect(x, y, x + lw, y + lineH);
            FillRect(dc, &bg, BrushFor(GetBkColor(dc)));
        }
        DrawMenuText(dc, x, y, l, color, prefix);
        y += lineH;
    }
    SetBkMode(dc, mode);
    return total;
}
