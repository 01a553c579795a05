// The PCX reader: 1-bit, 8-bit and 4-plane pictures.
#pragma once

#include "windows.h"

HGLOBAL ReadPcxHeader(HFILE file);  // leaves the file at byte 128
void DecodePcx(HFILE file, BYTE* area, const BITMAPINFOHEADER* header);
