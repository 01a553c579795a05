// A picture with one byte per palette index or three per colour, rows top-down: the form the PNG and netpbm
// readers and writers work in, and the packed DIB it comes from or goes to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

struct UnpackedPicture {
    int32_t width = 0;
    int32_t height = 0;
    int bits = 8;                 // 1, 4 or 8: indexed through `colors`; 24: red, green, blue per pixel
    std::vector<RGBQUAD> colors;  // at most 2^bits entries for an indexed picture
    std::vector<BYTE> pixels;     // width * height indices, or width * height * 3 colour bytes

    int bytesPerPixel() const { return bits == 24 ? 3 : 1; }
    BYTE* row(int32_t y) { return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel()); }
    const BYTE* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel()); }
    // True when every entry is a gray (red, green and blue equal).
    bool grayColors() const;
};

// Sides the packed DIB allows: row loops and window sizes use 16 bits.
constexpr int32_t kMaxUnpackedSide = 32767;

// A packed DIB (bottom-up rows, 40-byte header) holding the picture, or with `withPixels` false only its
// header and colour table; 0 when memory runs out.
HGLOBAL PackUnpackedPicture(const UnpackedPicture& picture, bool withPixels = true);

// The plain 1, 4, 8 or 24-bit rows of a packed DIB; false with the reason in `why` for anything else.
bool UnpackDib(HGLOBAL dib, UnpackedPicture& out, std::string& why);
