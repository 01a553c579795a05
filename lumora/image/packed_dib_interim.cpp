// Stand-ins for the packed DIB sizes until the packed DIB module lands; removed on that merge.
#include <cstring>

#include "packed_dib.h"

// Reads the header straight through the info layout. A 12-byte core header's bit count comes from
// its own layout. Otherwise a nonzero biClrUsed, cut to 16 bits, wins over the full count for
// biBitCount. 24 bits gives 0.
UINT ColorCount(const void* header) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    int bits;
    if (h->biSize == 12) {
        bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
    } else {
        if (h->biClrUsed != 0) return UINT(h->biClrUsed & 0xFFFF);
        bits = h->biBitCount;
    }
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

UINT ColorTableBytes(const void* header) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    return UINT(ColorCount(header) * (h->biSize == 12 ? 3 : 4));
}

// Copies a full 40 bytes, whatever the block's size. It then fills a zero biSizeImage and
// biClrUsed for non-core headers. `out` must not be null.
BOOL GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* out) {
    if (!block) return 0;
    void* p = GlobalLock(block);
    if (!p) return 0;
    std::memcpy(out, p, sizeof *out);
    if (out->biSize != 12) {
        if (out->biSizeImage == 0) out->biSizeImage = RowStride(DWORD(out->biWidth), out->biBitCount) * DWORD(out->biHeight);
        if (out->biClrUsed == 0) out->biClrUsed = ColorCount(out);
    }
    GlobalUnlock(block);
    return 1;
}
