// Text output with the built-in font.
#include <algorithm>
#include <cstring>

#include "font.h"
#include "gdi_core.h"

using namespace gdi;

namespace {

int textWidth(int count, const int16_t* dx) {
    if (!dx) return count * kCellWidth;
    int w = 0;
    for (int i = 0; i < count; ++i) w += dx[i];
    return w;
}

// Draws text with its cell's top-left at device point (x, y) on the surface, clipped to `clip` rectangles.
void drawText(DcObj& dc, Surface& s, int x, int y, const char* text, int count, const int16_t* dx, bool opaque,
              const std::vector<IRect>& clip) {
    uint32_t fg = ColorToPixel(dc, dc.st.textColor, s.bits);
    uint32_t bg = ColorToPixel(dc, dc.st.bkColor, s.bits);
    int cx = x;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rows = GlyphRows(static_cast<unsigned char>(text[i]));
        int advance = dx ? dx[i] : kCellWidth;
        IRect cell{cx, y, cx + std::max(advance, kCellWidth), y + kCellHeight};
        for (const IRect& c : clip) {
            IRect v = Intersect(c, cell);
            if (v.empty()) continue;
            for (int yy = v.top; yy < v.bottom; ++yy) {
                uint8_t bits = rows[yy - y];
                for (int xx = v.left; xx < v.right; ++xx) {
                    int col = xx - cx;
                    bool on = col < kCellWidth && (bits & (0x80 >> col));
                    if (on) s.set(xx, yy, fg);
                    else if (opaque && col < advance) s.set(xx, yy, bg);
                }
            }
        }
        cx += advance;
    }
}

}  // namespace

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int16_t* dx) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    Surface* s = DcSurface(*d);
    if (!s) return FALSE;
    if (!text) count = 0;
    std::vector<IRect> clip = DcClip(*d);
    IRect r{};
    if (rect) {
        r = ToDeviceRect(*d, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        r = IRect{r.left + d->origin.x, r.top + d->origin.y, r.right + d->origin.x, r.bottom + d->origin.y};
        if (options & ETO_OPAQUE) {
            uint32_t bg = ColorToPixel(*d, d->st.bkColor, s->bits);
            for (const IRect& c : clip) {
                IRect v = Intersect(c, r);
                for (int yy = v.top; yy < v.bottom; ++yy) FillSpan(*s, v.left, yy, v.right - v.left, bg, 0xF0);
            }
        }
        if (options & ETO_CLIPPED) {
            std::vector<IRect> inner;
            for (const IRect& c : clip) {
                IRect v = Intersect(c, r);
                if (!v.empty()) inner.push_back(v);
            }
            clip = inner;
        }
    }
    int n = int(count);
    int w = textWidth(n, dx);
    POINT p = ToDevice(*d, x, y);
    int px = p.x, py = p.y;
    UINT align = d->st.textAlign;
    if ((align & TA_CENTER) == TA_CENTER) px -= w / 2;
    else if (align & TA_RIGHT) px -= w;
    if ((align & TA_BASELINE) == TA_BASELINE) py -= kAscent;
    else if (align & TA_BOTTOM) py -= kCellHeight;
    drawText(*d, *s, px + d->origin.x, py + d->origin.y, text, n, dx, d->st.bkMode == OPAQUE, clip);
    NoteDraw(*d);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

DWORD GetTextExtent(HDC dc, LPCSTR, int count) {
    if (!FindDc(dc) || count < 0) return 0;
    return MAKELONG(WORD(count * kCellWidth), WORD(kCellHeight));
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
    if (!FindDc(dc) || !out) return FALSE;
    TEXTMETRIC tm{};
    tm.tmHeight = kCellHeight;
    tm.tmAscent = kAscent;
    tm.tmDescent = kCellHeight - kAscent;
    tm.tmInternalLeading = 2;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = kCellWidth;
    tm.tmMaxCharWidth = kCellWidth;
    tm.tmWeight = 400;
    tm.tmFirstChar = kFirstChar;
    tm.tmLastChar = kLastChar;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmPitchAndFamily = 0x30;  // fixed pitch, modern
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    *out = tm;
    return TRUE;
}
