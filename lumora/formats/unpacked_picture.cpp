/*
 * Converts between an UnpackedPicture, with top-down rows of one byte per index or red, green,
 * blue per pixel, and a packed DIB with bottom-up padded rows, blue-first colours and 1 or 4-bit
 * pixels packed into bytes. PackUnpackedPicture builds a zeroed global block holding the header,
 * the colour table and, if asked, the pixels. UnpackDib reads a plain DIB through DibView and
 * gives any index outside the colour table a black entry of its own.
 */
#include "unpacked_picture.h"

#include <algorithm>
#include <cstring>

#include "image/packed_dib.h"

// An empty colour table counts as gray.
bool UnpackedPicture::grayColors() const {
    for (const RGBQUAD& c : colors)
        if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue) return false;
    return true;
}

HGLOBAL PackUnpackedPicture(const UnpackedPicture& picture, bool withPixels) {
    const WORD bits = WORD(picture.bits);
    const DWORD count = bits == 24 ? 0 : DWORD(picture.colors.size());
    BITMAPINFOHEADER h = PlainDibHeader(DWORD(picture.width), DWORD(picture.height), bits, count);
    const DWORD stride = RowStride(DWORD(picture.width), bits);
    // 40 bytes of header, then 4 bytes per colour entry, then the pixels; the zero fill matters
    // because packed pixels are ORed into their bytes and the row padding has to stay 0.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * count + (withPixels ? h.biSizeImage : 0));
    if (!block) return 0;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(p, &h, sizeof h);
    if (count) std::memcpy(p + 40, picture.colors.data(), 4 * count);
    BYTE* area = p + 40 + 4 * count;
    for (int32_t y = 0; withPixels && y < picture.height; ++y) {
        // The top-down row y becomes the stored row height - 1 - y.
        BYTE* to = area + DWORD(picture.height - 1 - y) * stride;
        const BYTE* from = picture.row(y);
        if (bits == 24) {
            for (int32_t x = 0; x < picture.width; ++x, from += 3, to += 3) {
                // The stored 24-bit pixel is blue, green, red.
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        } else if (bits == 8) {
            std::memcpy(to, from, size_t(picture.width));
        } else {
            // The first pixel takes the high bits: at 4 bits, x = 3 goes to byte 1 with a shift of
            // (2 - 1 - 1) * 4 = 0, the low nibble.
            const int perByte = 8 / bits;
            for (int32_t x = 0; x < picture.width; ++x)
                to[x / perByte] |= BYTE(from[x] << ((perByte - 1 - x % perByte) * bits));
        }
    }
    GlobalUnlock(block);
    return block;
}

bool UnpackDib(HGLOBAL dib, UnpackedPicture& out, std::string& why) {
    DibView view(dib, DibRules{.form = DibForm::kPlain, .maxSide = kMaxUnpackedSide});
    if (!view) {
        why = "not a picture of plain 1, 4, 8 or 24-bit rows";
        return false;
    }
    out.width = view.width;
    out.height = view.height;
    out.bits = view.bits;
    out.colors.clear();
    if (view.bits != 24) {
        // A biClrUsed of 0 means the full 2^bits table, and a larger count is cut to 2^bits: a
        // 4-bit picture with 0 gets 16 entries.
        const int entries = int(view.header.biClrUsed ? view.header.biClrUsed : 1u << view.bits);
        out.colors.assign(view.colors(), view.colors() + std::min(entries, 1 << view.bits));
    }
    out.pixels.assign(size_t(out.width) * size_t(out.height) * size_t(out.bytesPerPixel()), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        const BYTE* from = view.pixels + DWORD(out.height - 1 - y) * view.rowLength;
        BYTE* to = out.row(y);
        if (view.bits == 24) {
            for (int32_t x = 0; x < out.width; ++x, from += 3, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        } else if (view.bits == 8) {
            std::memcpy(to, from, size_t(out.width));
        } else {
            const int perByte = 8 / view.bits;
            const int mask = (1 << view.bits) - 1;
            for (int32_t x = 0; x < out.width; ++x)
                to[x] = BYTE((from[x / perByte] >> ((perByte - 1 - x % perByte) * view.bits)) & mask);
        }
    }
    // An index behind the table shows black, as the display shows it.
    if (out.bits != 24 && out.colors.size() < (1u << out.bits)) {
        // Every index at or past the table becomes the table's size; if any pixel now holds that
        // index, a black entry is appended for it. With 6 entries, index 200 becomes 6 and the
        // table grows to 7.
        for (BYTE& index : out.pixels)
            if (index >= out.colors.size()) index = BYTE(out.colors.size());
        if (std::any_of(out.pixels.begin(), out.pixels.end(), [&](BYTE i) { return i >= out.colors.size(); }))
            out.colors.push_back(RGBQUAD{});
    }
    return true;
}
