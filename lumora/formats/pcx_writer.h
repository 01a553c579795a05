// The PCX writer: version 5, one plane, run-length encoded.
#pragma once

#include "windows.h"

// Writes a 1, 4 or 8-bit image; 1-bit images keep 1 bit per pixel, others become 8 bits per pixel with
// a 256-colour palette at the end. Returns 1 on success; 0 on failure, with a file of that name as it was and
// PictureWriteFailure saying why. Clears `InterlaceGif`.
int WritePcxFile(LPCSTR fileName, HGLOBAL dib);
// Encodes `count` (at least 1) repeats of `value` through `PutByte`.
void WritePcxRun(int value, int count);
