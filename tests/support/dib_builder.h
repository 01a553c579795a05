// Packed DIBs put together from their parts (a 40-byte header, a colour table, the stored pixels), for the
// tests and the benchmarks.
#pragma once

#include <cstring>
#include <vector>

#include "windows.h"

namespace testsupport {

// The bytes of an uncompressed row of `width` pixels of `bits` each, padded to 4 bytes.
inline DWORD DibStride(int width, int bits) { return DWORD(((width * bits + 31) / 32) * 4); }

// The palette index of pixel (x, y from the top) in the stored rows of a 1-, 4- or 8-bit DIB.
inline int DibIndex(const BYTE* pixels, const BITMAPINFOHEADER& header, int x, int y) {
    const int bits = header.biBitCount;
    const BYTE* row = pixels + size_t(header.biHeight - 1 - y) * DibStride(header.biWidth, bits);
    if (bits == 8) return row[x];
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

// A 40-byte header; biSizeImage is left 0 for the caller to set where the picture needs it.
inline BITMAPINFOHEADER DibHeader(int width, int height, int bits, DWORD compression = BI_RGB,
                                  DWORD colorsUsed = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = compression;
    h.biClrUsed = colorsUsed;
    return h;
}

// One zeroed movable block: the header, `tableBytes` of colour table and `pixelBytes` of pixels, in that order.
// A null `table` or `pixels` leaves that part zero. A null handle when the memory cannot be had.
inline HGLOBAL PackDib(const BITMAPINFOHEADER& header, const void* table, DWORD tableBytes, const void* pixels,
                       DWORD pixelBytes) {
    HGLOBAL block = GlobalAlloc(GHND, 40 + tableBytes + pixelBytes);
    if (!block) return block;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(p, &header, 40);
    if (table && tableBytes) std::memcpy(p + 40, table, tableBytes);
    if (pixels && pixelBytes) std::memcpy(p + 40 + tableBytes, pixels, pixelBytes);
    GlobalUnlock(block);
    return block;
}

inline HGLOBAL PackDib(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colors,
                       const std::vector<BYTE>& pixels) {
    return PackDib(header, colors.data(), DWORD(colors.size() * 4), pixels.data(), DWORD(pixels.size()));
}

}  // namespace testsupport
