// Palettes and display bitmaps: the logical palette of an image, LTE-gray and quick-dither display, the
// display bitmap, and palette copies for the clipboard.
#pragma once

#include "windows.h"

// 13 display colours serving as gray levels, darkest first (blue, green, red).
extern const RGBTRIPLE LteGrayTable[13];
// 8 colours by a 3-bit number: bit 0 red, bit 1 green, bit 2 blue.
extern const RGBQUAD QuickDitherColors[8];
// 4 × 4 ordered-dither thresholds, index 4 × (row mod 4) + (column mod 4).
extern const uint16_t DitherThresholds[16];

// 256 bytes of screen-gamma compensation, allocated on first use and kept; the image-adjustment dialog
// clears GammaCompensationValid when it changes ScreenGamma.
extern HLOCAL GammaCompensationTable;
extern int16_t GammaCompensationValid;

HPALETTE BuildImagePalette(const void* header);
HPALETTE PaletteFromDib(HGLOBAL block);
HGLOBAL BuildQuickDitherTable(const void* header);
int16_t BuildGammaCompensationTable();
// Frees the gamma compensation and quick-dither tables; the program calls it as it ends.
void FreeDitherTables();
// Turns `count` 8-bit pixels into a 4-bit row of QuickDitherColors indices, high nibble first. `row` is
// counted from the top of the picture.
void QuickDitherRow(const BYTE* source, BYTE* output, UINT count, int16_t row, const BYTE* table);
HBITMAP MakeDisplayBitmap(HGLOBAL dib, HPALETTE palette, HGLOBAL info);
void ApplyQuickDitherSetting(int16_t force);
HPALETTE CopyPaletteHandle(HPALETTE palette);
HPALETTE SystemPaletteCopy(HDC dc, int16_t count);
