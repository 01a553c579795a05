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

}  // namespace

bool DibToRgb(HGLOBAL block, RgbPicture& out, std::string& why) {
    BITMAPINFOHEADER h;
    if (!GetDibHeader(block, &h)) {
        why = "no image";
        return false;
    }
    if (h.biSize != 40) {
        why = "header of " + std::to_string(h.biSize) + " bytes";
        return false;
    }
    if (h.biCompression != BI_RGB) {
        why = compressionName(h.biCompression) + " pixels: not supported yet";
        return false;
    }
    const unsigned bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        why = std::to_string(bits) + " bits per pixel";
        return false;
    }
    if (h.biWidth < 1 || h.biHeight < 1 || h.biWidth > 32767 || h.biHeight > 32767) {
        why = "bad picture size";
        return false;
    }
    const DWORD stride = RowStride(DWORD(h.biWidth), bits);
    const UINT colors = ColorCount(&h);
    if (DWORD(colors) * 4 != ColorTableBytes(&h)) {
        why = "colour table too large";  // its 16-bit byte size wrapped
        return false;
    }
    const uint64_t rowsEnd = uint64_t(h.biSize) + ColorTableBytes(&h) + uint64_t(stride) * DWORD(h.biHeight);
    if (rowsEnd > GlobalSize(block)) {
        why = "pixel rows run past the block";
        return false;
    }

    const auto* base = static_cast<const BYTE*>(GlobalLock(block));
    if (!base) {
        why = "no image";
        return false;
    }
    const BYTE* table = base + h.biSize;
    const BYTE* pixels = table + ColorTableBytes(&h);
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
    GlobalUnlock(block);
    return true;
}
