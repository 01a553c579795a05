// PCX files made by the tests, and the decoding of a PCX file into a picture of palette indices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"

namespace pcxtest {

struct PcxSpec {
    int version = 5;
    int bitsPerPixel = 8;
    int planes = 1;
    int xmin = 0, ymin = 0, xmax = 3, ymax = 3;
    int bytesPerLine = 4;
    std::vector<uint8_t> headerPalette;  // up to 48 bytes at offset 16; default: entry i = (i, 2i, 3i)
    std::vector<uint8_t> data;           // the coded image data
    std::vector<uint8_t> tail;           // bytes after the data (a 0x0C palette, for instance)
};
std::vector<uint8_t> BuildPcx(const PcxSpec& spec);
// The 769-byte palette block: 0x0C and 256 entries, entry i = (255 - i, i, i / 2).
std::vector<uint8_t> MarkedPalette();

struct DecodedPcx {
    bool headerRead = false;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<uint8_t> pixels;
    long positionAfterHeader = -1;
    int Stride() const { return int(((header.biBitCount * header.biWidth + 31) / 32) * 4); }
    int Index(int x, int y) const;
    std::vector<uint8_t> Rgb() const;  // top-down red-green-blue triples
};
DecodedPcx DecodePcxFile(const std::filesystem::path& path, uint8_t fill = 0);

}  // namespace pcxtest
