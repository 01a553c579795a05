// The display's bitmap fonts: the proportional system font, the Helv faces and the fixed-pitch font.
#pragma once

#include <cstdint>

namespace gdi {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;
constexpr int kDefaultChar = 128;  // drawn as an open box, as are the other codes the faces lack

struct FontGlyph {
    int8_t advance;  // pen movement after the glyph
    int8_t left;     // first inked column, from the pen position
    int8_t width;    // inked columns
    uint16_t row;    // index of the glyph's first cell row in the font's rows
};

struct BitmapFont {
    const char* face;
    int height;           // cell height
    int ascent;           // cell rows above the baseline
    int internalLeading;  // cell rows above the em square
    int aveCharWidth;     // the advance of "x"
    int maxCharWidth;
    int weight;
    bool fixedPitch;
    const FontGlyph* glyphs;  // kFirstChar..kLastChar (Latin-1)
    const uint32_t* rows;     // `height` rows per glyph, bit 31 = the glyph's column `left`

    // Control codes show the default character.
    const FontGlyph& glyph(unsigned char c) const { return glyphs[(c < kFirstChar ? kDefaultChar : c) - kFirstChar]; }
};

// Helv in two weights at 8, 10 and 12 points on the display.
extern const BitmapFont kHelv8;
extern const BitmapFont kHelv8Bold;
extern const BitmapFont kHelv10;
extern const BitmapFont kHelv10Bold;
extern const BitmapFont kHelv12;
extern const BitmapFont kHelv12Bold;
extern const BitmapFont kSystemFont;  // bold, proportional, 16 pixels high
const BitmapFont& FixedFont();       // 8 × 16 cells

// The font a logical font asks for: the face and size nearest to its height (negative: the em height),
// weight and pitch. Unknown faces take Helv; "System" and fixed-pitch requests their own fonts.
const BitmapFont& MatchFont(const char* face, int height, int weight, bool fixedPitch);

}  // namespace gdi
