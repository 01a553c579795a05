// A packed DIB's picture as plain RGB.
#include "dib_to_rgb.h"

#include "packed_dib.h"

namespace {

std::string compressionName(DWORD compression) {
    switch (compression) {
        case BI_RLE8: return "RLE8";
        case BI_RLE4: return "RLE4";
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

}  // namespace

bool DibToRgb(HGLOBAL block, RgbPicture& out, std::string& why) {
    DibView v(block, DibRules{.maxSide = 32767, .wholeColorTable = true});
    if (!v) {
        why = refusal(v);
        return false;
    }
    const BITMAPINFOHEADER& h = v.header;
    const unsigned bits = h.biBitCount;
    const DWORD stride = v.rowLength;
    const UINT colors = ColorCount(&h);
    const BYTE* table = v.block + h.biSize;
    const BYTE* pixels = v.pixels;
    out.width = int(h.biWidth);
    out.height = int(h.biHeight);
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    uint8_t* dst = out.rgb.data();
    for (int y = 0; y < out.height; ++y) {
        const BYTE* row = pixels + size_t(out.height - 1 - y) * stride;  // stored bottom-up
        for (int x = 0; x < out.width; ++x, dst += 3) {
            if (bits == 24) {
                dst[0] = row[3 * x + 2];
                dst[1] = row[3 * x + 1];
                dst[2] = row[3 * x];
                continue;
            }
            unsigned index;
            if (bits == 8) index = row[x];
            else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            else index = (row[x / 8] >> (7 - x % 8)) & 1;
            if (index < colors) {
                dst[0] = table[4 * index + 2];
                dst[1] = table[4 * index + 1];
                dst[2] = table[4 * index];
            }
        }
    }
    return true;
}
