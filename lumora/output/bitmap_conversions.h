// Conversions between device bitmaps and packed DIBs, and the re-capture of the document's picture through
// the display driver at another depth or compression.
#pragma once

#include "windows.h"

// A new packed DIB read from `bitmap` with GetDIBits at `bits` per pixel (0: the bitmap's own depth) and
// `compression` (BI_RGB, BI_RLE8 or BI_RLE4), the colours taken through `palette` (0: the default palette).
// 0 when the bitmap is 0, memory is short or the display cannot read it in that form.
HGLOBAL CaptureDibFromBitmap(HBITMAP bitmap, DWORD compression, WORD bits, HPALETTE palette);

// A new bitmap holding the part of `bitmap` inside `rect`, or 0.
HBITMAP CropBitmap(HBITMAP bitmap, const RECT* rect);
// A new bitmap with the same picture, or 0.
HBITMAP CopyBitmap(HBITMAP bitmap);

// The picture's pixels read anew from CurrentFileName (a GIF decoded at once), as a new block the caller
// owns; 0 without a file name or when it cannot be read.
HGLOBAL PictureFromFile();

// A bitmap of the whole picture as the screen would show it: a copy of DisplayBitmap, else one made from
// ImageDib (or from the file, whose picture then stays as ImageDib). 0 without a picture.
HBITMAP WholePictureBitmap();

// Rebuilds ImageDib in `compression` and `bits` by reading the whole picture back through the display
// driver, whatever the selection, and returns it. ImageDibCompressed follows the compression. When the new
// colours are no longer those the display header and palette describe, those are rebuilt from the new
// picture (and a saved colour table, which no longer fits, is dropped).
// 0 without a picture or when the capture fails; the document then keeps its picture unchanged, so the
// result must not be stored over ImageDib.
HGLOBAL RecaptureImageDib(DWORD compression, WORD bits);
