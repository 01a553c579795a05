// The GIF reader: screen descriptor, colour table and extensions into a DIB header; the first image's
// pixels through the row sink.
#pragma once

#include "decode_result.h"
#include "windows.h"

// Called after "GI" was seen at the start of the file; leaves the file at the image descriptor.
HGLOBAL ReadGifHeader(HFILE file);
// Decodes the first image into `area` (H rows, or one row kept at the base), drawing finished rows on `dc`
// when it is not 0, through `quickDitherTable` when there is one. Works on RowSink, GifImage, GifReader and
// LzwTables. Not ok when the data ended early or broke the rules, or when a stop or quit request (or a lack of
// memory for the decoder) ended it; the bottom margin is then left as it was.
DecodeResult DecodeGif(HFILE file, BYTE* area, BOOL rowsStayAtBase, HDC dc, const BITMAPINFOHEADER* drawHeader,
                       HGLOBAL quickDitherTable);
