// The PCX reader: 1-bit, 8-bit and 4-plane pictures.
#pragma once

#include "windows.h"

struct PcxReaderRecord {
    uint16_t bytesPerLine = 0;  // of one plane's line, from the last header read
    BYTE buffer[512] = {};
    int16_t bytesLeft = 0;      // -1 once the end of the file was met
    int16_t position = 0;
};
extern PcxReaderRecord PcxReader;

HGLOBAL ReadPcxHeader(HFILE file);  // leaves the file at byte 128
void DecodePcx(HFILE file, BYTE* area, const BITMAPINFOHEADER* header);
BYTE ReadPcxByte(HFILE file);
