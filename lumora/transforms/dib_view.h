// A locked packed DIB with its geometry checked against the block that holds it.
#pragma once

#include "windows.h"

struct DibView {
    HGLOBAL handle;
    BYTE* block = nullptr;
    BITMAPINFOHEADER header{};  // completed copy: biSizeImage and biClrUsed filled in
    DWORD headerBytes = 0;      // biSize + colour table
    BYTE* pixels = nullptr;
    DWORD rowLength = 0;
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;
};

enum class RowLengthFrom { kWidth, kSizeImage };

// Locks `dib` when it is a 40-byte header over plain rows of 1, 4, 8 or 24 bits that the block really
// holds, with rows of `RowStride` (kWidth) or biSizeImage / biHeight (kSizeImage) bytes. Returns false,
// unlocked, otherwise.
bool LockDibView(HGLOBAL dib, RowLengthFrom rows, DibView& view);
void UnlockDibView(DibView& view);

// Pixel access for the packed formats: 1 bit (top bit first) and 4 bits (high nibble first).
inline int GetPixel1(const BYTE* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline int GetPixel4(const BYTE* row, int32_t x) { return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; }
// Setters OR into rows that start zeroed.
inline void OrPixel1(BYTE* row, int32_t x, int v) { row[x >> 3] = BYTE(row[x >> 3] | (v << (7 - (x & 7)))); }
inline void OrPixel4(BYTE* row, int32_t x, int v) { row[x >> 1] = BYTE(row[x >> 1] | ((x & 1) ? v : v << 4)); }

// Allocates a movable block of `bytes`, returning 0 for sizes a block cannot have.
HGLOBAL AllocResult(uint64_t bytes);
