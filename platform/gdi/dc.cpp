// Device contexts: creation, coordinates, clipping, attributes, selection of objects, device capabilities.
#include <algorithm>
#include <cstring>

#include "gdi_core.h"

namespace gdi {

bool Surface::allocate(int w, int h, int b) {
    // Non-positive sizes are rejected before any field changes.
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    bits = b;
    try {
        // 24-bit surfaces take 4 bytes per pixel and others 1 byte, all starting at zero. For
        // example, 640x480 at 24 bits takes 1,228,800 bytes.
        data.assign(size_t(w) * size_t(h) * size_t(b == 24 ? 4 : 1), 0);
    } catch (const std::bad_alloc&) {
        // If allocation fails, the surface is left empty with a zero size, though bits keeps the
        // new value.
        data.clear();
        width = height = 0;
        return false;
    }
    return true;
}

Surface* DcSurface(DcObj& dc) {
    // Screen and window contexts share the single display surface and differ only in origin and
    // visible rectangles.
    switch (dc.type) {
        case DcObj::Type::Screen:
        case DcObj::Type::Window: return &Dsp().screen;
        case DcObj::Type::Printer:
        case DcObj::Type::Info: return PrinterSurface(dc);
        case DcObj::Type::Memory: {
            BitmapObj* b = FindBitmap(HBITMAP(dc.st.bitmap));
            // A memory context whose selected bitmap is not found falls back to the stock bitmap's
            // surface.
            if (!b) b = FindBitmap(HBITMAP(Dsp().stockBitmap));
            return &b->surface;
        }
    }
    return nullptr;
}

// Builds the drawable area in surface coordinates. Screen and window contexts start from their
// visible rectangles cropped to the surface; other contexts start from the whole surface. An
// explicit clip, stored without the origin, is shifted by the origin and intersected with every
// base piece. An empty result means nothing can be drawn.
std::vector<IRect> DcClip(DcObj& dc) {
    Surface* s = DcSurface(dc);
    std::vector<IRect> base;
    IRect whole{0, 0, s ? s->width : 0, s ? s->height : 0};
    if (dc.type == DcObj::Type::Screen || dc.type == DcObj::Type::Window) {
        for (const IRect& r : dc.visible) {
            IRect c = Intersect(r, whole);
            if (!c.empty()) base.push_back(c);
        }
    } else if (!whole.empty()) {
        base.push_back(whole);
    }
    if (!dc.st.hasClip) return base;
    std::vector<IRect> out;
    for (const IRect& b : base) {
        for (const IRect& c : dc.st.clip) {
            IRect moved{c.left + dc.origin.x, c.top + dc.origin.y, c.right + dc.origin.x, c.bottom + dc.origin.y};
            IRect i = Intersect(b, moved);
            if (!i.empty()) out.push_back(i);
        }
    }
    return out;
}

// Anisotropic mapping computes (x - winOrg) * vpExt / winExt + vpOrg in 32 bits, then narrows to
// 16 bits. For example, winExt 100, vpExt 200 and vpOrg 10 turn x = 30 into 70. A zero window
// extent falls back to translation only.
POINT ToDevice(const DcObj& dc, int x, int y) {
    const DcState& s = dc.st;
    int32_t dx, dy;
    if (s.mapMode == MM_ANISOTROPIC && s.winExt.x && s.winExt.y) {
        dx = int32_t(x - s.winOrg.x) * s.vpExt.x / s.winExt.x + s.vpOrg.x;
        dy = int32_t(y - s.winOrg.y) * s.vpExt.y / s.winExt.y + s.vpOrg.y;
    } else {
        dx = x - s.winOrg.x + s.vpOrg.x;
        dy = y - s.winOrg.y + s.vpOrg.y;
    }
    return POINT{int16_t(dx), int16_t(dy)};
}

// This is the inverse of ToDevice. It guards the viewport extents, since they become the divisors
// here.
static POINT toLogical(const DcObj& dc, int x, int y) {
    const DcState& s = dc.st;
    int32_t lx, ly;
    if (s.mapMode == MM_ANISOTROPIC && s.vpExt.x && s.vpExt.y) {
        lx = int32_t(x - s.vpOrg.x) * s.winExt.x / s.vpExt.x + s.winOrg.x;
        ly = int32_t(y - s.vpOrg.y) * s.winExt.y / s.vpExt.y + s.winOrg.y;
    } else {
        lx = x - s.vpOrg.x + s.winOrg.x;
        ly = y - s.vpOrg.y + s.winOrg.y;
    }
    return POINT{int16_t(lx), int16_t(ly)};
}

// Converts both corners and orders them, so flipped extents or negative sizes still give left <=
// right and top <= bottom.
IRect ToDeviceRect(const DcObj& dc, int x, int y, int w, int h) {
    POINT a = ToDevice(dc, x, y);
    POINT b = ToDevice(dc, x + w, y + h);
    return IRect{std::min<int>(a.x, b.x), std::min<int>(a.y, b.y), std::max<int>(a.x, b.x), std::max<int>(a.y, b.y)};
}

void NoteDraw(DcObj& dc) {
    if (dc.type == DcObj::Type::Screen || dc.type == DcObj::Type::Window) {
        // Only drawing on screen-backed contexts touches the screen and sets the drawn flag.
        TouchScreen();
        Dsp().drawnSinceBefore = true;
    }
}

// Drops the selection counts held by the context's current objects, and frees its bitmap for
// selection into another context.
static void release(DcObj& dc) {
    if (BitmapObj* b = FindBitmap(HBITMAP(dc.st.bitmap))) {
        --b->selections;
        b->selectedInto = 0;
    }
    for (uint16_t h : {dc.st.palette, dc.st.brush, dc.st.pen, dc.st.font}) {
        // Each handle is tried under all four kinds.
        for (Kind k : {Kind::Palette, Kind::Brush, Kind::Pen, Kind::Font})
            if (Object* o = Find(h, k)) --o->selections;
    }
}

// New contexts start with the stock white brush, black pen and system font. A screen context sees
// the whole screen, while window contexts get their area from GdiSetWindowDCArea.
uint16_t NewDc(DcObj::Type type) {
    Display& d = Dsp();
    auto dc = std::make_unique<DcObj>();
    dc->kind = Kind::Dc;
    dc->type = type;
    dc->st.brush = d.stock[WHITE_BRUSH];
    dc->st.pen = d.stock[BLACK_PEN];
    dc->st.font = d.stock[SYSTEM_FONT];
    if (type == DcObj::Type::Screen) dc->visible.push_back(IRect{0, 0, d.screen.width, d.screen.height});
    return AddObject(std::move(dc));
}

// Classifies by the number of pieces, so two touching rectangles still count as COMPLEXREGION.
static int clipKind(DcObj& dc) {
    std::vector<IRect> c = DcClip(dc);
    if (c.empty()) return NULLREGION;
    return c.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace gdi

using namespace gdi;

// ---- Window contexts, for USER -----------------------------------------------------------------------------
HDC GdiCreateWindowDC(HWND window, POINT origin, const std::vector<RECT>& visible) {
    // The area is set before the window is recorded, since GdiSetWindowDCArea accepts Window
    // contexts.
    HDC h(NewDc(DcObj::Type::Window));
    GdiSetWindowDCArea(h, origin, visible);
    if (DcObj* d = FindDc(h)) d->window = window;
    return h;
}

void GdiSetWindowDCArea(HDC dc, POINT origin, const std::vector<RECT>& visible) {
    DcObj* d = FindDc(dc);
    // Only screen and window contexts carry an origin and visible rectangles; calls for other
    // contexts are ignored.
    if (!d || (d->type != DcObj::Type::Window && d->type != DcObj::Type::Screen)) return;
    d->origin = origin;
    d->visible.clear();
    for (const RECT& r : visible) {
        // Empty rectangles are dropped so DcClip never sees them.
        IRect i{r.left, r.top, r.right, r.bottom};
        if (!i.empty()) d->visible.push_back(i);
    }
}

HWND GdiDCWindow(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->window : HWND();
}

BOOL GdiReleaseDC(HDC dc) { return DeleteDC(dc); }

// ---- Contexts --------------------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC dc) {
    Dsp();
    // A null dc is allowed, but a non-null handle that is not a context fails.
    if (dc && !FindDc(dc)) return HDC();
    HDC h(NewDc(DcObj::Type::Memory));
    DcObj* m = FindDc(h);
    if (!m) return HDC();
    m->st.bitmap = Dsp().stockBitmap;
    // A context made from a printer context keeps its printer link, so GetDeviceCaps answers with
    // printer capabilities.
    if (DcObj* src = FindDc(dc); src && src->printer) m->printer = src->printer;
    return h;
}

BOOL DeleteDC(HDC dc) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    // Selections are released before the object is removed from the table.
    release(*d);
    ClosePrinter(*d);
    RemoveObject(dc.value);
    return TRUE;
}

int SaveDC(HDC dc) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    // Returns the new depth, which is the level RestoreDC takes.
    d->saved.push_back(d->st);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    DcObj* d = FindDc(dc);
    if (!d || d->saved.empty()) return FALSE;
    // Negative levels count back from the newest. With three saved states, -1 gives 3 and -3 gives
    // 1.
    int level = saved < 0 ? int(d->saved.size()) + saved + 1 : saved;
    if (level < 1 || level > int(d->saved.size())) return FALSE;
    DcState st = d->saved[size_t(level - 1)];
    // The chosen state and every state above it are discarded.
    d->saved.resize(size_t(level - 1));
    // Re-select through the normal paths so that selection counts stay right.
    if (st.bitmap != d->st.bitmap && d->type == DcObj::Type::Memory) SelectObject(dc, HBITMAP(st.bitmap));
    SelectObject(dc, HBRUSH(st.brush));
    SelectObject(dc, HPEN(st.pen));
    SelectObject(dc, HFONT(st.font));
    if (st.palette) SelectPalette(dc, HPALETTE(st.palette), st.paletteBackground);
    // Keeps the handles as SelectObject left them while copying the rest of the saved state. The
    // handles then match the counts even where a select failed.
    uint16_t bitmap = d->st.bitmap, brush = d->st.brush, pen = d->st.pen, font = d->st.font, pal = d->st.palette;
    d->st = st;
    d->st.bitmap = bitmap;
    d->st.brush = brush;
    d->st.pen = pen;
    d->st.font = font;
    d->st.palette = pal;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    // Contexts with a printer link get printer capabilities; all others describe the display.
    if (d->printer) return PrinterCaps(*d, index);
    Display& disp = Dsp();
    bool pal = disp.palettized;
    switch (index) {
        case DRIVERVERSION: return 0x300;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // Millimetres at 96 dots per inch: width * 25.4 / 96. For example, 640 gives 169.
        case HORZSIZE: return disp.screen.width * 254 / 960;
        case VERTSIZE: return disp.screen.height * 254 / 960;
        case HORZRES: return disp.screen.width;
        case VERTRES: return disp.screen.height;
        // A palettized display reports 8 bits in 1 plane; otherwise it reports 1 bit in 4 planes,
        // giving 16 colours.
        case BITSPIXEL: return pal ? 8 : 1;
        case PLANES: return pal ? 1 : 4;
        case NUMBRUSHES: return -1;
        case NUMPENS: return pal ? 20 : 16;
        case NUMFONTS: return 1;
        case NUMCOLORS: return pal ? 20 : 16;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (pal ? RC_PALETTE : 0);
        case ASPECTX:
        case ASPECTY: return 10;
        case ASPECTXY: return 14;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case SIZEPALETTE: return pal ? 256 : 0;
        // The reserved palette entries depend on whether the system palette use is SYSPAL_STATIC.
        case NUMRESERVED: return pal ? (disp.use == SYSPAL_STATIC ? 20 : 2) : 0;
        case COLORRES: return pal ? 18 : 0;
        default: return 0;
    }
}

// ---- Coordinates -----------------------------------------------------------------------------------------
int SetMapMode(HDC dc, int mode) {
    DcObj* d = FindDc(dc);
    // Only MM_TEXT and MM_ANISOTROPIC are accepted; any other mode returns 0 and leaves the mode
    // unchanged.
    if (!d || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
    int old = d->st.mapMode;
    d->st.mapMode = mode;
    return old;
}

int GetMapMode(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.mapMode : 0;
}

// Shared setter for the four origin and extent pairs, addressed through a member pointer. It
// returns the old pair packed with x in the low word.
static DWORD setPair(HDC dc, POINT DcState::*field, int x, int y, bool isExtent) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    POINT& p = d->st.*field;
    DWORD old = MAKELONG(WORD(p.x), WORD(p.y));
    // Extents only count in MM_ANISOTROPIC, and never 0.
    if (isExtent && (d->st.mapMode != MM_ANISOTROPIC || x == 0 || y == 0)) return old;
    p = POINT{int16_t(x), int16_t(y)};
    return old;
}

static DWORD getPair(HDC dc, POINT DcState::*field) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    POINT p = d->st.*field;
    return MAKELONG(WORD(p.x), WORD(p.y));
}

DWORD SetWindowOrg(HDC dc, int x, int y) { return setPair(dc, &DcState::winOrg, x, y, false); }
DWORD GetWindowOrg(HDC dc) { return getPair(dc, &DcState::winOrg); }
DWORD SetWindowExt(HDC dc, int x, int y) { return setPair(dc, &DcState::winExt, x, y, true); }
DWORD GetWindowExt(HDC dc) { return getPair(dc, &DcState::winExt); }
DWORD SetViewportOrg(HDC dc, int x, int y) { return setPair(dc, &DcState::vpOrg, x, y, false); }
DWORD GetViewportOrg(HDC dc) { return getPair(dc, &DcState::vpOrg); }
DWORD SetViewportExt(HDC dc, int x, int y) { return setPair(dc, &DcState::vpExt, x, y, true); }
DWORD GetViewportExt(HDC dc) { return getPair(dc, &DcState::vpExt); }

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    DcObj* d = FindDc(dc);
    if (!d || !points) return FALSE;
    // Points are converted in place; a count of 0 or less converts nothing.
    for (int i = 0; i < count; ++i) points[i] = ToDevice(*d, points[i].x, points[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    DcObj* d = FindDc(dc);
    if (!d || !points) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = toLogical(*d, points[i].x, points[i].y);
    return TRUE;
}

// ---- Clipping --------------------------------------------------------------------------------------------
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcObj* d = FindDc(dc);
    if (!d) return ERROR;
    // The rectangle is stored in device coordinates without the origin; DcClip adds the origin
    // when the clip is used.
    IRect r = ToDeviceRect(*d, left, top, right - left, bottom - top);
    // The first call replaces the unclipped state with this rectangle; later calls cut down each
    // existing piece.
    if (!d->st.hasClip) {
        d->st.hasClip = true;
        d->st.clip = {r};
    } else {
        std::vector<IRect> out;
        for (const IRect& c : d->st.clip) {
            IRect i = Intersect(c, r);
            if (!i.empty()) out.push_back(i);
        }
        d->st.clip = out;
    }
    // The result classifies the full drawable area, including visible rectangles, not just the
    // stored clip.
    return clipKind(*d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcObj* d = FindDc(dc);
    if (!d) return ERROR;
    IRect r = ToDeviceRect(*d, left, top, right - left, bottom - top);
    if (!d->st.hasClip) {
        d->st.hasClip = true;
        // With no clip yet, this starts from the full 16-bit coordinate range so the exclusion has
        // something to cut.
        d->st.clip = {IRect{-32768, -32768, 32767, 32767}};
    }
    std::vector<IRect> out;
    for (const IRect& c : d->st.clip) {
        IRect i = Intersect(c, r);
        if (i.empty()) {
            out.push_back(c);
            continue;
        }
        // Each piece is split around the overlap: full-width bands above and below, then side
        // pieces within the overlap's rows. For example, cutting (3,3,6,6) from (0,0,10,10) gives
        // (0,0,10,3), (0,6,10,10), (0,3,3,6) and (6,3,10,6).
        if (c.top < i.top) out.push_back(IRect{c.left, c.top, c.right, i.top});
        if (i.bottom < c.bottom) out.push_back(IRect{c.left, i.bottom, c.right, c.bottom});
        if (c.left < i.left) out.push_back(IRect{c.left, i.top, i.left, i.bottom});
        if (i.right < c.right) out.push_back(IRect{i.right, i.top, c.right, i.bottom});
    }
    d->st.clip = out;
    return clipKind(*d);
}

int GetClipBox(HDC dc, RECT* out) {
    DcObj* d = FindDc(dc);
    if (!d || !out) return ERROR;
    std::vector<IRect> c = DcClip(*d);
    if (c.empty()) {
        *out = RECT{};
        return NULLREGION;
    }
    // The bounding box of all pieces, in surface coordinates.
    IRect box = c[0];
    for (const IRect& r : c) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // The origin is removed before mapping back, since toLogical expects device coordinates.
    POINT a = toLogical(*d, box.left - d->origin.x, box.top - d->origin.y);
    POINT b = toLogical(*d, box.right - d->origin.x, box.bottom - d->origin.y);
    *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return c.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
    DcObj* d = FindDc(dc);
    if (!d || !rect) return FALSE;
    IRect r = ToDeviceRect(*d, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // The rectangle is moved into surface coordinates to compare with DcClip.
    r = IRect{r.left + d->origin.x, r.top + d->origin.y, r.right + d->origin.x, r.bottom + d->origin.y};
    for (const IRect& c : DcClip(*d))
        if (!Intersect(c, r).empty()) return TRUE;
    return FALSE;
}

BOOL PtVisible(HDC dc, int x, int y) {
    // A point is tested as a 1x1 rectangle.
    RECT r{int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)};
    return RectVisible(dc, &r);
}

// ---- Attributes ------------------------------------------------------------------------------------------
COLORREF SetBkColor(HDC dc, COLORREF color) {
    DcObj* d = FindDc(dc);
    // An invalid handle returns 0x80000000 instead of an old colour.
    if (!d) return 0x80000000u;
    COLORREF old = d->st.bkColor;
    d->st.bkColor = color;
    return old;
}
COLORREF GetBkColor(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.bkColor : 0;
}
COLORREF SetTextColor(HDC dc, COLORREF color) {
    DcObj* d = FindDc(dc);
    if (!d) return 0x80000000u;
    COLORREF old = d->st.textColor;
    d->st.textColor = color;
    return old;
}
COLORREF GetTextColor(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.textColor : 0;
}
int SetBkMode(HDC dc, int mode) {
    DcObj* d = FindDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = d->st.bkMode;
    d->st.bkMode = mode;
    return old;
}
int GetBkMode(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.bkMode : 0;
}
int SetStretchBltMode(HDC dc, int mode) {
    DcObj* d = FindDc(dc);
    // Accepts the range BLACKONWHITE through COLORONCOLOR; other values return 0 and change
    // nothing.
    if (!d || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    int old = d->st.stretchMode;
    d->st.stretchMode = mode;
    return old;
}
int GetStretchBltMode(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.stretchMode : 0;
}
UINT SetTextAlign(HDC dc, UINT flags) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    UINT old = d->st.textAlign;
    // Any flags are stored unchecked.
    d->st.textAlign = flags;
    return old;
}
UINT GetTextAlign(HDC dc) {
    DcObj* d = FindDc(dc);
    return d ? d->st.textAlign : 0;
}
COLORREF GetNearestColor(HDC dc, COLORREF color) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    Surface* s = DcSurface(*d);
    // Without a surface, 8 bits is assumed. The colour is round-tripped through that pixel format.
    int bits = s ? s->bits : 8;
    return PixelToColor(ColorToPixel(*d, color, bits), bits);
}

// ---- Selecting objects -----------------------------------------------------------------------------------
template <class H>
static H selectSimple(HDC dc, H object, Kind kind, uint16_t DcState::*field) {
    // Both the context and an object of the right kind must exist. The previous object loses one
    // count and the new one gains one, so reselecting the same object nets zero.
    DcObj* d = FindDc(dc);
    Object* o = Find(object.value, kind);
    if (!d || !o) return H();
    H old(d->st.*field);
    if (Object* prev = Find(d->st.*field, kind)) --prev->selections;
    ++o->selections;
    d->st.*field = object.value;
    return old;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) { return selectSimple(dc, brush, Kind::Brush, &DcState::brush); }
HPEN SelectObject(HDC dc, HPEN pen) { return selectSimple(dc, pen, Kind::Pen, &DcState::pen); }
HFONT SelectObject(HDC dc, HFONT font) { return selectSimple(dc, font, Kind::Font, &DcState::font); }

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    DcObj* d = FindDc(dc);
    BitmapObj* b = FindBitmap(bitmap);
    // Only memory contexts accept bitmaps.
    if (!d || !b || d->type != DcObj::Type::Memory) return HBITMAP();
    // Reselecting the current bitmap returns it without changing any count.
    if (d->st.bitmap == bitmap.value) return bitmap;
    if (!b->stock && b->selectedInto != 0) return HBITMAP();  // one context at a time
    HBITMAP old(d->st.bitmap);
    if (BitmapObj* prev = FindBitmap(old)) {
        --prev->selections;
        if (!prev->stock) prev->selectedInto = 0;
    }
    ++b->selections;
    if (!b->stock) b->selectedInto = dc.value;
    d->st.bitmap = bitmap.value;
    return old;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    // Dispatches on the handle's kind. Any other kind, palettes included, returns a null handle.
    switch (KindOf(object.value)) {
        case Kind::Bitmap: return SelectObject(dc, HBITMAP(object));
        case Kind::Brush: return SelectObject(dc, HBRUSH(object));
        case Kind::Pen: return SelectObject(dc, HPEN(object));
        case Kind::Font: return SelectObject(dc, HFONT(object));
        default: return HGDIOBJ();
    }
}
