// A packed DIB's picture as plain RGB, rows top-down: what other image tools take.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "windows.h"

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, red first
};

// Takes `rows` converted rows, top-down, 3 bytes a pixel and no padding; false stops the conversion.
using RgbBandSink = std::function<bool(const uint8_t* rgb, int rows)>;

// Converts uncompressed 1, 4, 8 and 24-bit blocks with a 40-byte header a band of rows at a time, so only one
// band is held beside the picture. `size(width, height)` is told the picture's size before the first band. An
// index behind the colour table gives black. Returns false when the block is refused (`why` says why) or when
// a sink stopped (`why` left empty).
bool DibToRgbBands(HGLOBAL block, const std::function<bool(int width, int height)>& size, const RgbBandSink& band,
                   std::string& why);
// The bytes DibToRgbBands holds for its band of a picture of that size.
size_t RgbBandBytes(int width, int height);

// The whole picture at once.
bool DibToRgb(HGLOBAL block, RgbPicture& out, std::string& why);
