// The packed DIB: derived sizes, the completed header copy and the small block operations.
#include "packed_dib.h"

#include <cstring>

namespace {

// Field offsets shared by both header kinds.
constexpr size_t kSizeOffset = 0;
constexpr size_t kCoreBitCountOffset = 10;
constexpr size_t kBitCountOffset = 14;
constexpr size_t kClrUsedOffset = 32;

WORD readWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD readDword(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

UINT colorsForBitCount(WORD bits) {
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;  // 24 bits and every count that is not 1, 4 or 8
    }
}

}  // namespace

UINT ColorCount(const void* header) {
    const auto* p = static_cast<const BYTE*>(header);
    if (readDword(p + kSizeOffset) == 12) return colorsForBitCount(readWord(p + kCoreBitCountOffset));
    DWORD used = readDword(p + kClrUsedOffset);
    if (used != 0) return UINT(used & 0xFFFF);
    return colorsForBitCount(readWord(p + kBitCountOffset));
}

UINT ColorTableBytes(const void* header) {
    const auto* p = static_cast<const BYTE*>(header);
    UINT entry = readDword(p + kSizeOffset) == 12 ? 3 : 4;
    return UINT(ColorCount(header) * entry);  // 16-bit, as the table must lie in the block's first segment
}

BOOL GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* out) {
    if (!block || !out) return 0;
    const auto* p = static_cast<const BYTE*>(GlobalLock(block));
    if (!p) return 0;
    // A small core-header block may hold fewer than 40 bytes; the rest of the copy stays zero.
    DWORD have = GlobalSize(block);
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, p, have < sizeof *out ? have : sizeof *out);
    GlobalUnlock(block);
    if (out->biSize != 12) {
        if (out->biSizeImage == 0)
            out->biSizeImage = RowStride(DWORD(out->biWidth), out->biBitCount) * DWORD(out->biHeight);
        if (out->biClrUsed == 0) out->biClrUsed = ColorCount(out);
    }
    return 1;
}

HGLOBAL InfoFromEntries(const BITMAPINFOHEADER* header, const PALETTEENTRY* entries) {
    if (!header || header->biSize != 40) return 0;
    UINT n = ColorCount(header);
    if (n > 0 && !entries) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(header->biSize) + ColorTableBytes(header));
    if (!block) return 0;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(p, header, sizeof *header);
    BYTE* table = p + header->biSize;
    for (UINT i = 0; i < n; ++i) {
        table[4 * i + 0] = entries[i].peBlue;
        table[4 * i + 1] = entries[i].peGreen;
        table[4 * i + 2] = entries[i].peRed;
        table[4 * i + 3] = entries[i].peFlags;
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL DuplicateBlock(HGLOBAL source) {
    if (!source) return 0;
    DWORD size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!copy) return 0;
    const void* from = GlobalLock(source);
    void* to = GlobalLock(copy);
    if (!from || !to) {
        if (from) GlobalUnlock(source);
        if (to) GlobalUnlock(copy);
        GlobalFree(copy);
        return 0;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}
