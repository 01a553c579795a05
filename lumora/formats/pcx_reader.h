// The PCX reader: 1-bit, 8-bit, 4-plane and 24-bit (three 8-bit planes) pictures.
#pragma once

#include "decode_result.h"
#include "windows.h"

struct PcxReaderRecord {
    uint16_t bytesPerLine = 0;  // of one plane's line, from the last header read
    BYTE buffer[512] = {};
    int16_t bytesLeft = 0;      // -1 once the end of the file was met
    int16_t position = 0;
    DecodeResult result = DecodeResult::ok;  // the first end of data or bad data of the decode
    int32_t firstMissingRow = 0;  // the row from the top in which that happened; the height when none did
};
extern PcxReaderRecord PcxReader;

HGLOBAL ReadPcxHeader(HFILE file);  // leaves the file at byte 128
// Decodes the lines into the bottom-up rows of `area`, working on PcxReader. Data that ends early is shown
// once and read as zeros; a run past its line ends the decode with bad data, the rows decoded so far kept.
DecodeResult DecodePcx(HFILE file, BYTE* area, const BITMAPINFOHEADER* header);
BYTE ReadPcxByte(PcxReaderRecord& reader, HFILE file);
