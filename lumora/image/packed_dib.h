// The packed DIB: header, colour table and pixel rows in one movable global block.
#pragma once

#include <cstdint>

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
// Narrows `count` RGBQUADs into red-first 3-byte entries, as GIF and PCX palettes hold them.
void NarrowColorTable(const RGBQUAD* colors, DWORD count, BYTE* triples);

UINT ColorCount(const void* header);
UINT ColorTableBytes(const void* header);
BOOL GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* out);
HGLOBAL InfoFromEntries(const BITMAPINFOHEADER* header, const PALETTEENTRY* entries);
UINT BitmapColorCount(HBITMAP bitmap);
HGLOBAL DuplicateBlock(HGLOBAL block);

// Which pictures a user of a packed DIB takes.
enum class DibForm {
    kStored,        // any bit count and compression: biSizeImage bytes of pixels, kept as they stand
    kPlain,         // uncompressed rows of 1, 4, 8 or 24 bits
    kPlainIndexed,  // uncompressed rows of 1, 4 or 8 bits
};
// A plain row's length: RowStride bytes, or biSizeImage / biHeight bytes (at least RowStride).
enum class RowLengthFrom { kWidth, kSizeImage };

struct DibRules {
    DibForm form = DibForm::kPlain;
    RowLengthFrom rows = RowLengthFrom::kWidth;
    int32_t maxSide = INT32_MAX;   // largest width and height of a plain picture
    bool wholeColorTable = false;  // refuse a table whose byte count wrapped at 16 bits
};

// Why a packed DIB was refused, in the order the checks run.
enum class DibFault { kNone, kNoBlock, kHeaderSize, kCompression, kBitCount, kSize, kColorTable, kPixelBytes };

// A packed DIB locked for as long as the view lives, once its 40-byte header, bit count, compression, sides,
// colour table and pixel bytes have been checked against the block that holds them.
struct DibView {
    DibView() = default;
    DibView(HGLOBAL dib, const DibRules& rules) { Lock(dib, rules); }
    ~DibView() { Unlock(); }
    DibView(const DibView&) = delete;
    DibView& operator=(const DibView&) = delete;

    // Checks and locks `dib`. False, with nothing locked, when it breaks the rules; `fault` says which and
    // `header` holds what was read.
    bool Lock(HGLOBAL dib, const DibRules& rules);
    void Unlock();
    explicit operator bool() const { return block != nullptr; }
    const RGBQUAD* colors() const { return reinterpret_cast<const RGBQUAD*>(block + header.biSize); }

    HGLOBAL handle = 0;
    BYTE* block = nullptr;
    BITMAPINFOHEADER header{};  // completed copy: biSizeImage and biClrUsed filled in
    DWORD headerBytes = 0;      // biSize + colour table
    BYTE* pixels = nullptr;
    DWORD rowLength = 0;  // bytes from one stored row to the next (plain forms)
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;
    DibFault fault = DibFault::kNone;
};

// Start of the pixel data of a locked block.
inline BYTE* DibPixels(void* block) {
    auto* h = static_cast<BITMAPINFOHEADER*>(block);
    return static_cast<BYTE*>(block) + h->biSize + ColorTableBytes(block);
}
