// Small GIF files made by the tests: LZW code streams with their widths, sub-blocks, whole files; and the
// decoding of a GIF file into a picture of palette indices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/decode_result.h"
#include "windows.h"

namespace giftest {

struct Code {
    int value;
    int width;
};

// The widths an encoder uses for `codes` with minimum code size m: an entry is added for every code but
// the first after a clear, until 4096; the width grows when the next free code reaches 2^width.
std::vector<Code> WithWidths(int m, const std::vector<int>& codes);
// Packs codes least significant bit first.
std::vector<uint8_t> PackCodes(const std::vector<Code>& codes);
// Cuts data into sub-blocks of `blockSize` bytes, optionally closed by a size byte 0.
std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& data, int blockSize, bool terminate = true);

// Codes of a plain LZW encoding of `pixels` (clear first, end last), as a GIF encoder writes them.
std::vector<int> EncodeLzw(int m, const std::vector<uint8_t>& pixels);

struct GifSpec {
    int screenWidth = 4;
    int screenHeight = 4;
    int globalColours = 4;  // 0: no global table; else 2..256, a power of two
    int background = 0;
    std::vector<std::vector<uint8_t>> extensions;  // raw blocks placed before the image
    int left = 0, top = 0, width = 4, height = 4;
    bool interlaced = false;
    int localColours = 0;
    int minCodeSize = 2;
    std::vector<uint8_t> imageData;  // sub-blocks after the minimum code size byte
    bool trailer = true;
};
// Colour i of a test table is (i, 255 - i, i * 7 mod 256) for the global table and (255 - i, i, 99) for a
// local one.
std::vector<uint8_t> BuildGif(const GifSpec& spec);
// The pixel data of a picture in image order, coded at minimum code size m into terminated sub-blocks.
std::vector<uint8_t> ImageData(int m, const std::vector<uint8_t>& pixels, int blockSize = 255);

struct DecodedPicture {
    bool headerRead = false;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;  // the whole colour-table area
    std::vector<uint8_t> pixels;   // the pixel area, bottom-up rows
    int result = -1;  // 0 when the decode read all the data, 1 when it ended early
    DecodeResult decodeResult = DecodeResult::ok;

    int Stride() const { return int(((header.biBitCount * header.biWidth + 31) / 32) * 4); }
    int Index(int x, int y) const;  // y counted from the top
    // RGB rows top-down through the colour table.
    std::vector<uint8_t> Rgb() const;
};

// Reads the header and, when asked, decodes into a zeroed pixel area of biSizeImage bytes (or `fill`).
DecodedPicture DecodeGifFile(const std::filesystem::path& path, bool decode = true, uint8_t fill = 0);

}  // namespace giftest
