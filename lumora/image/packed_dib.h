// The packed DIB: header, colour table and pixel rows in one movable global block.
#pragma once

#include "windows.h"

// Bytes of one stored row: 32-bit product of width and bit count, rounded up to a multiple of 4 bytes.
inline DWORD RowStride(DWORD width, DWORD bitCount) { return ((width * bitCount + 31) & ~DWORD(31)) >> 3; }

// The header of a bottom-up picture of plain rows: 40 bytes, one plane, `colors` entries in use.
BITMAPINFOHEADER PlainDibHeader(DWORD width, DWORD height, WORD bits, DWORD colors);

// Which colour a 3-byte table entry names first: GIF and PCX palettes start with red, core bitmap headers
// with blue.
enum class TripleOrder { kRedFirst, kBlueFirst };
// Widens `count` 3-byte entries into RGBQUADs with a zero reserved byte. Works from the last entry down, so
// the entries may lie at the start of the table itself.
void WidenColorTriples(const BYTE* triples, BYTE* table, DWORD count, TripleOrder order);

UINT ColorCount(const void* header);
UINT ColorTableBytes(const void* header);
BOOL GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* out);
HGLOBAL InfoFromEntries(const BITMAPINFOHEADER* header, const PALETTEENTRY* entries);
UINT BitmapColorCount(HBITMAP bitmap);
HGLOBAL DuplicateBlock(HGLOBAL block);

// Start of the pixel data of a locked block.
inline BYTE* DibPixels(void* block) {
    auto* h = static_cast<BITMAPINFOHEADER*>(block);
    return static_cast<BYTE*>(block) + h->biSize + ColorTableBytes(block);
}
