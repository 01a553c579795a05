// Resizing by pixel replication, optionally reducing the colours to a small table by error diffusion.
#pragma once

#include "windows.h"

struct RowSinkRecord;

// A new DIB of `width` x `height` (1 to 32767 each) made from `dib` by replicating and dropping pixels and
// rows. With a target table of `count` colours (2 or 16 from every caller) the pixels are dithered to it
// and written through the row sink, drawn on `dc` with `drawHeader` when `dc` is not 0. Returns 0 on
// failure; when a quit request ends it early, the partly filled result.
HGLOBAL ResizeDib(HGLOBAL dib, int16_t width, int16_t height, const RGBQUAD* table, int16_t count, HDC dc,
                  const BITMAPINFOHEADER* drawHeader);

// Dithers one scaled row into `outRow` through `sink`. `row` holds one palette index per pixel, or
// blue, green, red per pixel when `sourceColors` is null (a 24-bit source). `errors` holds 3 words per pixel
// (1 in black-and-white mode, count <= 2) carried from row to row.
void DitherRow(RowSinkRecord& sink, const BYTE* row, BYTE* outRow, int width, const RGBQUAD* sourceColors,
               const RGBQUAD* table, int count, int16_t* errors);
