// The transforms' view of a packed DIB and the pixel access they share.
#pragma once

#include "image/packed_dib.h"
#include "windows.h"

// Pixel access for the packed formats: 1 bit (top bit first) and 4 bits (high nibble first).
inline int GetPixel1(const BYTE* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline int GetPixel4(const BYTE* row, int32_t x) { return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; }
// Setters OR into rows that start zeroed.
inline void OrPixel1(BYTE* row, int32_t x, int v) { row[x >> 3] = BYTE(row[x >> 3] | (v << (7 - (x & 7)))); }
inline void OrPixel4(BYTE* row, int32_t x, int v) { row[x >> 1] = BYTE(row[x >> 1] | ((x & 1) ? v : v << 4)); }

// Allocates a movable block of `bytes`, returning 0 for sizes a block cannot have.
HGLOBAL AllocResult(uint64_t bytes);

// A new block, returned locked in `out`, with the view's header and colour table for a width x height
// picture of plain rows; its biSizeImage counts the rows made. 0 when there is no memory for it.
HGLOBAL NewPictureLike(const DibView& view, int32_t width, int32_t height, BYTE*& out);
