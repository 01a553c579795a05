/*
 * Tests for the packed-DIB helpers: colour counts, table sizes and row strides read from a header;
 * where the pixels start; header copies; building a block from palette entries; copying blocks
 * under a memory limit; conversion to top-down RGB, whole or in bands; DibView's checks and its
 * lock; and turning colour triples into quads and back. Blocks are built from raw bytes with Info
 * and BlockOf and read back whole with BytesOf. A budget from platform_control lets allocations
 * fail on demand, so failure paths can be checked without running out of real memory.
 */
#include "image/packed_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dib_builder.h"
#include "image/dib_to_rgb.h"
#include "platform_control.h"
#include "scoped_state.h"

namespace {

// Builds an uncompressed header and then overwrites biSizeImage, so a test can set it to zero or
// to a chosen value.
BITMAPINFOHEADER Info(LONG width, LONG height, WORD bits, DWORD clrUsed = 0, DWORD sizeImage = 0) {
    BITMAPINFOHEADER h = testsupport::DibHeader(width, height, bits, BI_RGB, clrUsed);
    h.biSizeImage = sizeImage;
    return h;
}

// A block holding `bytes` exactly.
HGLOBAL BlockOf(const void* bytes, size_t size) {
    // GHND gives a movable, zero-filled block sized exactly to the bytes copied in.
    HGLOBAL h = GlobalAlloc(GHND, DWORD(size));
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return h;
}

// Copies the whole block, as long as GlobalSize reports it.
std::vector<BYTE> BytesOf(HGLOBAL h) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// colors and tableBytes are the expected results of ColorCount and ColorTableBytes.
struct CountCase {
    DWORD size;  // 40, or 12 for a core header
    WORD bits;
    DWORD clrUsed;
    UINT colors;
    UINT tableBytes;
};

// The cases trace the rules. 0x10005 keeps its low 16 bits, 5, which give 20 bytes. 0x10000 is
// non-zero, so the bit count is skipped, yet its low half gives 0. 0xFFFF entries take 0x3FFFC
// bytes, cut to 0xFFFC. Core entries take 3 bytes, so 2 colours need 6 bytes.
TEST(PackedDibSizes, ColorCountAndTableBytes) {
    const CountCase cases[] = {
        {40, 1, 0, 2, 8},
        {40, 4, 0, 16, 64},
        {40, 8, 0, 256, 1024},
        {40, 8, 16, 16, 64},     // biClrUsed wins over the bit count
        {40, 24, 0, 0, 0},       // true colour: no table
        {40, 24, 3, 3, 12},      // unless biClrUsed asks for one
        {40, 2, 0, 0, 0},
        {40, 16, 0, 0, 0},
        {40, 32, 0, 0, 0},
        {40, 8, 0x10005, 5, 20},  // only the low 16 bits count
        {40, 8, 0x10000, 0, 0},   // non-zero in 32 bits, so the bit count is not consulted
        {40, 8, 0xFFFF, 0xFFFF, 0xFFFC},  // the byte size is a 16-bit value
        {12, 1, 0, 2, 6},
        {12, 4, 0, 16, 48},
        {12, 8, 0, 256, 768},
        {12, 24, 0, 0, 0},
    };
    for (const CountCase& c : cases) {
        BYTE header[40] = {};
        if (c.size == 12) {
            // Offset 32 is where an info header keeps biClrUsed.
            BITMAPCOREHEADER core{12, 10, 10, 1, c.bits};
            std::memcpy(header, &core, sizeof core);
            // Bytes where an info header keeps biClrUsed must not matter for a core header.
            header[32] = 7;
        } else {
            BITMAPINFOHEADER info = Info(10, 10, c.bits, c.clrUsed);
            std::memcpy(header, &info, sizeof info);
        }
        SCOPED_TRACE(testing::Message() << "size " << c.size << " bits " << c.bits << " used " << c.clrUsed);
        EXPECT_EQ(ColorCount(header), c.colors);
        EXPECT_EQ(ColorTableBytes(header), c.tableBytes);
    }
}

// Bits are rounded up to a multiple of 32 and then converted to bytes. 33 at 1 bit gives 64 bits,
// which is 8 bytes. 127 at 24 bits gives 3048 bits, rounded to 3072, which is 384 bytes.
// 0x20000000 at 8 bits is 2^32, which wraps.
TEST(PackedDibSizes, RowStride) {
    struct {
        DWORD width, bits, stride;
    } cases[] = {
        {1, 1, 4}, {3, 24, 12}, {5, 4, 4}, {1000, 8, 1000}, {32, 1, 4}, {33, 1, 8}, {127, 24, 384},
        {0x20000000, 8, 0},  // the 32-bit product wraps to 0
    };
    for (const auto& c : cases) EXPECT_EQ(RowStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

// 40 header bytes plus 16 four-byte entries put the pixels at 104. At 24 bits there is no table,
// so they start at 40.
TEST(PackedDibSizes, PixelsStartBehindTheTable) {
    BYTE block[40 + 64 + 8] = {};
    BITMAPINFOHEADER h = Info(8, 1, 8, 16);
    std::memcpy(block, &h, sizeof h);
    EXPECT_EQ(DibPixels(block) - block, 104);
    h = Info(8, 1, 24);
    std::memcpy(block, &h, sizeof h);
    EXPECT_EQ(DibPixels(block) - block, 40);
}

TEST(PackedDibSizes, BitmapColorCountFollowsTheDeviceFormat) {
    struct Case {
        UINT planes, bits, colors;
    };
    // The count is 2 raised to planes times bits, capped at 256. Four planes of 1 bit give 16.
    const Case cases[] = {{1, 1, 2}, {1, 4, 16}, {4, 1, 16}, {1, 8, 256}, {1, 16, 256}, {1, 24, 256}};
    for (const Case& c : cases) {
        HBITMAP bm = CreateBitmap(3, 2, c.planes, c.bits, nullptr);
        ASSERT_TRUE(bm);
        EXPECT_EQ(BitmapColorCount(bm), c.colors) << c.planes << "x" << c.bits;
        DeleteObject(bm);
    }
    EXPECT_EQ(BitmapColorCount(HBITMAP()), 0u);
    // The test expects a display-compatible bitmap to report 256.
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP screenLike = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(BitmapColorCount(screenLike), 256u);
    DeleteObject(screenLike);
    DeleteDC(dc);
}

// A null handle returns 0. For 640x480 at 8 bits the copy gains biSizeImage 640*480 = 307200 and
// biClrUsed 256 from the bit count. The block's own zeros stay.
TEST(GetDibHeader, CompletesTheCopyAndLeavesTheBlock) {
    BITMAPINFOHEADER out;
    EXPECT_EQ(GetDibHeader(HGLOBAL(), &out), 0);

    BITMAPINFOHEADER h = Info(640, 480, 8);
    HGLOBAL block = BlockOf(&h, sizeof h);
    ASSERT_EQ(GetDibHeader(block, &out), 1);
    EXPECT_EQ(out.biSizeImage, 307200u);
    EXPECT_EQ(out.biClrUsed, 256u);
    BITMAPINFOHEADER stored;
    std::memcpy(&stored, BytesOf(block).data(), sizeof stored);
    EXPECT_EQ(stored.biSizeImage, 0u) << "the block itself is never changed";
    EXPECT_EQ(stored.biClrUsed, 0u);
    GlobalFree(block);

    // At 24 bits, biClrUsed stays 0 because there is no table.
    h = Info(3, 2, 24, 0, 999);  // given values are kept
    block = BlockOf(&h, sizeof h);
    GetDibHeader(block, &out);
    EXPECT_EQ(out.biSizeImage, 999u);
    EXPECT_EQ(out.biClrUsed, 0u);
    GlobalFree(block);
}

TEST(GetDibHeader, CoreHeaderIsCopiedRaw) {
    // 12 header bytes and a 16-entry table of triples: the copy holds the header and 28 table bytes.
    std::vector<BYTE> bytes(12 + 48);
    BITMAPCOREHEADER core{12, 5, 7, 1, 4};
    std::memcpy(bytes.data(), &core, sizeof core);
    for (size_t i = 12; i < bytes.size(); ++i) bytes[i] = BYTE(i);
    HGLOBAL block = BlockOf(bytes.data(), bytes.size());
    BITMAPINFOHEADER out;
    ASSERT_EQ(GetDibHeader(block, &out), 1);
    // The 40 bytes compared are the 12 header bytes followed by the first 28 table bytes, so
    // nothing is filled in or converted.
    EXPECT_EQ(std::memcmp(&out, bytes.data(), 40), 0) << "neither biSizeImage nor biClrUsed is filled in";
    GlobalFree(block);

    // A block shorter than 40 bytes: the copy ends with the block.
    BYTE small[18] = {};
    core = BITMAPCOREHEADER{12, 1, 1, 1, 1};
    std::memcpy(small, &core, sizeof core);
    // In an 18-byte block, the last byte is copied and bytes 18 to 39 of the copy are zero.
    small[17] = 0xEE;
    block = BlockOf(small, sizeof small);
    ASSERT_EQ(GetDibHeader(block, &out), 1);
    const auto* copy = reinterpret_cast<const BYTE*>(&out);
    EXPECT_EQ(copy[17], 0xEE);
    for (int i = 18; i < 40; ++i) EXPECT_EQ(copy[i], 0) << i;
    GlobalFree(block);
}

TEST(InfoFromEntries, BuildsTableFromPaletteEntries) {
    BITMAPINFOHEADER h = Info(4, 4, 8, 3);
    const PALETTEENTRY entries[3] = {{10, 20, 30, 0}, {40, 50, 60, 1}, {70, 80, 90, 2}};
    HGLOBAL block = InfoFromEntries(&h, entries);
    ASSERT_TRUE(block);
    std::vector<BYTE> bytes = BytesOf(block);
    ASSERT_EQ(bytes.size(), 40u + 12u);
    EXPECT_EQ(std::memcmp(bytes.data(), &h, 40), 0);
    // PALETTEENTRY is red, green, blue, flags. Each table entry reverses the colours and carries
    // the flags into the reserved byte.
    const BYTE table[12] = {30, 20, 10, 0, 60, 50, 40, 1, 90, 80, 70, 2};  // blue, green, red, flags
    EXPECT_EQ(std::memcmp(bytes.data() + 40, table, 12), 0);
    GlobalFree(block);

    BITMAPINFOHEADER other = h;
    other.biSize = 12;
    // Headers of 12 and 108 bytes are both refused, and only a 40-byte header gets a table.
    EXPECT_FALSE(InfoFromEntries(&other, entries));
    other.biSize = 108;
    EXPECT_FALSE(InfoFromEntries(&other, entries));
}

TEST(DuplicateBlock, CopiesEveryByteOrFailsCleanly) {
    EXPECT_FALSE(DuplicateBlock(HGLOBAL()));
    std::vector<BYTE> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7);
    HGLOBAL source = BlockOf(bytes.data(), bytes.size());
    HGLOBAL copy = DuplicateBlock(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(BytesOf(copy), bytes);
    GlobalFree(copy);

    {
        // The budget leaves 1000 bytes, far fewer than the 200000 needed, so the copy fails while
        // the source survives.
        testsupport::ScopedMemoryBudget budget(PlatformGlobalBytesInUse() + 1000);
        EXPECT_FALSE(DuplicateBlock(source));
    }
    EXPECT_EQ(BytesOf(source), bytes) << "the source is untouched";
    GlobalFree(source);
}

TEST(DibToRgb, IndicesBehindTheTableAreBlack) {
    // 1-bit, one colour: index 1 has no entry.
    std::vector<BYTE> bytes(40 + 4 + 4);
    BITMAPINFOHEADER h = Info(2, 1, 1, 1);
    std::memcpy(bytes.data(), &h, sizeof h);
    bytes[40] = 0xFF;  // entry 0: blue
    // 0x40 is binary 01000000, so pixel 0 has index 0, which is blue, and pixel 1 has index 1,
    // which has no entry and shows as black.
    bytes[44] = 0x40;  // pixels 0, 1
    HGLOBAL block = BlockOf(bytes.data(), bytes.size());
    RgbPicture picture;
    std::string why;
    ASSERT_TRUE(DibToRgb(block, picture, why)) << why;
    EXPECT_EQ(picture.rgb, (std::vector<uint8_t>{0, 0, 255, 0, 0, 0}));
    GlobalFree(block);
}

// Every depth, at widths that end inside a byte and heights that need several bands: each pixel shows its
// table entry (black behind the table), rows top-down, whether taken whole or band by band.
TEST(DibToRgb, EveryDepthInBands) {
    struct Case {
        int bits;
        int width;
        int height;
        DWORD colors;
    } cases[] = {{1, 13, 9, 2}, {4, 7, 5, 16}, {4, 4001, 40, 9}, {8, 5, 3, 256}, {8, 3001, 30, 200}, {24, 9, 4, 0},
                 {24, 1000, 50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " wide");
        std::vector<RGBQUAD> table;
        for (DWORD i = 0; i < c.colors; ++i) table.push_back(RGBQUAD{BYTE(i * 7), BYTE(i * 13 + 1), BYTE(255 - i), 0});
        const DWORD stride = testsupport::DibStride(c.width, c.bits);
        std::vector<BYTE> pixels(size_t(stride) * size_t(c.height));
        // A multiplicative hash fills every byte, including padding, so indices past the table and
        // stray padding bits both occur.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i * 2654435761u >> 13);
        BITMAPINFOHEADER h = testsupport::DibHeader(c.width, c.height, c.bits, BI_RGB, c.colors);
        HGLOBAL block = testsupport::PackDib(h, table, pixels);

        std::vector<uint8_t> want;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (c.bits == 24) {
                    // Stored rows run bottom-up and hold blue, green, red, so row y from the top
                    // comes from stored row height-1-y, with its bytes reversed.
                    const BYTE* p = pixels.data() + size_t(c.height - 1 - y) * stride + 3 * size_t(x);
                    want.insert(want.end(), {p[2], p[1], p[0]});
                    continue;
                }
                const size_t i = size_t(testsupport::DibIndex(pixels.data(), h, x, y));
                const RGBQUAD q = i < table.size() ? table[i] : RGBQUAD{0, 0, 0, 0};
                want.insert(want.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
            }
        }
        RgbPicture picture;
        std::string why;
        ASSERT_TRUE(DibToRgb(block, picture, why)) << why;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(picture.rgb == want);

        std::vector<uint8_t> banded;
        int bands = 0;
        ASSERT_TRUE(DibToRgbBands(
            block, [](int, int) { return true; },
            [&](const uint8_t* rgb, int rows) {
                ++bands;
                banded.insert(banded.end(), rgb, rgb + size_t(rows) * size_t(c.width) * 3);
                return true;
            },
            why));
        EXPECT_TRUE(banded == want);
        // A sink that stops ends the conversion at once, with no reason of the picture's.
        why = "x";
        EXPECT_FALSE(DibToRgbBands(block, [](int, int) { return true; }, [](const uint8_t*, int) { return false; }, why));
        EXPECT_EQ(why, "");
        GlobalFree(block);
        // 4001x40 gives 480120 RGB bytes and 3001x30 gives 270090, so these two must arrive in
        // more than one band. 1000x50 gives 150000 and is not checked.
        if (size_t(c.width) * size_t(c.height) * 3 > 200000) {
            EXPECT_GT(bands, 1);
        }
    }
}

TEST(DibToRgb, RefusesWhatItCannotShow) {
    struct {
        BITMAPINFOHEADER header;
        DWORD blockSize;
        const char* reason;
    } cases[] = {
        {Info(4, 4, 8, 0, 10), 40 + 1024 + 10, "only plain rows"},  // made RLE8 below
        {Info(4, 4, 16), 40 + 128, "16 bits"},
        {Info(4, 4, 8), 40 + 1024 + 15, "past the block"},
        {Info(4, 4, 8, 0x4000), 40 + 16, "too large"},  // 64 KB of table would wrap to 0 bytes
    };
    // The first case becomes RLE8, which is not a plain-row picture.
    cases[0].header.biCompression = BI_RLE8;
    for (const auto& c : cases) {
        // A 4x4 8-bit picture needs 16 pixel bytes, and the third block holds 15. 0x4000 entries
        // take 0x10000 bytes, which wrap to 0 in 16 bits.
        std::vector<BYTE> bytes(c.blockSize);
        std::memcpy(bytes.data(), &c.header, sizeof c.header);
        HGLOBAL block = BlockOf(bytes.data(), bytes.size());
        RgbPicture picture;
        std::string why;
        EXPECT_FALSE(DibToRgb(block, picture, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        GlobalFree(block);
    }
}

// Each rule of the view on its own: the first check a picture breaks is the fault named, and a refused
// picture is left unlocked.
TEST(DibView, RefusesByTheRulesAndLocksOnlyWhileItLives) {
    const DibRules plain{};
    const DibRules indexed{.form = DibForm::kPlainIndexed, .maxSide = 0xFFFF};
    const DibRules stored{.form = DibForm::kStored};
    const DibRules sizedRows{.rows = RowLengthFrom::kSizeImage};
    const DibRules small{.maxSide = 3, .wholeColorTable = true};
    BITMAPINFOHEADER rle = Info(4, 4, 8, 0, 10);
    rle.biCompression = BI_RLE8;
    BITMAPINFOHEADER core = Info(4, 4, 8);
    core.biSize = 12;
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        DWORD blockSize;
        DibRules rules;
        DibFault fault;
        DWORD rowLength;
    } cases[] = {
        {"8 bits, rows that fit", Info(5, 4, 8), 40 + 1024 + 32, plain, DibFault::kNone, 8},
        {"one byte short", Info(5, 4, 8), 40 + 1024 + 31, plain, DibFault::kPixelBytes, 0},
        {"core header", core, 40 + 1024 + 32, plain, DibFault::kHeaderSize, 0},
        {"RLE8, plain rows wanted", rle, 40 + 1024 + 10, plain, DibFault::kCompression, 0},
        {"RLE8 kept as stored", rle, 40 + 1024 + 10, stored, DibFault::kNone, 0},
        {"RLE8 stored, runs past the block", rle, 40 + 1024 + 9, stored, DibFault::kPixelBytes, 0},
        {"24 bits", Info(2, 2, 24), 40 + 16, plain, DibFault::kNone, 8},
        {"24 bits, indexed wanted", Info(2, 2, 24), 40 + 16, indexed, DibFault::kBitCount, 0},
        {"16 bits", Info(2, 2, 16), 40 + 16, plain, DibFault::kBitCount, 0},
        {"no rows", Info(2, 0, 8), 40 + 1024, plain, DibFault::kSize, 0},
        {"wider than allowed", Info(4, 1, 1), 40 + 8 + 4, small, DibFault::kSize, 0},
        {"row bytes past 32 bits", Info(0x7FFFFFFF, 1, 24), 40 + 16, plain, DibFault::kSize, 0},
        {"table wraps at 16 bits", Info(2, 2, 8, 0x4000), 40 + 16, small, DibFault::kColorTable, 0},
        {"rows from biSizeImage", Info(2, 2, 8, 0, 24), 40 + 1024 + 24, sizedRows, DibFault::kNone, 12},
        {"biSizeImage rows too short", Info(5, 2, 8, 0, 14), 40 + 1024 + 16, sizedRows, DibFault::kPixelBytes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes(c.blockSize);
        std::memcpy(bytes.data(), &c.header, sizeof c.header);
        HGLOBAL block = BlockOf(bytes.data(), bytes.size());
        {
            DibView view(block, c.rules);
            EXPECT_EQ(view.fault, c.fault);
            EXPECT_EQ(bool(view), c.fault == DibFault::kNone);
            // The low byte of GlobalFlags is the lock count: 1 while a valid view holds the block,
            // and 0 for a refused one.
            EXPECT_EQ(GlobalFlags(block) & 0xFF, view ? 1u : 0u);
            if (view) {
                EXPECT_EQ(view.rowLength, c.rowLength);
                // The pixels follow the header and the table.
                EXPECT_EQ(view.pixels, view.block + 40 + ColorTableBytes(&c.header));
            }
        }
        EXPECT_EQ(GlobalFlags(block) & 0xFF, 0u) << "unlocked when the view goes";
        GlobalFree(block);
    }
    // A null handle is reported as kNoBlock.
    DibView none(HGLOBAL(), plain);
    EXPECT_EQ(none.fault, DibFault::kNoBlock);
}

TEST(PackedDib, ColourTriplesWidenToQuadsInEitherOrder) {
    struct Case {
        TripleOrder order;
        std::vector<BYTE> quads;
    } cases[] = {
        {TripleOrder::kRedFirst, {3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0}},
        {TripleOrder::kBlueFirst, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.order));
        // The triples at the start of the table itself, as a reader places them, and in a separate place.
        std::vector<BYTE> table = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 0xEE};
        // The triples sit at the start of the same buffer, so widening in place must not overwrite
        // triples it has yet to read. kRedFirst reads 1,2,3 as red, green, blue and stores
        // 3,2,1,0.
        WidenColorTriples(table.data(), table.data(), 3, c.order);
        EXPECT_EQ(std::vector<BYTE>(table.begin(), table.begin() + 12), c.quads);
        EXPECT_EQ(table[12], 0xEE) << "nothing past the last entry";
        const BYTE triples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::vector<BYTE> apart(12, 0xEE);
        WidenColorTriples(triples, apart.data(), 3, c.order);
        EXPECT_EQ(apart, c.quads);
    }
}

TEST(PackedDib, ColourTablesNarrowToRedFirstTriples) {
    const RGBQUAD colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    std::vector<BYTE> triples(10, 0xEE);
    // Only 2 entries are written, 6 bytes, each red first with the reserved byte dropped. The
    // bytes after them stay 0xEE.
    NarrowColorTable(colors, 2, triples.data());
    EXPECT_EQ(triples, (std::vector<BYTE>{3, 2, 1, 7, 6, 5, 0xEE, 0xEE, 0xEE, 0xEE}));
}

}  // namespace
