// Text output in the context's bitmap font.
#include <algorithm>
#include <cstring>

#include "font.h"
#include "gdi_core.h"

using namespace gdi;

namespace {

// Refers to the face rather than copying it: either the built-in system font or the selected font
// object's face.
struct SelectedFont {
    const BitmapFont& face;
    bool underline;
};

// No font selected, or a font object without a face, falls back to the system font without
// underline.
SelectedFont fontOf(const DcObj& dc) {
    const FontObj* f = FindAs<FontObj>(dc.st.font, Kind::Font);
    if (!f || !f->face) return {kSystemFont, false};
    return {*f->face, f->log.lfUnderline != 0};
}

// A caller's dx array replaces each glyph's own advance, character by character.
int advanceOf(const BitmapFont& font, const char* text, int i, const int16_t* dx) {
    return dx ? dx[i] : font.glyph(static_cast<unsigned char>(text[i])).advance;
}

int textWidth(const BitmapFont& font, const char* text, int count, const int16_t* dx) {
    int w = 0;
    for (int i = 0; i < count; ++i) w += advanceOf(font, text, i, dx);
    return w;
}

// Draws text with its cell's top-left at device point (x, y) on the surface, clipped to `clip` rectangles.
void drawText(DcObj& dc, Surface& s, int x, int y, const char* text, int count, const int16_t* dx, bool opaque,
              const std::vector<IRect>& clip) {
    const auto [font, underline] = fontOf(dc);
    // Both colours are converted once, at the surface's depth, for the whole string.
    uint32_t fg = ColorToPixel(dc, dc.st.textColor, s.bits);
    uint32_t bg = ColorToPixel(dc, dc.st.bkColor, s.bits);
    int cx = x;
    for (int i = 0; i < count; ++i) {
        const FontGlyph& g = font.glyph(static_cast<unsigned char>(text[i]));
        const uint32_t* rows = font.rows + g.row;
        int advance = advanceOf(font, text, i, dx);
        // The cell covers the advance (filled when opaque) and any ink that reaches past it.
        IRect cell{cx + std::min(0, int(g.left)), y, cx + std::max(advance, g.left + g.width), y + font.height};
        for (const IRect& c : clip) {
            IRect v = Intersect(c, cell);
            if (v.empty()) continue;
            for (int yy = v.top; yy < v.bottom; ++yy) {
                // Each glyph scan line is one 32-bit word with the leftmost pixel in the top bit.
                // With cx=10 and g.left=1, the pixel at xx=11 is col 0 and tests 0x80000000.
                uint32_t bits = rows[yy - y];
                // The underline sits one row below the ascent and spans the advance only,
                // replacing glyph ink on that row.
                bool underlineRow = underline && yy - y == font.ascent + 1;
                for (int xx = v.left; xx < v.right; ++xx) {
                    int col = xx - cx - g.left;
                    bool on = col >= 0 && col < g.width && (bits & (0x80000000u >> col));
                    if (underlineRow) on = xx - cx >= 0 && xx - cx < advance;
                    if (on) s.set(xx, yy, fg);
                    else if (opaque && xx - cx >= 0 && xx - cx < advance) s.set(xx, yy, bg);
                }
            }
        }
        // The next cell starts at this advance even where ink reached past it.
        cx += advance;
    }
}

}  // namespace

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int16_t* dx) {
    DcObj* d = FindDc(dc);
    if (!d) return FALSE;
    Surface* s = DcSurface(*d);
    if (!s) return FALSE;
    // Null text draws nothing, but the opaque rectangle is still filled.
    if (!text) count = 0;
    std::vector<IRect> clip = DcClip(*d);
    IRect r{};
    if (rect) {
        // The rectangle is moved into device space and then by the context origin, like the text
        // point passed to drawText.
        r = ToDeviceRect(*d, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        r = IRect{r.left + d->origin.x, r.top + d->origin.y, r.right + d->origin.x, r.bottom + d->origin.y};
        if (options & ETO_OPAQUE) {
            uint32_t bg = ColorToPixel(*d, d->st.bkColor, s->bits);
            for (const IRect& c : clip) {
                IRect v = Intersect(c, r);
                // An empty intersection gives no rows, so clip pieces outside the rectangle cost
                // nothing.
                for (int yy = v.top; yy < v.bottom; ++yy) FillSpan(*s, v.left, yy, v.right - v.left, bg, 0xF0);
            }
        }
        // The clip narrows to its pieces inside the rectangle; if none overlap, no text is drawn.
        if (options & ETO_CLIPPED) {
            std::vector<IRect> inner;
            for (const IRect& c : clip) {
                IRect v = Intersect(c, r);
                if (!v.empty()) inner.push_back(v);
            }
            clip = inner;
        }
    }
    const BitmapFont& font = fontOf(*d).face;
    int n = int(count);
    int w = textWidth(font, text, n, dx);
    POINT p = ToDevice(*d, x, y);
    int px = p.x, py = p.y;
    UINT align = d->st.textAlign;
    // TA_CENTER shares a bit with TA_RIGHT, and TA_BASELINE one with TA_BOTTOM, so the full masks
    // are tested first. Centred text 40 pixels wide starts 20 pixels left of x.
    if ((align & TA_CENTER) == TA_CENTER) px -= w / 2;
    else if (align & TA_RIGHT) px -= w;
    if ((align & TA_BASELINE) == TA_BASELINE) py -= font.ascent;
    else if (align & TA_BOTTOM) py -= font.height;
    drawText(*d, *s, px + d->origin.x, py + d->origin.y, text, n, dx, d->st.bkMode == OPAQUE, clip);
    NoteDraw(*d);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    // A negative count is refused rather than turned into a huge unsigned count.
    if (count < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    DcObj* d = FindDc(dc);
    // Width goes in the low word and height in the high word, each cut to 16 bits.
    if (!d || count < 0 || (!text && count > 0)) return 0;
    const BitmapFont& font = fontOf(*d).face;
    return MAKELONG(WORD(textWidth(font, text, count, nullptr)), WORD(font.height));
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
    DcObj* d = FindDc(dc);
    if (!d || !out) return FALSE;
    const auto [font, underline] = fontOf(*d);
    TEXTMETRIC tm{};
    tm.tmHeight = int16_t(font.height);
    tm.tmAscent = int16_t(font.ascent);
    // Descent is whatever of the cell lies below the ascent; the font has no external leading.
    tm.tmDescent = int16_t(font.height - font.ascent);
    tm.tmInternalLeading = int16_t(font.internalLeading);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = int16_t(font.aveCharWidth);
    tm.tmMaxCharWidth = int16_t(font.maxCharWidth);
    tm.tmWeight = int16_t(font.weight);
    tm.tmUnderlined = underline ? 1 : 0;
    tm.tmFirstChar = kFirstChar;
    tm.tmLastChar = kLastChar;
    tm.tmDefaultChar = kDefaultChar;
    tm.tmBreakChar = ' ';
    // Windows sets the low bit for a variable pitch.
    tm.tmPitchAndFamily = font.fixedPitch ? FF_MODERN : FF_SWISS | 1;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    *out = tm;
    return TRUE;
}

int GetTextFace(HDC dc, int count, char* face) {
    DcObj* d = FindDc(dc);
    if (!d || !face || count <= 0) return 0;
    const char* name = fontOf(*d).face.face;
    // At most count-1 characters plus a terminator are copied. With count 4 and a 6-character
    // name, 3 are copied and 3 is returned.
    int n = std::min<int>(count - 1, int(std::strlen(name)));
    std::memcpy(face, name, size_t(n));
    face[n] = 0;
    return n;
}
