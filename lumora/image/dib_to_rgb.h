// A packed DIB's picture as plain RGB, rows top-down: what other image tools take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, red first
};

// Uncompressed 1, 4, 8 and 24-bit blocks with a 40-byte header. An index behind the colour table gives
// black. On failure returns false and says why in `why`.
bool DibToRgb(HGLOBAL block, RgbPicture& out, std::string& why);
