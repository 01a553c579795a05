// The packed DIB: derived sizes, the completed header copy and the small block operations.
#include "packed_dib.h"

#include <cstring>

#include "formats/byte_order.h"

namespace {

// The fields the colour count depends on, in a core or an info header:
//    0  4  size of the header: 12 (core) or 40 (info)
//   10  2  core header: bits per pixel
//   14  2  info header: bits per pixel
//   32  4  info header: colours used
// Only the fields of the header's own kind are read, so a 12-byte block is never read past its end.
constexpr size_t kCoreBitCountOffset = 10;
constexpr size_t kBitCountOffset = 14;
constexpr size_t kClrUsedOffset = 32;
constexpr size_t kInfoHeaderSize = 40;

// Full table length for the indexed bit counts; 0 means the header has no colour table.
UINT colorsForBitCount(WORD bits) {
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;  // 24 bits and every count that is not 1, 4 or 8
    }
}

}  // namespace

// biSizeImage is RowStride × height. For example, width 10 at 4 bits is 40 bits, rounded up to 64,
// so 8 bytes a row; 5 rows give 40 bytes. Resolution and important-colour fields stay zero.
BITMAPINFOHEADER PlainDibHeader(DWORD width, DWORD height, WORD bits, DWORD colors) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = LONG(width);
    h.biHeight = LONG(height);
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    h.biSizeImage = RowStride(width, bits) * height;
    h.biClrUsed = colors;
    return h;
}

// `red` is the byte of a triple that holds red: 0 for kRedFirst, 2 otherwise, where blue then
// takes byte 0.
void WidenColorTriples(const BYTE* triples, BYTE* table, DWORD count, TripleOrder order) {
    const int red = order == TripleOrder::kRedFirst ? 0 : 2;
    for (DWORD i = count; i-- > 0;) {
        const BYTE r = triples[3 * i + red], g = triples[3 * i + 1], b = triples[3 * i + 2 - red];
        table[4 * i] = b;
        table[4 * i + 1] = g;
        table[4 * i + 2] = r;
        table[4 * i + 3] = 0;
    }
}

// Each output triple is red, green, blue, the reverse of the RGBQUAD byte order.
void NarrowColorTable(const RGBQUAD* colors, DWORD count, BYTE* triples) {
    for (DWORD i = 0; i < count; ++i) {
        triples[3 * i] = colors[i].rgbRed;
        triples[3 * i + 1] = colors[i].rgbGreen;
        triples[3 * i + 2] = colors[i].rgbBlue;
    }
}

// A core header (size 12) takes the count from its 16-bit bit count at offset 10. Any other size
// uses biClrUsed when it is nonzero, kept to its low 16 bits (0x10100 gives 256); otherwise it
// takes the full count for biBitCount. A 24-bit header with biClrUsed 0 gives 0.
UINT ColorCount(const void* header) {
    LittleEndianReader in(static_cast<const BYTE*>(header), kInfoHeaderSize);
    if (in.u32() == 12) {
        in.seek(kCoreBitCountOffset);
        return colorsForBitCount(in.u16());
    }
    in.seek(kClrUsedOffset);
    DWORD used = in.u32();
    if (used != 0) return UINT(used & 0xFFFF);
    in.seek(kBitCountOffset);
    return colorsForBitCount(in.u16());
}

// Core tables hold 3-byte entries, others 4-byte RGBQUADs. An 8-bit info header with biClrUsed 0
// gives 256 × 4 = 1024 bytes.
UINT ColorTableBytes(const void* header) {
    UINT entry = LittleEndianReader(static_cast<const BYTE*>(header), kInfoHeaderSize).u32() == 12 ? 3 : 4;
    return UINT(ColorCount(header) * entry);  // 16-bit, as the table must lie in the block's first segment
}

// For any header that is not a core one, a zero biSizeImage and biClrUsed are filled in from the
// other fields. For example, 100×50 at 8 bits gives 100 bytes a row and 5000 bytes. A core
// header's bytes are copied as they stand and not converted to the info layout.
BOOL GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* out) {
    if (!block || !out) return 0;
    const auto* p = static_cast<const BYTE*>(GlobalLock(block));
    if (!p) return 0;
    // A small core-header block may hold fewer than 40 bytes; the rest of the copy stays zero.
    DWORD have = GlobalSize(block);
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, p, have < sizeof *out ? have : sizeof *out);
    GlobalUnlock(block);
    if (out->biSize != 12) {
        if (out->biSizeImage == 0)
            out->biSizeImage = RowStride(DWORD(out->biWidth), out->biBitCount) * DWORD(out->biHeight);
        if (out->biClrUsed == 0) out->biClrUsed = ColorCount(out);
    }
    return 1;
}

namespace {

// 24 bits pass only for kPlain; kPlainIndexed takes 1, 4 and 8. Lock never calls this for kStored.
bool bitCountTaken(DibForm form, WORD bits) {
    if (bits == 1 || bits == 4 || bits == 8) return true;
    return bits == 24 && form == DibForm::kPlain;
}

}  // namespace

// Releases any earlier lock and clears the derived fields first, so a failed Lock leaves an empty
// view. `header` keeps what was read, for reporting. kStored checks only the 40-byte size and that
// header, table and biSizeImage fit the block. The plain forms also check compression, bit count,
// sides and row length, and size the pixels as rowLength × height instead of biSizeImage.
bool DibView::Lock(HGLOBAL dib, const DibRules& rules) {
    Unlock();
    header = BITMAPINFOHEADER{};
    headerBytes = rowLength = 0;
    width = height = bits = 0;
    auto refuse = [this](DibFault why) {
        fault = why;
        return false;
    };
    BITMAPINFOHEADER& h = header;
    if (!dib || !GetDibHeader(dib, &h)) return refuse(DibFault::kNoBlock);
    if (h.biSize != 40) return refuse(DibFault::kHeaderSize);
    const DWORD tableBytes = ColorTableBytes(&h);
    uint64_t pixelBytes = h.biSizeImage;
    if (rules.form != DibForm::kStored) {
        if (h.biCompression != BI_RGB) return refuse(DibFault::kCompression);
        if (!bitCountTaken(rules.form, h.biBitCount)) return refuse(DibFault::kBitCount);
        // The last test keeps width × bits within RowStride's 32-bit sum: 0xFFFFFFE0 plus 31 still
        // fits.
        if (h.biWidth < 1 || h.biHeight < 1 || h.biWidth > rules.maxSide || h.biHeight > rules.maxSide ||
            uint64_t(DWORD(h.biWidth)) * h.biBitCount > 0xFFFFFFE0u)
            return refuse(DibFault::kSize);
        if (rules.wholeColorTable && DWORD(ColorCount(&h)) * 4 != tableBytes) return refuse(DibFault::kColorTable);
        const DWORD minRow = RowStride(DWORD(h.biWidth), h.biBitCount);
        // kSizeImage allows padded rows. biSizeImage 6000 over 50 rows gives 120-byte rows, taken
        // when RowStride is at most 120.
        rowLength = rules.rows == RowLengthFrom::kWidth ? minRow : h.biSizeImage / DWORD(h.biHeight);
        if (rowLength < minRow) return refuse(DibFault::kPixelBytes);
        pixelBytes = uint64_t(rowLength) * DWORD(h.biHeight);
    }
    // Summed in 64 bits, so a huge biSizeImage or table cannot wrap below the block's size and
    // pass.
    if (uint64_t(h.biSize) + tableBytes + pixelBytes > GlobalSize(dib)) return refuse(DibFault::kPixelBytes);
    block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) return refuse(DibFault::kNoBlock);
    handle = dib;
    headerBytes = h.biSize + tableBytes;
    pixels = block + headerBytes;
    width = h.biWidth;
    height = h.biHeight;
    bits = h.biBitCount;
    fault = DibFault::kNone;
    return true;
}

void DibView::Unlock() {
    if (block) GlobalUnlock(handle);
    block = nullptr;
    pixels = nullptr;
    handle = 0;
}

// Builds a new block holding a 40-byte header and its colour table. The table is filled from
// `entries` in RGBQUAD order, with peFlags in the reserved byte. Returns 0 for a missing or non-40
// header, for missing entries when the header needs colours, or when allocation or locking fails.
// The caller owns the block.
HGLOBAL InfoFromEntries(const BITMAPINFOHEADER* header, const PALETTEENTRY* entries) {
    if (!header || header->biSize != 40) return 0;
    UINT n = ColorCount(header);
    if (n > 0 && !entries) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(header->biSize) + ColorTableBytes(header));
    if (!block) return 0;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(p, header, sizeof *header);
    BYTE* table = p + header->biSize;
    for (UINT i = 0; i < n; ++i) {
        table[4 * i + 0] = entries[i].peBlue;
        table[4 * i + 1] = entries[i].peGreen;
        table[4 * i + 2] = entries[i].peRed;
        table[4 * i + 3] = entries[i].peFlags;
    }
    GlobalUnlock(block);
    return block;
}

// Copies the block's whole allocated size as GlobalSize reports it. On any failure it returns 0,
// leaving nothing locked and freeing the copy.
HGLOBAL DuplicateBlock(HGLOBAL source) {
    if (!source) return 0;
    DWORD size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!copy) return 0;
    const void* from = GlobalLock(source);
    void* to = GlobalLock(copy);
    if (!from || !to) {
        if (from) GlobalUnlock(source);
        if (to) GlobalUnlock(copy);
        GlobalFree(copy);
        return 0;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}
