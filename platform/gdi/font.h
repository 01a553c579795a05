// The built-in bitmap font.
#pragma once

#include <cstdint>

namespace gdi {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kAscent = 12;  // rows above the baseline
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;

// 16 rows of 8 pixels, the leftmost pixel in the most significant bit.
const uint8_t* GlyphRows(unsigned char c);

}  // namespace gdi
