// A packed DIB's picture as plain RGB.
#include "dib_to_rgb.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "packed_dib.h"

namespace {

std::string compressionName(DWORD compression) {
    switch (compression) {
        case BI_RLE8: return "RLE8";
        case BI_RLE4: return "RLE4";
        // Compressions other than the two RLE kinds are named by their number.
        default: return "compression " + std::to_string(compression);
    }
}

// Why a picture was refused, in words.
std::string refusal(const DibView& v) {
    const BITMAPINFOHEADER& h = v.header;
    switch (v.fault) {
        case DibFault::kHeaderSize: return "header of " + std::to_string(h.biSize) + " bytes";
        case DibFault::kCompression: return compressionName(h.biCompression) + " pixels: only plain rows convert to RGB";
        case DibFault::kBitCount: return std::to_string(h.biBitCount) + " bits per pixel";
        case DibFault::kSize: return "bad picture size";
        case DibFault::kColorTable: return "colour table too large";  // its 16-bit byte size wrapped
        case DibFault::kPixelBytes: return "pixel rows run past the block";
        default: return "no image";
    }
}

// A colour table entry as the 3 bytes of an RGB pixel, red first, in the low bytes; black behind the table.
using RgbTable = std::array<uint32_t, 256>;

// Stored entries are blue, green, red and a fourth byte, so bytes 2, 1 and 0 go to the low, middle
// and high bytes; on a little-endian machine putRgb then stores red first. Entries past `colors`
// stay 0, which is black.
RgbTable rgbTable(const BYTE* table, UINT colors) {
    RgbTable out{};
    for (UINT i = 0; i < colors && i < 256; ++i)
        out[i] = uint32_t(table[4 * i + 2]) | uint32_t(table[4 * i + 1]) << 8 | uint32_t(table[4 * i]) << 16;
    return out;
}

// Each writes one row of `width` pixels; `dst` has one byte to spare behind the row, which the 4-byte stores of
// the indexed rows may overwrite.
using RowConverter = void (*)(const BYTE* row, int width, const RgbTable& table, uint8_t* dst);

void rowFrom24(const BYTE* row, int width, const RgbTable&, uint8_t* dst) {
    for (int x = 0; x < width; ++x) {
        dst[3 * x] = row[3 * x + 2];
        dst[3 * x + 1] = row[3 * x + 1];
        dst[3 * x + 2] = row[3 * x];
    }
}

// Stores 4 bytes, one past the pixel; the extra byte is overwritten by the next pixel to the
// right, or falls in the spare byte behind the row.
inline void putRgb(uint8_t* dst, uint32_t rgb) { std::memcpy(dst, &rgb, 4); }

void rowFrom8(const BYTE* row, int width, const RgbTable& table, uint8_t* dst) {
    for (int x = 0; x < width; ++x) putRgb(dst + 3 * x, table[row[x]]);
}

// The high nibble is the left pixel; with an odd width, for example 5, the last pixel is the high
// nibble of byte 2.
void rowFrom4(const BYTE* row, int width, const RgbTable& table, uint8_t* dst) {
    int x = 0;
    for (; x + 1 < width; x += 2, dst += 6) {
        const BYTE b = row[x / 2];
        putRgb(dst, table[b >> 4]);
        putRgb(dst + 3, table[b & 0x0F]);
    }
    if (x < width) putRgb(dst, table[row[x / 2] >> 4]);
}

void rowFrom1(const BYTE* row, int width, const RgbTable& table, uint8_t* dst) {
    // Bit 7 of each byte is the leftmost pixel.
    for (int x = 0; x < width; ++x) putRgb(dst + 3 * x, table[(row[x / 8] >> (7 - x % 8)) & 1]);
}

RowConverter rowConverter(unsigned bits) {
    switch (bits) {
        case 24: return rowFrom24;
        case 8: return rowFrom8;
        case 4: return rowFrom4;
        // Any bit count other than 24, 8 or 4 is converted as 1 bit.
        default: return rowFrom1;
    }
}

// About 64 KB of RGB a band.
constexpr size_t kBandBytes = 64 * 1024;

int bandRowsOf(int width, int height) {
    const size_t rowBytes = size_t(width) * 3;
    // For example, width 1000 gives 3000 bytes a row and 65536 / 3000 = 21 rows a band, clamped
    // between 1 and the height; width 0 counts as 1 byte a row.
    return int(std::clamp<size_t>(kBandBytes / std::max<size_t>(rowBytes, 1), 1, size_t(std::max(height, 1))));
}

}  // namespace

// The extra byte is the spare that the 4-byte stores may write behind the band's last row.
size_t RgbBandBytes(int width, int height) { return size_t(width) * 3 * size_t(bandRowsOf(width, height)) + 1; }

bool DibToRgbBands(HGLOBAL block, const std::function<bool(int width, int height)>& size, const RgbBandSink& band,
                   std::string& why) {
    DibView v(block, DibRules{.maxSide = 32767, .wholeColorTable = true});
    if (!v) {
        why = refusal(v);
        return false;
    }
    const BITMAPINFOHEADER& h = v.header;
    const int width = int(h.biWidth);
    const int height = int(h.biHeight);
    why.clear();
    // A `size` callback that refuses ends the conversion with false and an empty `why`.
    if (!size(width, height)) return false;
    const RgbTable table = rgbTable(v.block + h.biSize, ColorCount(&h));
    const RowConverter convert = rowConverter(h.biBitCount);
    const size_t rowBytes = size_t(width) * 3;
    const int bandRows = bandRowsOf(width, height);
    std::vector<uint8_t> buffer(RgbBandBytes(width, height));
    // Rows are delivered top-down in bands; a sink that returns false stops the conversion, again
    // with `why` empty.
    for (int y = 0; y < height;) {
        const int rows = std::min(bandRows, height - y);
        for (int i = 0; i < rows; ++i, ++y)  // stored bottom-up
            convert(v.pixels + size_t(height - 1 - y) * v.rowLength, width, table, buffer.data() + rowBytes * i);
        if (!band(buffer.data(), rows)) return false;
    }
    return true;
}

bool DibToRgb(HGLOBAL block, RgbPicture& out, std::string& why) {
    out.rgb.clear();
    return DibToRgbBands(
        block,
        [&out](int width, int height) {
            out.width = width;
            out.height = height;
            out.rgb.reserve(size_t(width) * size_t(height) * 3);
            return true;
        },
        [&out](const uint8_t* rgb, int rows) {
            // Only rows * width * 3 bytes are appended, so the spare byte behind the band never
            // reaches the picture.
            out.rgb.insert(out.rgb.end(), rgb, rgb + size_t(out.width) * 3 * size_t(rows));
            return true;
        },
        why);
}
