// The GIF reader: screen descriptor, colour table and extensions into a DIB header; the first image's
// pixels through the row sink.
#pragma once

#include "windows.h"

// Called after "GI" was seen at the start of the file; leaves the file at the image descriptor.
HGLOBAL ReadGifHeader(HFILE file);
// Decodes the first image into `area` (H rows, or one row kept at the base), drawing finished rows on `dc`
// when it is not 0. Returns 1 when a stop or quit request ended it.
int DecodeGif(HFILE file, BYTE* area, BOOL rowsStayAtBase, HDC dc, const BITMAPINFOHEADER* drawHeader);
