// Raster operations on surfaces: PatBlt, BitBlt, StretchBlt, rectangles, lines and pixels.
#include <algorithm>
#include <unordered_map>

#include "gdi_core.h"

namespace gdi {

// Writes count pixels of row y starting at column x, combining each source value with the pattern
// and the pixel already there through the raster code. Every result is ANDed with the surface mask
// so it stays in the surface's value range. There is no bounds check here, so callers must pass a
// span already clipped to the surface. 24-bit surfaces hold one uint32_t per pixel; all other
// depths hold one byte.
void RopSpan(Surface& s, int x, int y, int count, const uint32_t* src, uint32_t pattern, uint8_t code) {
    uint32_t m = s.mask();
    if (s.bits == 24) {
        uint32_t* d = s.row32(y) + x;
        // For code 0xCC the source simply replaces the destination, so the per-pixel ApplyRop call
        // is skipped.
        if (code == 0xCC) {
            for (int i = 0; i < count; ++i) d[i] = src[i] & m;
            return;
        }
        for (int i = 0; i < count; ++i) d[i] = ApplyRop(code, pattern, src[i], d[i]) & m;
        return;
    }
    uint8_t* d = s.row8(y) + x;
    // Byte surfaces get two fast paths: 0xCC copies the source and 0x66 XORs it into the
    // destination. Every other code goes through ApplyRop.
    switch (code) {
        case 0xCC:
            for (int i = 0; i < count; ++i) d[i] = uint8_t(src[i] & m);
            return;
        case 0x66:
            for (int i = 0; i < count; ++i) d[i] = uint8_t((d[i] ^ src[i]) & m);
            return;
        default:
            for (int i = 0; i < count; ++i) d[i] = uint8_t(ApplyRop(code, pattern, src[i], d[i]) & m);
    }
}

// Works like RopSpan but with no source: ApplyRop always receives 0 as the source operand. The
// caller must clip the span to the surface.
void FillSpan(Surface& s, int x, int y, int count, uint32_t pattern, uint8_t code) {
    uint32_t m = s.mask();
    if (s.bits == 24) {
        uint32_t* d = s.row32(y) + x;
        for (int i = 0; i < count; ++i) d[i] = ApplyRop(code, pattern, 0, d[i]) & m;
        return;
    }
    uint8_t* d = s.row8(y) + x;
    // Code 0xF0 writes the pattern into every pixel, and code 0x55 inverts each byte within the
    // mask. Both skip ApplyRop.
    if (code == 0xF0) {
        std::fill(d, d + count, uint8_t(pattern & m));
        return;
    }
    if (code == 0x55) {
        for (int i = 0; i < count; ++i) d[i] = uint8_t(~d[i] & m);
        return;
    }
    for (int i = 0; i < count; ++i) d[i] = uint8_t(ApplyRop(code, pattern, 0, d[i]) & m);
}

namespace {

// Fills a device rectangle of a context with a brush through a raster operation, clipped.
bool fillDevice(DcObj& dc, IRect r, HBRUSH brush, DWORD rop) {
    Surface* s = DcSurface(dc);
    // A context without a surface reports failure, which PatBlt and FillRect pass on to their
    // callers.
    if (!s) return false;
    // The raster code ApplyRop takes is bits 16 to 23 of rop. For example, 0x00F00021 >> 16 gives
    // 0xF0.
    uint8_t code = uint8_t(rop >> 16);
    uint32_t pattern = 0;
    // The brush is looked up only for operations that read the pattern; otherwise the pattern
    // stays 0.
    if (RopUsesPattern(rop)) {
        auto* b = FindAs<BrushObj>(brush.value, Kind::Brush);
        if (!b || b->style == BS_NULL) return true;  // a null brush leaves the pixels alone
        pattern = ColorToPixel(dc, b->color, s->bits);
    }
    // The rectangle arrives in the context's device coordinates. Adding the origin moves it onto
    // the surface, where DcClip's rectangles live. For example, with origin (100,50), device
    // (0,0,10,10) becomes (100,50,110,60).
    r = IRect{r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y};
    // Each clip rectangle is intersected and filled on its own, one row span at a time.
    for (const IRect& c : DcClip(dc)) {
        IRect i = Intersect(c, r);
        if (i.empty()) continue;
        for (int y = i.top; y < i.bottom; ++y) FillSpan(*s, i.left, y, i.right - i.left, pattern, code);
    }
    // NoteDraw only has an effect for screen and window contexts.
    NoteDraw(dc);
    return true;
}

// Turns the source's device values into the destination's, as Windows does between unlike formats:
// monochrome sources take the destination's text (0) and background (1) colours, sources going to
// monochrome give 1 where they hold the source's background colour.
struct Converter {
    // Bit depths of the two surfaces; 24 means one 32-bit value per pixel.
    int srcBits, dstBits;
    // Set when both depths match; values then pass through untouched.
    bool identity = false;
    // Lookup for sources below 24 bits, indexed by the low byte of the source value.
    std::array<uint32_t, 256> table{};
    DcObj* dst = nullptr;
    // Remembers toDst results for 24-bit sources, so each distinct colour is matched to the
    // nearest colour only once per Converter.
    std::unordered_map<uint32_t, uint32_t> cache;

    Converter(DcObj& src, int sb, DcObj& d, int db) : srcBits(sb), dstBits(db), dst(&d) {
        if (sb == db) {
            identity = true;
            return;
        }
        // A 1-bit source maps value 0 to the destination's text colour and 1 to its background
        // colour, both in the destination's format.
        if (sb == 1) {
            table[0] = ColorToPixel(d, d.st.textColor, db);
            table[1] = ColorToPixel(d, d.st.bkColor, db);
            return;
        }
        // For a monochrome destination, the source's background colour is converted into the
        // source's own format, so it can be compared with raw source values.
        if (db == 1) {
            uint32_t bk = ColorToPixel(src, src.st.bkColor, sb);
            // Byte sources precompute all 256 answers; 24-bit sources are compared with bkPixel in
            // operator() instead.
            if (sb != 24)
                for (uint32_t v = 0; v < 256; ++v) table[v] = v == bk ? 1 : 0;
            else
                bkPixel = bk;
            return;
        }
        // Between two colour depths, each possible source value is turned into a COLORREF and then
        // into the nearest destination value. For example, a 4-bit source fills 1 << 4 = 16
        // entries.
        if (sb != 24)
            for (uint32_t v = 0; v < (1u << std::min(sb, 8)); ++v) table[v] = toDst(PixelToColor(v, sb));
    }
    // Used only when a 24-bit source goes to a monochrome destination.
    uint32_t bkPixel = 0;

    // The paths that reach this function never have dstBits equal to 1, because the constructor
    // and operator() return earlier in those cases. A 24-bit destination keeps the low 24 bits,
    // 4-bit picks the nearest VGA colour, and other depths use the system palette only when the
    // display is palettized.
    uint32_t toDst(COLORREF c) const {
        uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        switch (dstBits) {
            case 24: return c & 0xFFFFFF;
            case 4: return NearestVga(r, g, b);
            default: return Dsp().palettized ? NearestSystem(r, g, b, false) : NearestVga(r, g, b);
        }
    }
    // The order of the checks matters. Identity comes first; then any byte source, 1-bit included,
    // uses the table; only 24-bit sources fall through, where a source value is treated directly
    // as a COLORREF.
    uint32_t operator()(uint32_t v) {
        if (identity) return v;
        if (srcBits != 24) return table[v & 255];
        if (dstBits == 1) return v == bkPixel ? 1 : 0;
        auto it = cache.find(v);
        if (it != cache.end()) return it->second;
        uint32_t out = toDst(v);
        cache.emplace(v, out);
        return out;
    }
};

}  // namespace

}  // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    // ToDeviceRect orders the corners, so a negative width or height still gives a normalised
    // rectangle.
    IRect r = ToDeviceRect(*d, x, y, width, height);
    return fillDevice(*d, r, HBRUSH(d->st.brush), rop) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DcObj* d = FindDc(dc);
    if (!d || !rect) return 0;
    // An empty or inverted rectangle returns success without drawing; only well-ordered rectangles
    // are converted and filled.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    IRect r = ToDeviceRect(*d, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return fillDevice(*d, r, brush, PATCOPY) ? 1 : 0;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    // Builds four one-pixel strips for the top, bottom, left and right edges. The corners are
    // covered twice. The casts keep the computed edges in RECT's 16-bit fields.
    RECT edges[4] = {
        {rect->left, rect->top, rect->right, int16_t(rect->top + 1)},
        {rect->left, int16_t(rect->bottom - 1), rect->right, rect->bottom},
        {rect->left, rect->top, int16_t(rect->left + 1), rect->bottom},
        {int16_t(rect->right - 1), rect->top, rect->right, rect->bottom},
    };
    // Each strip goes through FillRect, which validates the context. The results are not checked,
    // so 1 comes back for any non-empty rectangle.
    for (const RECT& e : edges) FillRect(dc, &e, brush);
    return 1;
}

void InvertRect(HDC dc, const RECT* rect) {
    if (!rect) return;
    // Goes through PatBlt with the current brush as the pattern; whether the brush is read depends
    // on RopUsesPattern.
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    DcObj* d = FindDc(dst);
    if (!d) return FALSE;
    // Operations that never read the source become a PatBlt, so src is not even looked up for
    // them.
    if (!RopUsesSource(rop)) return PatBlt(dst, x, y, width, height, rop);
    DcObj* s = FindDc(src);
    if (!s) return FALSE;
    Surface* ds = DcSurface(*d);
    Surface* ss = DcSurface(*s);
    if (!ds || !ss) return FALSE;
    // Zero logical extents draw nothing but still count as success.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;

    // Device rectangles; a sign change between source and destination extents mirrors the picture.
    POINT d0 = ToDevice(*d, x, y), d1 = ToDevice(*d, x + width, y + height);
    POINT s0 = ToDevice(*s, srcX, srcY), s1 = ToDevice(*s, srcX + srcWidth, srcY + srcHeight);
    int dw = d1.x - d0.x, dh = d1.y - d0.y, sw = s1.x - s0.x, sh = s1.y - s0.y;
    // Mapping can shrink a non-zero logical extent to zero device pixels, so the extents are
    // checked again here.
    if (!dw || !dh || !sw || !sh) return TRUE;
    // A mirror happens when the signs differ. For example, dw = -10 and sw = 10 set flipX.
    bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // A negative extent runs from the origin pixel backwards: it covers origin + extent + 1 .. origin.
    auto low = [](int origin, int extent) { return extent < 0 ? origin + extent + 1 : origin; };
    // Origins are added so all of the following work in surface coordinates. For example, low(20,
    // -5) is 16, covering pixels 16 through 20.
    int dl = low(d0.x, dw) + d->origin.x, dt = low(d0.y, dh) + d->origin.y;
    int sl = low(s0.x, sw) + s->origin.x, st = low(s0.y, sh) + s->origin.y;
    int adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
    IRect dr{dl, dt, dl + adw, dt + adh};

    // Source pixels that exist; others leave the destination alone.
    auto srcVisible = [&](int sx, int sy) {
        // Coordinates here are surface coordinates. Window and screen sources are further limited
        // to the rectangles in their visible list.
        if (sx < 0 || sy < 0 || sx >= ss->width || sy >= ss->height) return false;
        if (s->type == DcObj::Type::Window || s->type == DcObj::Type::Screen) {
            for (const IRect& c : s->visible)
                if (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom) return true;
            return false;
        }
        return true;
    };
    // Built once per call, so its table and cache serve every pixel of this blit.
    Converter conv(*s, ss->bits, *d, ds->bits);
    uint8_t code = uint8_t(rop >> 16);
    uint32_t pattern = 0;
    if (RopUsesPattern(rop)) {
        // A null or missing brush leaves the pattern at 0, and the blit still proceeds.
        if (auto* b = FindAs<BrushObj>(d->st.brush, Kind::Brush); b && b->style != BS_NULL)
            pattern = ColorToPixel(*d, b->color, ds->bits);
    }
    bool same = ds == ss;
    std::vector<IRect> clip = DcClip(*d);
    // Only window and screen contexts restrict reads to visible rectangles; for other sources,
    // bounds alone decide which pixels exist.
    bool sourceWhole = s->type != DcObj::Type::Window && s->type != DcObj::Type::Screen;
    // The fast path needs different surfaces, an unrestricted source, equal sizes and no
    // mirroring; every other case takes the per-pixel path below.
    if (!same && sourceWhole && adw == asw && adh == ash && !flipX && !flipY) {
        // One to one from a bitmap or page: whole rows at a time.
        IRect sr{sl, st, sl + asw, st + ash};
        // avail is the part of the source rectangle that lies on the source surface, and dAvail is
        // that same part shifted into the destination. For example, with sl = -3 and dl = 10,
        // avail.left = 0 gives dAvail.left = 13.
        IRect avail = Intersect(sr, IRect{0, 0, ss->width, ss->height});
        IRect dAvail{avail.left - sl + dl, avail.top - st + dt, avail.right - sl + dl, avail.bottom - st + dt};
        std::vector<uint32_t> buf;
        for (const IRect& c : clip) {
            IRect i = Intersect(Intersect(c, dr), dAvail);
            if (i.empty()) continue;
            int n = i.right - i.left;
            buf.resize(size_t(n));
            for (int yy = i.top; yy < i.bottom; ++yy) {
                // The source coordinates are the destination position moved by the same offset,
                // since the scale is one to one.
                int sy = yy - dt + st, sx = i.left - dl + sl;
                if (ss->bits == 24) {
                    const uint32_t* sp = ss->row32(sy) + sx;
                    for (int k = 0; k < n; ++k) buf[size_t(k)] = conv(sp[k]);
                } else {
                    const uint8_t* sp = ss->row8(sy) + sx;
                    // A raw byte copy is used for matching byte formats with code 0xCC; it
                    // bypasses RopSpan and its mask.
                    if (conv.identity && code == 0xCC && ds->bits != 24) {
                        std::copy(sp, sp + n, ds->row8(yy) + i.left);
                        continue;
                    }
                    for (int k = 0; k < n; ++k) buf[size_t(k)] = conv(sp[k]);
                }
                RopSpan(*ds, i.left, yy, n, buf.data(), pattern, code);
            }
        }
        NoteDraw(*d);
        return TRUE;
    }
    // On one surface, read everything first so that overlapping copies work.
    std::vector<uint32_t> snapshot;
    if (same) {
        snapshot.resize(size_t(asw) * size_t(ash));
        for (int j = 0; j < ash; ++j)
            for (int i = 0; i < asw; ++i)
                snapshot[size_t(j) * size_t(asw) + size_t(i)] =
                    srcVisible(sl + i, st + j) ? ss->get(sl + i, st + j) : 0xFFFFFFFFu;
    }
    std::vector<uint32_t> row;
    for (const IRect& c : clip) {
        IRect i = Intersect(c, dr);
        if (i.empty()) continue;
        for (int yy = i.top; yy < i.bottom; ++yy) {
            int jy = yy - dt;
            // Nearest-neighbour scaling, with the product done in 64 bits. For example, with ash =
            // 100, adh = 200 and jy = 7: 700 / 200 = 3.
            int sj = int(int64_t(jy) * ash / adh);
            // Mirroring reverses the index, so destination row 0 reads source row ash - 1.
            if (flipY) sj = ash - 1 - sj;
            int sy = st + sj;
            int runStart = -1;
            row.clear();
            // A contiguous run of readable source pixels is written as one span. A missing pixel
            // ends the run, leaving the destination under it unchanged.
            auto flush = [&](int endX) {
                if (runStart >= 0 && !row.empty()) RopSpan(*ds, runStart, yy, endX - runStart, row.data(), pattern, code);
                row.clear();
                runStart = -1;
            };
            for (int xx = i.left; xx < i.right; ++xx) {
                int jx = xx - dl;
                int si = int(int64_t(jx) * asw / adw);
                if (flipX) si = asw - 1 - si;
                int sx = sl + si;
                uint32_t v;
                bool ok;
                if (same) {
                    v = snapshot[size_t(sj) * size_t(asw) + size_t(si)];
                    ok = v != 0xFFFFFFFFu;
                } else {
                    ok = srcVisible(sx, sy);
                    v = ok ? ss->get(sx, sy) : 0;
                }
                if (!ok) {
                    flush(xx);
                    continue;
                }
                if (runStart < 0) runStart = xx;
                row.push_back(conv(v));
            }
            // Writes any run still open when the row ends.
            flush(i.right);
        }
    }
    NoteDraw(*d);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    DcObj* d = FindDc(dst);
    // The source is looked up early, but it is only required when the operation reads it.
    DcObj* s = FindDc(src);
    if (!d) return FALSE;
    if (!RopUsesSource(rop)) return PatBlt(dst, x, y, width, height, rop);
    if (!s) return FALSE;
    // The source extent is the destination's, measured in source units.
    int sw = width, sh = height;
    // With anisotropic mapping, the destination's device size is taken from the source origin and
    // mapped back into source logical units. StretchBlt then sees equal device extents. For
    // example, 100 logical units becoming 200 device pixels on an unscaled source gives sw = 200.
    if (d->st.mapMode == MM_ANISOTROPIC || s->st.mapMode == MM_ANISOTROPIC) {
        IRect dr = ToDeviceRect(*d, x, y, width, height);
        POINT a = ToDevice(*s, srcX, srcY);
        POINT pts[2] = {a, POINT{int16_t(a.x + (dr.right - dr.left)), int16_t(a.y + (dr.bottom - dr.top))}};
        DPtoLP(src, pts, 2);
        sw = pts[1].x - pts[0].x;
        sh = pts[1].y - pts[0].y;
    }
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, sw, sh, rop);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    // The corners are swapped into order first, so the interior and frame arithmetic below can
    // assume right >= left and bottom >= top.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // The interior stops one pixel inside each edge. For example, (10,10,20,20) fills 11 through
    // 18, and the frame covers columns 10 and 19.
    IRect inner = ToDeviceRect(*d, left + 1, top + 1, right - left - 2, bottom - top - 2);
    if (!inner.empty()) fillDevice(*d, inner, HBRUSH(d->st.brush), PATCOPY);
    auto* pen = FindAs<PenObj>(d->st.pen, Kind::Pen);
    if (pen && pen->style != PS_NULL) {
        // The pen colour is drawn through a temporary solid brush, which is deleted after framing.
        HBRUSH b = CreateSolidBrush(pen->color);
        RECT r{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
        FrameRect(dc, &r, b);
        DeleteObject(b);
    }
    return TRUE;
}

DWORD MoveTo(HDC dc, int x, int y) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    // Returns the previous position with x in the low word and y in the high word.
    DWORD old = MAKELONG(WORD(d->st.position.x), WORD(d->st.position.y));
    d->st.position = POINT{int16_t(x), int16_t(y)};
    return old;
}

BOOL LineTo(HDC dc, int x, int y) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    Surface* s = DcSurface(*d);
    auto* pen = FindAs<PenObj>(d->st.pen, Kind::Pen);
    // Both ends are converted before the position moves. The position is updated even when nothing
    // can be drawn below.
    POINT a = ToDevice(*d, d->st.position.x, d->st.position.y), b = ToDevice(*d, x, y);
    d->st.position = POINT{int16_t(x), int16_t(y)};
    if (!s || !pen || pen->style == PS_NULL) return TRUE;
    uint32_t v = ColorToPixel(*d, pen->color, s->bits);
    std::vector<IRect> clip = DcClip(*d);
    // Bresenham; the end point itself is not drawn.
    int x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // This is integer Bresenham with dy held negative, so err = dx + dy balances the two step
    // directions.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // The loop stops on reaching the end point, so that point stays undrawn and a zero-length line
    // draws nothing.
    while (x0 != x1 || y0 != y1) {
        int px = x0 + d->origin.x, py = y0 + d->origin.y;
        // Each pixel is drawn only if it lies inside some clip rectangle, in surface coordinates.
        for (const IRect& c : clip)
            if (px >= c.left && px < c.right && py >= c.top && py < c.bottom) {
                s->set(px, py, v);
                break;
            }
        // Comparing twice the error against dy and dx decides whether to step in x, y or both.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    NoteDraw(*d);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DcObj* d = FindDc(dc);
    if (!d) return 0xFFFFFFFFu;
    Surface* s = DcSurface(*d);
    if (!s) return 0xFFFFFFFFu;
    POINT p = ToDevice(*d, x, y);
    int px = p.x + d->origin.x, py = p.y + d->origin.y;
    for (const IRect& c : DcClip(*d))
        if (px >= c.left && px < c.right && py >= c.top && py < c.bottom) {
            uint32_t v = ColorToPixel(*d, color, s->bits);
            s->set(px, py, v);
            NoteDraw(*d);
            // Returns the colour actually stored after conversion to the surface format, which can
            // differ from the colour asked for.
            return PixelToColor(v, s->bits);
        }
    // A point outside the clip gives the same 0xFFFFFFFF as an invalid handle.
    return 0xFFFFFFFFu;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DcObj* d = FindDc(dc);
    if (!d) return 0xFFFFFFFFu;
    Surface* s = DcSurface(*d);
    if (!s) return 0xFFFFFFFFu;
    POINT p = ToDevice(*d, x, y);
    int px = p.x + d->origin.x, py = p.y + d->origin.y;
    // A pixel outside the clip cannot be read and gives 0xFFFFFFFF.
    for (const IRect& c : DcClip(*d))
        if (px >= c.left && px < c.right && py >= c.top && py < c.bottom) return PixelToColor(s->get(px, py), s->bits);
    return 0xFFFFFFFFu;
}
