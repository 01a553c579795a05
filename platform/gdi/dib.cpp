// Device bitmaps and the conversions between DIBs and device pixels, RLE included.
#include <algorithm>
#include <array>
#include <cstring>

#include "gdi_core.h"
#include "rle.h"

namespace gdi {

namespace {

// Reads a little-endian 32-bit value byte by byte, so the header need not be aligned and the host
// byte order does not matter; for example, bytes 28 00 00 00 give 40.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The colour table starts right after the header. A core header is 12 bytes; for any other header
// the length is its first field, so info headers longer than 40 bytes are skipped whole.
const uint8_t* colorTable(const BITMAPINFO* info, const DibDesc& dd) {
    const auto* base = reinterpret_cast<const uint8_t*>(info);
    return base + (dd.core ? 12 : rd32(base));
}

}  // namespace

// Parses a core header (12 bytes) or an info header (40 to 1024 bytes) into a DibDesc. It rejects
// sizes, bit counts and compressions the rest of this code cannot handle. `out` is written only
// when it returns true, so a failed call leaves the caller's value as it was.
bool DescribeDib(const BITMAPINFO* info, DibDesc& out) {
    if (!info) return false;
    const auto* h = reinterpret_cast<const uint8_t*>(info);
    DWORD size = rd32(h);
    DibDesc d;
    // A core header has no compression field. Width and height are 16-bit values at offsets 4 and
    // 6, and the bit count is at 10 (the planes field at 8 is not read).
    if (size == 12) {
        d.core = true;
        d.width = rd16(h + 4);
        d.height = rd16(h + 6);
        d.bits = rd16(h + 10);
        d.compression = BI_RGB;
    } else if (size >= 40 && size <= 1024) {
        // These fields are read as signed values, so a negative (top-down) height is rejected by
        // the range check below.
        d.width = int32_t(rd32(h + 4));
        d.height = int32_t(rd32(h + 8));
        d.bits = rd16(h + 14);
        d.compression = rd32(h + 16);
        d.sizeImage = rd32(h + 20);
        DWORD used = rd32(h + 32);
        // A biClrUsed of 0 leaves colors at 0, and the bit-count rule below fills it in. Larger
        // counts are capped at 256.
        if (used) d.colors = UINT(std::min<DWORD>(used, 256));
    } else {
        return false;
    }
    // Keeps both dimensions within 15 bits, so stride and the width-times-height products later in
    // this code stay small.
    if (d.width <= 0 || d.height <= 0 || d.width > 32767 || d.height > 32767) return false;
    if (d.bits != 1 && d.bits != 4 && d.bits != 8 && d.bits != 24) return false;
    // RLE8 is accepted only with 8 bits per pixel and RLE4 only with 4; any other compression
    // fails.
    if (!(d.compression == BI_RGB || (d.compression == BI_RLE8 && d.bits == 8) ||
          (d.compression == BI_RLE4 && d.bits == 4)))
        return false;
    if (d.bits == 24) d.colors = 0;
    else if (d.colors == 0 || d.colors > (1u << d.bits)) d.colors = 1u << d.bits;
    // Rows are padded to a multiple of 4 bytes. For example, width 10 at 4 bits gives 40 bits,
    // plus 31 is 71, masked to 64, which is 8 bytes.
    d.stride = ((DWORD(d.width) * DWORD(d.bits) + 31) & ~DWORD(31)) >> 3;
    out = d;
    return true;
}

// Maps one colour to a device value for x.dstBits. At 24 bits the COLORREF is kept, at 1 bit the
// colour is thresholded to black or white, and at 4 bits the nearest VGA colour is taken. At 8
// bits it takes the nearest palette entry on a palettized display and the nearest VGA colour
// otherwise. These are the same rules MakeDibXlat applies to each colour-table entry.
uint32_t Rgb24ToPixel(uint8_t r, uint8_t g, uint8_t b, const DibXlat& x) {
    switch (x.dstBits) {
        case 24: return RGB(r, g, b);
        case 1: return IsWhiteish(r, g, b) ? 1 : 0;
        case 4: return NearestVga(r, g, b);
        default:
            if (!Dsp().palettized) return NearestVga(r, g, b);
            return PaletteEntryPixel(*x.palette, NearestPaletteEntry(*x.palette, r, g, b), 8);
    }
}

namespace {

// The last translation table made, reused while nothing it depends on changed: a row at a time costs O(width).
struct XlatCache {
    // The head values followed by the DIB's raw colour-table bytes. Byte-for-byte equality of this
    // vector decides whether the cached table is reused.
    std::vector<uint8_t> key;
    // On a hit only value.table is copied out. The other fields of the result are always filled by
    // the caller.
    DibXlat value;
};
// A function-local static shared by every call. It holds a single entry, so alternating between
// two different colour tables rebuilds the table on each call.
XlatCache& xlatCache() {
    static XlatCache c;
    return c;
}

}  // namespace

// Fills `out` with what DibRowToPixels needs to turn DIB values into device values of dstBits.
// Indexed DIBs get a table from DIB value to device value, built from RGB entries or palette
// indices and cached. 24-bit DIBs get no table; on a palettized 8-bit destination they get the
// palette's cell lookup instead. It returns false only when DescribeDib rejects the header.
bool MakeDibXlat(DcObj& dc, const BITMAPINFO* info, UINT usage, int dstBits, DibXlat& out) {
    DibDesc dd;
    if (!DescribeDib(info, dd)) return false;
    PaletteObj& pal = DcPalette(dc);
    Display& disp = Dsp();
    out.dibBits = dd.bits;
    out.dstBits = dstBits;
    out.palette = &pal;
    out.cells = nullptr;
    // A 24-bit DIB has no colour table, so its pixels are converted one by one later. `cells`
    // stays null unless the palette path below applies.
    if (dd.bits == 24) {
        if (dstBits == 8 && disp.palettized && !pal.entries.empty()) {
            EnsureCells(pal);
            EnsureXlat(pal);
            out.cells = pal.cells.data();
            out.entryPixel.resize(pal.entries.size());
            // entryPixel[i] is the device value of palette entry i. DibRowToPixels indexes it with
            // the entry that the cell lookup or the nearest-entry search returns.
            for (size_t i = 0; i < pal.entries.size(); ++i) out.entryPixel[i] = pal.xlat[i];
        }
        return true;
    }
    if (dstBits == 8) EnsureXlat(pal);

    const uint8_t* table = colorTable(info, dd);
    // Entry sizes are 2-byte palette indices for DIB_PAL_COLORS, 3-byte RGBTRIPLEs for core
    // headers and 4-byte RGBQUADs for info headers.
    size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : (dd.core ? 3 : 4);
    // Key: everything the table depends on.
    std::vector<uint8_t> key;
    // Besides the request itself, the key holds pal.serial, pal.version and disp.epoch. The epoch
    // has its top bit flipped while the palette is realized, so a change in any of these gives a
    // different key.
    uint32_t head[8] = {usage, uint32_t(dstBits), uint32_t(dd.bits), dd.colors, uint32_t(entryBytes),
                        pal.serial, pal.version,
                        disp.epoch ^ (pal.realized ? 0x80000000u : 0)};
    // For example, an 8-bit DIB with RGBQUAD entries gives a 32-byte head plus 256 * 4 table
    // bytes, 1056 bytes in all.
    key.resize(sizeof head + dd.colors * entryBytes);
    std::memcpy(key.data(), head, sizeof head);
    std::memcpy(key.data() + sizeof head, table, dd.colors * entryBytes);
    XlatCache& cache = xlatCache();
    // Vector equality compares lengths first, so a table with a different colour count never
    // matches.
    if (cache.key == key) {
        out.table = cache.value.table;
        return true;
    }
    // Table slots past dd.colors stay black, so a pixel value beyond the colour table still
    // converts to a defined device value.
    uint32_t black = ColorToPixel(dc, RGB(0, 0, 0), dstBits);
    out.table.fill(black);
    for (UINT i = 0; i < dd.colors; ++i) {
        const uint8_t* e = table + i * entryBytes;
        if (usage == DIB_PAL_COLORS) {
            uint16_t index = rd16(e);
            // A palette index past the end of the logical palette falls back to entry 0.
            out.table[i] = PaletteEntryPixel(pal, index < pal.entries.size() ? index : 0, dstBits);
        } else {
            // Colour-table entries are stored blue, green, red; in the 4-byte form a reserved byte
            // follows.
            uint8_t b = e[0], g = e[1], r = e[2];
            switch (dstBits) {
                case 24: out.table[i] = RGB(r, g, b); break;
                case 1: out.table[i] = IsWhiteish(r, g, b) ? 1 : 0; break;
                case 4: out.table[i] = NearestVga(r, g, b); break;
                default:
                    out.table[i] = disp.palettized ? PaletteEntryPixel(pal, NearestPaletteEntry(pal, r, g, b), 8)
                                                   : NearestVga(r, g, b);
            }
        }
    }
    // The cache is stored only after a full build. The next call with an identical key returns
    // this table without rebuilding it.
    cache.key = std::move(key);
    cache.value = out;
    return true;
}

// Converts `count` pixels, starting at pixel x0 of one packed DIB row, into device values. Indexed
// formats go through x.table. 24-bit pixels go through the cell lookup when x.cells is set;
// otherwise they go through Rgb24ToPixel, with the last result remembered for runs of one colour.
void DibRowToPixels(const uint8_t* row, int x0, int count, const DibXlat& x, uint32_t* out) {
    switch (x.dibBits) {
        case 1:
            for (int i = 0; i < count; ++i) {
                int px = x0 + i;
                // 1-bit pixels are stored most significant bit first. Pixel 10 is in byte 1 at bit
                // 7 - 2 = 5.
                out[i] = x.table[(row[px >> 3] >> (7 - (px & 7))) & 1];
            }
            break;
        case 4:
            for (int i = 0; i < count; ++i) {
                int px = x0 + i;
                uint8_t b = row[px >> 1];
                // Even pixels are in the high nibble and odd pixels in the low nibble. Pixel 3 is
                // the low nibble of byte 1.
                out[i] = x.table[px & 1 ? b & 15 : b >> 4];
            }
            break;
        case 8:
            for (int i = 0; i < count; ++i) out[i] = x.table[row[x0 + i]];
            break;
        default: {
            const uint8_t* p = row + size_t(x0) * 3;
            if (x.cells) {
                // Palette device: the cell table answers most pixels with one lookup.
                for (int i = 0; i < count; ++i, p += 3) {
                    // The index uses the top 6 bits of red, green and blue as r << 12 | g << 6 |
                    // b. Pure red (255, 0, 0) gives 63 << 12 = 258048. A result of kCellOccupied
                    // or above means the cell does not settle the answer, so the exact nearest
                    // search runs instead.
                    uint16_t c = x.cells[(size_t(p[2] >> 2) << 12) | (size_t(p[1] >> 2) << 6) | size_t(p[0] >> 2)];
                    if (c >= kCellOccupied) c = NearestPaletteEntry(*x.palette, p[2], p[1], p[0]);
                    out[i] = x.entryPixel[c];
                }
                break;
            }
            // lastIn starts with its top byte set, which no packed 24-bit colour has, so the first
            // pixel is always converted.
            uint32_t lastIn = 0xFFFFFFFFu, lastOut = 0;
            for (int i = 0; i < count; ++i, p += 3) {
                // The three bytes are packed only to compare one pixel with the last. The
                // conversion itself takes them as red, green, blue.
                uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                if (c != lastIn) {
                    lastIn = c;
                    lastOut = Rgb24ToPixel(p[2], p[1], p[0], x);
                }
                out[i] = lastOut;
            }
        }
    }
}

namespace {

// A DIB's pixels ready to be read row by row: plain rows in place, or RLE decoded into 8-bit rows.
struct DibRows {
    // The header parsed by open(). Callers read the image size and bit count from it.
    DibDesc desc;
    const uint8_t* bits = nullptr;  // BI_RGB rows
    // For plain rows this is desc.stride. For decoded RLE it is the width, because decoded rows
    // hold one unpadded byte per pixel, even for RLE4.
    DWORD stride = 0;
    // `decoded` holds row r at r * width. `written` has one byte per pixel at the same offsets,
    // and callers draw a pixel only where that byte is nonzero.
    std::vector<uint8_t> decoded, written;
    PlatformMemoryReservation memory;  // the decoded rows count against the memory budget
    bool rle = false;
    int firstRow = 0;  // DIB row held by bits[0]
    // The number of rows available from firstRow upwards.
    int rows = 0;

    // Plain DIBs are not copied: rows point into the caller's data, and only the band of numScans
    // rows from startScan is readable. RLE DIBs are decoded whole, whatever band is asked for, and
    // need sizeImage to bound the stream. The reservation covers both decoded and written, one
    // byte each per pixel.
    bool open(const BITMAPINFO* info, const void* data, int startScan, int numScans) {
        if (!DescribeDib(info, desc) || !data) return false;
        if (desc.compression != BI_RGB) {
            if (desc.sizeImage == 0) return false;  // the stream's length is unknown
            rle = true;
            // For example, a 640 x 480 RLE image reserves 2 * 307200 = 614400 bytes.
            if (!memory.Reserve(2 * uint64_t(desc.width) * uint64_t(desc.height))) return false;
            RleDecode(static_cast<const uint8_t*>(data), desc.sizeImage, desc.bits, desc.width, desc.height, decoded,
                      written);
            firstRow = 0;
            rows = desc.height;
            stride = DWORD(desc.width);
            return true;
        }
        bits = static_cast<const uint8_t*>(data);
        stride = desc.stride;
        firstRow = startScan;
        rows = numScans;
        return true;
    }
    // A row is readable only if it lies inside both the band and the image. For RLE the band is
    // the whole image.
    bool has(int r) const { return r >= firstRow && r < firstRow + rows && r < desc.height && r >= 0; }
    const uint8_t* row(int r) const {
        // Plain rows are indexed from firstRow, because bits[0] holds that DIB row. DIB row 0 is
        // the bottom row of the image.
        return rle ? decoded.data() + size_t(r) * stride : bits + size_t(r - firstRow) * stride;
    }
    // Converts pixels [x0, x0 + n) of row r; with RLE `mask` tells which ones the stream set.
    void convert(int r, int x0, int n, const DibXlat& x, uint32_t* out, const uint8_t** mask) const {
        // Decoded RLE values are already one byte per pixel, so they index the table directly. The
        // mask points into `written` at the same offset.
        if (rle) {
            const uint8_t* p = row(r) + x0;
            for (int i = 0; i < n; ++i) out[i] = x.table[p[i]];
            *mask = written.data() + size_t(r) * stride + x0;
        } else {
            DibRowToPixels(row(r), x0, n, x, out);
            *mask = nullptr;
        }
    }
};

// Writes converted pixels into the surface, skipping those an RLE stream left unset.
void putSpan(Surface& s, int x, int y, int n, const uint32_t* px, const uint8_t* mask, uint8_t code) {
    // Draws each maximal run of nonzero mask bytes with one RopSpan call. For example, the mask
    // 0,1,1,0,1 gives spans [1,3) and [4,5).
    if (!mask) {
        // 0 is passed for the pattern value; every caller in this file uses code 0xCC, the SRCCOPY
        // code, which reads only the source.
        RopSpan(s, x, y, n, px, 0, code);
        return;
    }
    int i = 0;
    while (i < n) {
        while (i < n && !mask[i]) ++i;
        int j = i;
        while (j < n && mask[j]) ++j;
        if (j > i) RopSpan(s, x + i, y, j - i, px + i, 0, code);
        i = j;
    }
}

// Printers are treated as 24-bit devices. Displays are 8-bit when palettized and 4-bit otherwise.
int deviceBits(DcObj& dc) {
    if (dc.printer) return 24;
    return Dsp().palettized ? 8 : 4;
}

// Returns a new bitmap handle, or 0 on bad arguments or failed allocation. The total bit count
// chooses the storage depth: 1 stays 1, 2 to 4 become 4, 5 to 8 become 8 and anything larger
// becomes 24. For example, 4 planes of 1 bit are stored at 4 bits, and 3 planes of 8 bits at 24.
uint16_t newBitmap(int width, int height, int planes, int bitsPixel) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || planes < 1 || bitsPixel < 1 ||
        planes * bitsPixel > 32)
        return 0;
    int total = planes * bitsPixel;
    int storage = total == 1 ? 1 : total <= 4 ? 4 : total <= 8 ? 8 : 24;
    auto b = std::make_unique<BitmapObj>();
    b->kind = Kind::Bitmap;
    b->planes = planes;
    b->bitsPixel = bitsPixel;
    // One byte per pixel is reserved for indexed storage and four for 24-bit storage; for example,
    // 100 x 50 at 24 bits reserves 20000 bytes.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * (storage == 24 ? 4 : 1);
    // On either failure the unique_ptr frees the object, so no handle is created.
    if (!b->surface.memory.Reserve(bytes) || !b->surface.allocate(width, height, storage)) return 0;
    return AddObject(std::move(b));
}

// Bitmap formats as GetObject reports them: the VGA device has 4 planes of 1 bit.
void deviceFormat(DcObj& dc, int& planes, int& bitsPixel) {
    // An 8-bit palettized display reports 1 plane of 8 bits, and a printer reports 1 plane of 24
    // bits.
    int bits = deviceBits(dc);
    if (bits == 4) {
        planes = 4;
        bitsPixel = 1;
    } else {
        planes = 1;
        bitsPixel = bits;
    }
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// ---- Device bitmaps --------------------------------------------------------------------------------------
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Called only for whatever it sets up; the returned display is not used.
    Dsp();
    HBITMAP h(newBitmap(width, height, int(planes), int(bitsPerPixel)));
    if (h && bits) {
        BITMAP bm;
        // The bmWidthBytes that GetObject reports is multiplied by the rows and planes to give the
        // byte count handed to SetBitmapBits.
        GetObject(h, sizeof bm, &bm);
        SetBitmapBits(h, DWORD(bm.bmWidthBytes) * DWORD(height) * planes, bits);
    }
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return HBITMAP();
    // bmBits is not read, so the new bitmap starts without initial bits.
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    DcObj* d = FindDc(dc);
    if (!d) return HBITMAP();
    // These defaults are used when a memory context holds no bitmap that FindBitmap resolves.
    int planes = 1, bitsPixel = 8;
    if (d->type == DcObj::Type::Memory) {
        // Compatible with the bitmap the memory context holds now.
        BitmapObj* b = FindBitmap(HBITMAP(d->st.bitmap));
        if (b) {
            planes = b->planes;
            bitsPixel = b->bitsPixel;
        }
    } else {
        deviceFormat(*d, planes, bitsPixel);
    }
    return HBITMAP(newBitmap(width, height, planes, bitsPixel));
}

// Device-dependent bits: rows of bmWidthBytes (even) per plane, planes of a row in turn; bit p of a pixel
// value comes from plane p.
static LONG bitmapBits(HBITMAP bitmap, LONG count, uint8_t* io, bool write) {
    BitmapObj* b = FindBitmap(bitmap);
    if (!b || !io || count <= 0) return 0;
    Surface& s = b->surface;
    int bpp = b->bitsPixel, planes = b->planes;
    // A plane row is rounded up to a whole 16-bit word. Width 10 at 1 bpp gives (10 + 15) / 16 * 2
    // = 2 bytes; at 24 bpp, 240 bits give 15 words, 30 bytes.
    LONG wb = ((s.width * bpp + 15) / 16) * 2;
    LONG rowBytes = wb * planes;
    // Only whole rows are transferred. A count of 100 with 30-byte rows moves 3 rows, and a count
    // below one row moves nothing and returns 0.
    int rows = int(std::min<LONG>(s.height, count / rowBytes));
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = io + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < s.width; ++x) {
            // When writing, v starts at 0 and collects its bits from the planes.
            uint32_t v = write ? 0 : s.get(x, y);
            // The three-byte path applies only when both the storage and the format are 24-bit.
            if (!write && s.bits == 24 && bpp == 24) {
                // 24-bit device bits are blue, green, red.
                uint8_t* p = row + size_t(x) * 3;
                p[0] = GetBValue(v);
                p[1] = GetGValue(v);
                p[2] = GetRValue(v);
                continue;
            }
            if (write && s.bits == 24 && bpp == 24) {
                const uint8_t* p = row + size_t(x) * 3;
                s.set(x, y, RGB(p[2], p[1], p[0]));
                continue;
            }
            for (int p = 0; p < planes; ++p) {
                uint8_t* pr = row + size_t(p) * size_t(wb);
                for (int k = 0; k < bpp; ++k) {
                    // Within a plane, pixels of bpp bits, most significant first.
                    long bit = long(x) * bpp + k;
                    uint8_t mask = uint8_t(0x80 >> (bit & 7));
                    // The k-th bit of a pixel in plane p, counting from the most significant, is
                    // value bit p * bpp + bpp - 1 - k. For example, with 4 planes of 1 bit, plane
                    // 2 supplies bit 2.
                    int valueBit = p * bpp + (bpp - 1 - k);
                    if (write) {
                        if (pr[bit >> 3] & mask) v |= 1u << valueBit;
                    } else {
                        if ((v >> valueBit) & 1) pr[bit >> 3] |= mask;
                        else pr[bit >> 3] &= uint8_t(~mask);
                    }
                }
            }
            // Bits beyond the surface's depth are dropped before storing.
            if (write) s.set(x, y, v & s.mask());
        }
    }
    return LONG(rows) * rowBytes;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* out) {
    return bitmapBits(bitmap, count, static_cast<uint8_t*>(out), false);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    // The count is clamped so a large DWORD does not turn negative as a LONG. With write set,
    // bitmapBits only reads from io, so the cast never leads to stores into bits.
    return bitmapBits(bitmap, LONG(std::min<DWORD>(count, 0x7FFFFFFF)),
                      const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)), true);
}

DWORD SetBitmapDimension(HBITMAP bitmap, int x, int y) {
    BitmapObj* b = FindBitmap(bitmap);
    if (!b) return 0;
    // The old dimension is returned with x in the low word and y in the high word. New values are
    // truncated to 16 bits.
    DWORD old = MAKELONG(WORD(b->dimension.x), WORD(b->dimension.y));
    b->dimension = POINT{int16_t(x), int16_t(y)};
    return old;
}

// ---- DIB to device ---------------------------------------------------------------------------------------
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT numScans, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    DcObj* d = FindDc(dc);
    BitmapObj* b = FindBitmap(bitmap);
    // Stock bitmaps are never changed.
    if (!d || !b || b->stock) return 0;
    DibRows rows;
    if (!rows.open(info, bits, int(startScan), int(numScans))) return 0;
    const DibDesc& dd = rows.desc;
    // A band starting at or past the top of the image converts nothing.
    if (startScan >= UINT(dd.height)) return 0;
    // For example, height 100, startScan 90 and numScans 20 give 10 scans.
    int scans = int(std::min<UINT>(numScans, UINT(dd.height) - startScan));
    DibXlat x;
    if (!MakeDibXlat(*d, info, usage, b->surface.bits, x)) return 0;
    Surface& s = b->surface;
    // Columns beyond either the DIB or the bitmap width are dropped.
    int n = std::min(dd.width, s.width);
    // At least one element is allocated, so data() is valid even when n is 0.
    std::vector<uint32_t> px(size_t(std::max(n, 1)));
    // RLE rows all come from the decoded stream, so the whole height is processed whatever band
    // was asked for.
    int first = rows.rle ? 0 : int(startScan), last = rows.rle ? dd.height : int(startScan) + scans;
    for (int r = first; r < last; ++r) {
        // With height 100, DIB row 0 lands on bitmap row 99.
        int y = dd.height - 1 - r;  // DIB rows count from the bottom
        if (y < 0 || y >= s.height) continue;
        const uint8_t* mask;
        // For plain 8-bit DIBs into indexed storage, one table lookup per byte writes straight
        // into the row. This skips the conversion buffer and RopSpan.
        if (!rows.rle && dd.bits == 8 && s.bits != 24) {
            // The common case, straight into the bytes.
            const uint8_t* src = rows.row(r);
            uint8_t* dst = s.row8(y);
            for (int i = 0; i < n; ++i) dst[i] = uint8_t(x.table[src[i]]);
            continue;
        }
        rows.convert(r, 0, n, x, px.data(), &mask);
        putSpan(s, 0, y, n, px.data(), mask, 0xCC);
    }
    // RLE reports numScans, or the full height when numScans is 0. Plain DIBs report the rows
    // actually converted.
    return rows.rle ? int(numScans ? numScans : UINT(dd.height)) : scans;
}

// The bitmap's size comes from `header` and its format from the device. With CBM_INIT, the pixels
// and colours come from `bits` and `info` through SetDIBits, and the bitmap is deleted if that
// call returns 0.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    DcObj* d = FindDc(dc);
    if (!d || !header) return HBITMAP();
    DibDesc dd;
    if (!DescribeDib(reinterpret_cast<const BITMAPINFO*>(header), dd)) return HBITMAP();
    int planes = 1, bitsPixel = 8;
    deviceFormat(*d, planes, bitsPixel);
    HBITMAP h(newBitmap(dd.width, dd.height, planes, bitsPixel));
    if (!h) return HBITMAP();
    if (init & CBM_INIT) {
        if (!SetDIBits(dc, h, 0, UINT(dd.height), bits, info, usage)) {
            DeleteObject(h);
            return HBITMAP();
        }
    }
    return h;
}

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY, UINT startScan,
                      UINT numScans, const void* bits, const BITMAPINFO* info, UINT usage) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    Surface* s = DcSurface(*d);
    if (!s) return 0;
    DibRows rows;
    if (!rows.open(info, bits, int(startScan), int(numScans))) return 0;
    const DibDesc& dd = rows.desc;
    // An empty destination draws nothing and reports numScans.
    if (width <= 0 || height <= 0) return int(numScans);
    DibXlat xl;
    if (!MakeDibXlat(*d, info, usage, s->bits, xl)) return 0;
    // Destination pixel (x + i, y + j) shows DIB pixel (srcX + i, srcY + height - 1 - j), rows from the bottom.
    POINT o = ToDevice(*d, x, y);
    // ToDevice maps logical to device coordinates. The context origin then places them on the
    // surface.
    int dl = o.x + d->origin.x, dt = o.y + d->origin.y;
    IRect dr{dl, dt, dl + width, dt + height};
    std::vector<uint32_t> px;
    for (const IRect& c : DcClip(*d)) {
        IRect i = Intersect(c, dr);
        if (i.empty()) continue;
        for (int yy = i.top; yy < i.bottom; ++yy) {
            // Destination row yy == dt shows DIB row srcY + height - 1. With srcY 0 and height 10,
            // the top destination row shows DIB row 9.
            int r = srcY + height - 1 - (yy - dt);
            if (!rows.has(r)) continue;
            int sx0 = srcX + (i.left - dl);
            // Source columns are clamped to the image, and the destination start moves right by as
            // many columns as were dropped on the left. For example, with srcX -3 and i.left ==
            // dl, sx0 is -3, a is 0, and drawing starts 3 pixels to the right.
            int a = std::max(sx0, 0), e = std::min(srcX + (i.right - dl), dd.width);
            if (e <= a) continue;
            px.resize(size_t(e - a));
            const uint8_t* mask;
            rows.convert(r, a, e - a, xl, px.data(), &mask);
            putSpan(*s, i.left + (a - sx0), yy, e - a, px.data(), mask, 0xCC);
        }
    }
    NoteDraw(*d);
    if (rows.rle) return int(numScans);
    // Plain DIBs report how many rows of the band lie inside the image; the clip region and the
    // destination rectangle do not affect the count.
    return int(std::min<UINT>(numScans, startScan < UINT(dd.height) ? UINT(dd.height) - startScan : 0));
}

// Scales by nearest source pixel: each destination column and row is assigned one source column or
// row. The ROP is applied with the current brush colour as the pattern. Negative extents on the
// source or destination side mirror the image. The return value is the destination height in
// device units.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    Surface* s = DcSurface(*d);
    if (!s) return 0;
    DibRows rows;
    // Opened with an empty band. For plain DIBs the band is then widened to the whole image.
    if (!rows.open(info, bits, 0, 0)) return 0;
    const DibDesc& dd = rows.desc;
    if (!rows.rle) rows.rows = dd.height;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return 0;
    DibXlat xl;
    if (!MakeDibXlat(*d, info, usage, s->bits, xl)) return 0;
    POINT p0 = ToDevice(*d, x, y), p1 = ToDevice(*d, x + width, y + height);
    int dw = p1.x - p0.x, dh = p1.y - p0.y;
    if (!dw || !dh) return 0;
    // A flip happens only when the signs differ, so negative extents on both sides cancel.
    bool flipX = (dw < 0) != (srcWidth < 0), flipY = (dh < 0) != (srcHeight < 0);
    int adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(srcWidth), ash = std::abs(srcHeight);
    // sl and sb are the source rectangle's left column and bottom row after negative extents are
    // normalised. For example, srcX 10 with srcWidth -4 gives sl 6.
    int sl = srcWidth < 0 ? srcX + srcWidth : srcX, sb = srcHeight < 0 ? srcY + srcHeight : srcY;
    int dl = std::min<int>(p0.x, p1.x) + d->origin.x, dt = std::min<int>(p0.y, p1.y) + d->origin.y;
    IRect dr{dl, dt, dl + adw, dt + adh};
    // The ternary raster operation code is bits 16 to 23 of the ROP.
    uint8_t code = uint8_t(rop >> 16);
    uint32_t pattern = 0;
    // The pattern stays 0 when the context has no brush or a null brush.
    if (RopUsesPattern(rop))
        if (auto* br = FindAs<BrushObj>(d->st.brush, Kind::Brush); br && br->style != BS_NULL)
            pattern = ColorToPixel(*d, br->color, s->bits);
    // Each source row is converted once; destination columns pick from it (COLORONCOLOR).
    std::vector<uint32_t> srcRow(size_t(dd.width)), out;
    std::vector<uint8_t> outMask;
    int cachedRow = -1;
    const uint8_t* mask = nullptr;
    std::vector<int> col(static_cast<size_t>(adw));
    for (int i = 0; i < adw; ++i) {
        // Enlarging 4 columns to 8 gives si = 0,0,1,1,2,2,3,3. Shrinking 4 to 2 gives si = 0,2.
        int si = int(int64_t(i) * asw / adw);
        col[size_t(i)] = sl + (flipX ? asw - 1 - si : si);
    }
    for (const IRect& c : DcClip(*d)) {
        IRect it = Intersect(c, dr);
        if (it.empty()) continue;
        for (int yy = it.top; yy < it.bottom; ++yy) {
            int j = int(int64_t(yy - dt) * ash / adh);
            // Unflipped, the top destination row (j 0) with sb 0 and ash 10 reads DIB row 9,
            // because DIB rows count from the bottom.
            int r = flipY ? sb + j : sb + ash - 1 - j;  // top destination row shows the top source row
            if (!rows.has(r)) continue;
            // Consecutive destination rows that hit the same source row reuse srcRow. This also
            // holds across clip rectangles, since a converted row does not depend on the
            // rectangle.
            if (r != cachedRow) {
                rows.convert(r, 0, dd.width, xl, srcRow.data(), &mask);
                cachedRow = r;
            }
            out.clear();
            outMask.clear();
            for (int xx = it.left; xx < it.right; ++xx) {
                int sx = col[size_t(xx - dl)];
                // Destination pixels whose source column falls outside the image, or which an RLE
                // stream left unset, are not drawn.
                bool ok = sx >= 0 && sx < dd.width && (!mask || mask[sx]);
                out.push_back(ok ? srcRow[size_t(sx)] : 0);
                outMask.push_back(ok ? 1 : 0);
            }
            int n = it.right - it.left;
            int k = 0;
            // Splits the row into drawable runs, as putSpan does, but with this call's pattern and
            // ROP code.
            while (k < n) {
                while (k < n && !outMask[size_t(k)]) ++k;
                int e = k;
                while (e < n && outMask[size_t(e)]) ++e;
                if (e > k) RopSpan(*s, it.left + k, yy, e - k, out.data() + k, pattern, code);
                k = e;
            }
        }
    }
    NoteDraw(*d);
    return adh;
}

// ---- Device to DIB ---------------------------------------------------------------------------------------
namespace {

// How the device values of a bitmap become DIB values and colours at one bit count.
struct Capture {
    // Bits per pixel of the DIB being produced.
    int outBits = 8;
    std::vector<RGBQUAD> table;      // the colour table as written
    std::array<uint32_t, 256> map{};  // device value -> DIB value, for 1/4/8-bit surfaces
    // The device context's palette, recorded by makeCapture.
    PaletteObj* palette = nullptr;
    std::vector<uint16_t> palIndex;  // DIB_PAL_COLORS: palette index of each table entry
};

// A linear search over the first n entries by squared colour distance. Ties keep the lower index,
// and n = 0 returns 0.
uint32_t nearestIn(const std::vector<RGBQUAD>& t, size_t n, COLORREF c) {
    uint32_t best = UINT32_MAX, bi = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t dist = Dist2(GetRValue(c), GetGValue(c), GetBValue(c), t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue);
        if (dist < best) {
            best = dist;
            bi = uint32_t(i);
        }
    }
    return bi;
}

// Builds the colour table and value map. `limit` is the number of table entries the caller has room for.
void makeCapture(DcObj& dc, const Surface& src, int outBits, UINT usage, size_t limit, Capture& cap) {
    // Builds cap.table and cap.map for the DIB bit count requested. `limit` is the number of table
    // entries the caller has room for.
    Display& disp = Dsp();
    cap.outBits = outBits;
    PaletteObj& pal = DcPalette(dc);
    cap.palette = &pal;
    // 24-bit output needs no table or map. packRow writes the colours directly.
    if (outBits == 24) return;
    size_t full = size_t(1) << outBits;
    cap.table.assign(full, RGBQUAD{0, 0, 0, 0});
    // 24-bit surfaces get no map entries, because captureValue matches their pixels one by one.
    int srcValues = src.bits == 24 ? 0 : 1 << src.bits;
    if (outBits == 1) {
        // The table is black then white. A 1-bit surface keeps its values, and other surfaces are
        // thresholded.
        cap.table[1] = RGBQUAD{255, 255, 255, 0};
        for (int v = 0; v < srcValues; ++v) {
            COLORREF c = PixelToColor(uint32_t(v), src.bits);
            cap.map[size_t(v)] = src.bits == 1 ? uint32_t(v) : IsWhiteish(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    } else if (outBits == 4) {
        // The table is the 16 VGA colours. A 4-bit surface keeps its values, and others take the
        // nearest VGA colour.
        for (int i = 0; i < 16; ++i) cap.table[size_t(i)] = kVgaColors[size_t(i)];
        for (int v = 0; v < srcValues; ++v) {
            COLORREF c = PixelToColor(uint32_t(v), src.bits);
            cap.map[size_t(v)] = src.bits == 4 ? uint32_t(v) : NearestVga(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    } else if (src.bits == 8 && disp.palettized) {
        // The realized palette's entries first, in its order, with the colours the device holds for them;
        // then the system entries no palette entry uses, so that every device value has an exact entry.
        std::array<bool, 256> used{};
        std::array<int, 256> pos;
        pos.fill(-1);
        size_t k = 0;
        if (!pal.isDefault) {
            EnsureXlat(pal);
            for (size_t i = 0; i < pal.entries.size() && k < 256; ++i) {
                // pal.xlat[i] is the system index entry i is realized to. pos keeps only the first
                // table slot for each system index, so if entries 3 and 7 both map to system index
                // 20, device value 20 becomes DIB value 3.
                uint8_t s = pal.xlat[i];
                const PALETTEENTRY& e = disp.sys[s];
                cap.table[k] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                if (pos[s] < 0) pos[s] = int(k);
                used[s] = true;
                ++k;
            }
        }
        // Remaining slots take the system entries no palette entry used, in system order, until
        // 256 are filled.
        for (int s = 0; s < 256 && k < 256; ++s) {
            if (used[size_t(s)]) continue;
            const PALETTEENTRY& e = disp.sys[size_t(s)];
            cap.table[k] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            pos[size_t(s)] = int(k);
            ++k;
        }
        // pos is negative only when the table filled up before reaching that system index. Such
        // values get the nearest colour among the k entries.
        for (int s = 0; s < 256; ++s)
            cap.map[size_t(s)] = pos[size_t(s)] >= 0 ? uint32_t(pos[size_t(s)])
                                                     : nearestIn(cap.table, k, PixelToColor(uint32_t(s), 8));
    } else {
        // Other sources: the context's logical palette colours, matched by nearest colour.
        size_t k = std::min<size_t>(pal.entries.size(), 256);
        for (size_t i = 0; i < k; ++i)
            cap.table[i] = RGBQUAD{pal.entries[i].peBlue, pal.entries[i].peGreen, pal.entries[i].peRed, 0};
        // For 4-bit sources, or 8-bit sources on a non-palettized display, the first 16 slots
        // become the VGA colours and only those 16 are searched.
        if (src.bits == 4 || (src.bits == 8 && !disp.palettized)) {
            // The VGA colours keep their own numbers.
            k = 16;
            for (int i = 0; i < 16; ++i) cap.table[size_t(i)] = kVgaColors[size_t(i)];
        }
        // 1-bit sources search black and white only.
        if (src.bits == 1) {
            k = 2;
            cap.table[0] = RGBQUAD{0, 0, 0, 0};
            cap.table[1] = RGBQUAD{255, 255, 255, 0};
        }
        for (int v = 0; v < srcValues; ++v) cap.map[size_t(v)] = nearestIn(cap.table, k, PixelToColor(uint32_t(v), src.bits));
        cap.table.resize(full, RGBQUAD{0, 0, 0, 0});
        cap.palIndex.resize(k);
    }
    // With DIB_PAL_COLORS the table names entries of the logical palette instead: only as many as it has.
    size_t room = std::min(limit, full);
    // At least one entry is kept, even for an empty palette.
    if (usage == DIB_PAL_COLORS) room = std::min(room, std::max<size_t>(pal.entries.size(), 1));
    if (room < full) {
        for (int v = 0; v < srcValues; ++v)
            if (cap.map[size_t(v)] >= room) cap.map[size_t(v)] = nearestIn(cap.table, room, PixelToColor(uint32_t(v), src.bits));
        cap.table.resize(room);
    }
}

// Indexed surfaces go through the map using the low 8 bits of the value. 24-bit surfaces are
// matched per pixel; at 8 bits out this means up to 256 distance computations per pixel.
uint32_t captureValue(const Capture& cap, const Surface& s, uint32_t v) {
    if (s.bits != 24) return cap.map[v & 255];
    COLORREF c = v;
    uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    switch (cap.outBits) {
        case 1: return IsWhiteish(r, g, b);
        case 4: return NearestVga(r, g, b);
        default: return nearestIn(cap.table, cap.table.size(), c);
    }
}

// The colour of each value of an indexed surface, as blue, green and red bytes.
std::array<std::array<uint8_t, 3>, 256> surfaceColors(const Surface& s) {
    // One colour per possible value, 1 << bits entries. It is only called for indexed surfaces, so
    // at most 256 entries are filled.
    std::array<std::array<uint8_t, 3>, 256> colors{};
    for (uint32_t v = 0; v < (1u << s.bits); ++v) {
        COLORREF c = PixelToColor(v, s.bits);
        colors[v] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    }
    return colors;
}

// One DIB row from surface row y. Indexed surfaces go through tables made once per call: `colors` for 24-bit
// rows, the capture's map for the others.
void packRow(const Capture& cap, const Surface& s, int y, int width, uint8_t* out, DWORD stride,
             const std::array<std::array<uint8_t, 3>, 256>& colors) {
    // The row is zeroed first because 1-bit and 4-bit packing ORs bits in, and padding must stay
    // zero. Rows outside the surface come out all zero.
    std::memset(out, 0, stride);
    // DIB columns beyond the surface width stay at value 0.
    int n = std::min(width, s.width);
    if (y < 0 || y >= s.height) return;
    if (s.bits == 24) {
        const uint32_t* p = s.row32(y);
        switch (cap.outBits) {
            case 24:
                for (int x = 0; x < n; ++x) {
                    COLORREF c = p[x] & 0xFFFFFF;
                    out[3 * x] = GetBValue(c);
                    out[3 * x + 1] = GetGValue(c);
                    out[3 * x + 2] = GetRValue(c);
                }
                break;
            case 8:
                for (int x = 0; x < n; ++x) out[x] = uint8_t(captureValue(cap, s, p[x]));
                break;
            case 4:
                // Even columns go into the high nibble and odd columns into the low nibble.
                for (int x = 0; x < n; ++x) out[x >> 1] |= uint8_t(captureValue(cap, s, p[x]) << (x & 1 ? 0 : 4));
                break;
            case 1:
                for (int x = 0; x < n; ++x)
                    if (captureValue(cap, s, p[x])) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
                break;
        }
        return;
    }
    const uint8_t* p = s.row8(y);
    const uint8_t mask = uint8_t(s.mask());
    switch (cap.outBits) {
        case 24:
            // The surface mask keeps the index within the values surfaceColors filled in.
            for (int x = 0; x < n; ++x) std::memcpy(out + 3 * x, colors[p[x] & mask].data(), 3);
            break;
        case 8:
            for (int x = 0; x < n; ++x) out[x] = uint8_t(cap.map[p[x]]);
            break;
        case 4:
            for (int x = 0; x < n; ++x) out[x >> 1] |= uint8_t(cap.map[p[x]] << (x & 1 ? 0 : 4));
            break;
        case 1:
            for (int x = 0; x < n; ++x)
                if (cap.map[p[x]]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
    }
}

}  // namespace

// Reads the request from the caller's header: bit count, compression, an optional width and
// height, and biClrUsed as the table capacity. It writes the colour table right after the header
// and writes back the header with the final size, planes and biSizeImage. It returns the number of
// rows produced, or the height.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT numScans, void* bits, BITMAPINFO* info, UINT usage) {
    DcObj* d = FindDc(dc);
    BitmapObj* b = FindBitmap(bitmap);
    if (!d || !b || !info) return 0;
    auto* h = reinterpret_cast<uint8_t*>(info);
    BITMAPINFOHEADER hdr;
    // The header is copied to a local so its fields can be checked and adjusted. It is written
    // back to the caller's buffer only on the paths that return rows.
    std::memcpy(&hdr, h, sizeof hdr);
    if (hdr.biSize < 40) return 0;
    int outBits = hdr.biBitCount;
    DWORD comp = hdr.biCompression;
    if (outBits != 1 && outBits != 4 && outBits != 8 && outBits != 24) return 0;
    if (!(comp == BI_RGB || (comp == BI_RLE8 && outBits == 8) || (comp == BI_RLE4 && outBits == 4))) return 0;
    const Surface& s = b->surface;
    // A zero or negative width or height means the bitmap's own size is used.
    int width = hdr.biWidth > 0 ? hdr.biWidth : s.width;
    int height = hdr.biHeight > 0 ? hdr.biHeight : s.height;
    if (width > 32767 || height > 32767) return 0;
    hdr.biWidth = width;
    hdr.biHeight = height;
    hdr.biPlanes = 1;
    DWORD stride = ((DWORD(width) * DWORD(outBits) + 31) & ~DWORD(31)) >> 3;

    // 24-bit output has no table. Otherwise biClrUsed caps the table: 8 bits with biClrUsed 300
    // gives 256, and with 0 also gives 256.
    size_t limit = outBits == 24 ? 0 : (hdr.biClrUsed ? std::min<DWORD>(hdr.biClrUsed, 1u << outBits) : (1u << outBits));
    Capture cap;
    makeCapture(*d, s, outBits, usage, limit, cap);
    // Per-value colours are needed only for indexed surfaces.
    const auto colors = s.bits == 24 ? std::array<std::array<uint8_t, 3>, 256>{} : surfaceColors(s);
    // The colour table: colours, or with DIB_PAL_COLORS the numbers of the palette entries.
    uint8_t* table = h + hdr.biSize;
    for (size_t i = 0; i < cap.table.size(); ++i) {
        if (usage == DIB_PAL_COLORS) {
            // With DIB_PAL_COLORS, entry i names palette index i, in 2 bytes.
            uint16_t v = uint16_t(i);
            std::memcpy(table + 2 * i, &v, 2);
        } else {
            std::memcpy(table + 4 * i, &cap.table[i], 4);
        }
    }

    // DIB row r (from the bottom) comes from bitmap row height - 1 - r.
    if (comp == BI_RGB) {
        hdr.biSizeImage = stride * DWORD(height);
        std::memcpy(h, &hdr, sizeof hdr);
        // With no bits buffer, only the header and table are filled, and the full height is
        // reported.
        if (!bits) return height;
        if (startScan >= UINT(height)) return 0;
        int scans = int(std::min<UINT>(numScans, UINT(height) - startScan));
        auto* out = static_cast<uint8_t*>(bits);
        for (int i = 0; i < scans; ++i) {
            int r = int(startScan) + i;
            // The first DIB row of the band comes from the bottom of the bitmap. With height 50
            // and startScan 0, output row 0 comes from surface row 49.
            packRow(cap, s, height - 1 - r, width, out + size_t(i) * stride, stride, colors);
        }
        return scans;
    }
    // RLE: the whole bitmap is coded; with bits the stream must fit the capacity given in biSizeImage.
    std::vector<uint8_t> values(size_t(width) * size_t(height));
    std::vector<uint8_t> row(stride);
    for (int r = 0; r < height; ++r) {
        packRow(cap, s, height - 1 - r, width, row.data(), stride, colors);
        uint8_t* v = values.data() + size_t(r) * size_t(width);
        // 4-bit rows are split back into nibbles, high nibble first, so each pixel has its own
        // byte.
        for (int x = 0; x < width; ++x) v[x] = outBits == 8 ? row[size_t(x)] : uint8_t(x & 1 ? row[size_t(x) >> 1] & 15 : row[size_t(x) >> 1] >> 4);
    }
    std::vector<uint8_t> stream;
    RleEncode(values.data(), outBits, width, height, stream);
    // On entry biSizeImage is the caller's buffer capacity; it is replaced by the encoded length.
    DWORD capacity = hdr.biSizeImage;
    hdr.biSizeImage = DWORD(stream.size());
    if (!bits) {
        // The header is returned with the stream length, so a caller can size the buffer for a
        // second call.
        std::memcpy(h, &hdr, sizeof hdr);
        return height;
    }
    // If the stream does not fit, the call returns 0, and neither the bits nor the header are
    // written.
    if (stream.size() > capacity) return 0;
    std::memcpy(bits, stream.data(), stream.size());
    std::memcpy(h, &hdr, sizeof hdr);
    return height;
}
