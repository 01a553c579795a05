// Pictures between the platform's clipboard (packed DIBs) and the desktop's (PNG and BMP files).
#pragma once

#include <cstdint>
#include <vector>

// An uncompressed DIB of 1, 4, 8, 24 or 32 bits as an 8-bit RGB PNG; empty when the DIB cannot be read.
std::vector<uint8_t> PngFromDib(const std::vector<uint8_t>& dib);
// A PNG as a bottom-up 24-bit DIB (alpha dropped, 16-bit samples rounded to 8); empty when the PNG cannot be read.
std::vector<uint8_t> DibFromPng(const std::vector<uint8_t>& png);
// A BMP file is its file header and the DIB.
std::vector<uint8_t> BmpFromDib(const std::vector<uint8_t>& dib);
std::vector<uint8_t> DibFromBmp(const std::vector<uint8_t>& bmp);
