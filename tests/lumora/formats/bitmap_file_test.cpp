/*
 * Tests a BMP reader and writer that exchange images as global memory blocks, each holding a
 * 40-byte info header, the colour table and then the pixels. Each test describes a file with a
 * BmpSpec, turns it into bytes with BuildBmp and writes it to a temporary folder. It then loads it
 * with LoadImageFile, or writes a block back out with WriteBmpFile. Unpack copies a loaded block
 * into plain vectors so results are compared after the block is freed. The fixture counts live
 * global blocks before and after every test, so each test must GlobalFree every block it receives,
 * including blocks from loads that were expected to fail.
 */
#include "formats/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../fixtures/bmp_builder.h"
#include "dib_builder.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

using bmptest::BmpSpec;
using bmptest::BuildBmp;
using bmptest::Ramp;
using bmptest::Table;

// Holds copies of one loaded block's parts, so expectations never touch a block that has already
// been freed.
struct Loaded {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> table;   // as stored in the block
    std::vector<BYTE> pixels;  // biSizeImage bytes
    DWORD blockSize = 0;
};

// Reads the table length from the header with ColorTableBytes, takes the table from offset 40 and
// the pixels right after it. The pixel copy is clamped to what the block holds, so a short block
// gives a short vector. For a 40-byte header, a 12-byte table and 8 pixel bytes, the block is 60
// bytes and min(8, 60 - 40 - 12) keeps all 8.
Loaded Unpack(HGLOBAL block) {
    Loaded out;
    const auto* p = static_cast<const BYTE*>(GlobalLock(block));
    std::memcpy(&out.header, p, sizeof out.header);
    out.blockSize = GlobalSize(block);
    const UINT tableBytes = ColorTableBytes(p);
    out.table.assign(p + 40, p + 40 + tableBytes);
    const BYTE* pixels = p + 40 + tableBytes;
    out.pixels.assign(pixels, pixels + std::min<DWORD>(out.header.biSizeImage, out.blockSize - 40 - tableBytes));
    GlobalUnlock(block);
    return out;
}

// Runs each test in its own temporary folder and checks that the test releases every global block
// it got.
class BitmapFileTest : public testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        // The count is taken after PlatformInit, so blocks made by initialisation itself are not
        // counted as leaks.
        blocksBefore_ = PlatformLiveGlobalBlocks();
    }
    // Any HGLOBAL left unfreed raises the live count and fails the test here.
    void TearDown() override { EXPECT_EQ(PlatformLiveGlobalBlocks(), blocksBefore_) << "a block was left behind"; }

    // With the default name, every call overwrites the same file in the test's folder.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "t.bmp") {
        std::filesystem::path p = dir_ / name;
        testsupport::WriteFileBytes(p, bytes);
        return p.string();
    }

    // Loads the bytes as a file; fails the test when nothing loads.
    Loaded Load(const std::vector<uint8_t>& bytes) {
        // On failure the reader's last message is shown, and an empty Loaded is returned so the
        // test continues and reports its other mismatches.
        HGLOBAL block = LoadImageFile(Write(bytes).c_str());
        EXPECT_TRUE(block) << ImageReadFailure();
        if (!block) return {};
        Loaded out = Unpack(block);
        GlobalFree(block);
        return out;
    }

    // Loads the bytes and converts the block to an RGB picture with DibToRgb, freeing the block
    // either way; used to compare what two files look like once decoded.
    RgbPicture Rgb(const std::vector<uint8_t>& bytes) {
        RgbPicture picture;
        HGLOBAL block = LoadImageFile(Write(bytes).c_str());
        EXPECT_TRUE(block) << ImageReadFailure();
        if (!block) return picture;
        std::string why;
        EXPECT_TRUE(DibToRgb(block, picture, why)) << why;
        GlobalFree(block);
        return picture;
    }

    testsupport::TempDir dir_;
    int blocksBefore_ = 0;
};

// ---- What the reader refuses ---------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
};

// A valid 8-bit file with a full 256-entry table and 8 pixel bytes; every other field keeps the
// BmpSpec default.
BmpSpec Good() {
    BmpSpec s;
    s.table = Table(256);
    s.pixels = Ramp(8);
    return s;
}

// Starts from Good and applies one change, so each refusal case differs from a loadable file in
// only that field; capture-free lambdas convert to this function pointer.
std::vector<uint8_t> With(void (*change)(BmpSpec&)) {
    BmpSpec s = Good();
    change(s);
    return BuildBmp(s);
}

TEST_F(BitmapFileTest, RefusesBrokenHeaders) {
    // Keeps the 14-byte file header but only 30 of the 40 info-header bytes.
    std::vector<uint8_t> cut40 = BuildBmp(Good());
    cut40.resize(14 + 30);
    // These carry a GIF signature and a PCX mark but nothing valid after them, so the reader must
    // refuse them under those formats.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    gif.resize(80, 0x11);
    std::vector<uint8_t> pcx = {0x0A, 5, 1, 8};
    pcx.resize(200, 0);
    // Each case pairs a file with a fragment that must appear in ImageReadFailure; matching a
    // fragment lets the message carry extra detail.
    const Refusal cases[] = {
        {"shorter than a file header", {'B', 'M', 1, 2, 3}, "too short"},
        {"40-byte header cut short", cut40, "too short"},
        {"core header cut short", std::vector<uint8_t>{12, 0, 0, 0, 1, 0, 1, 0}, "too short"},
        {"header of 66 bytes", With([](BmpSpec& s) { s.headerSize = 66; }), "header of 66 bytes"},
        {"header of 200 bytes", With([](BmpSpec& s) { s.headerSize = 200; }), "header of 200 bytes"},
        {"bare header of unknown size", With([](BmpSpec& s) { s.fileHeader = false, s.headerSize = 44; }),
         "not a BMP, GIF or PCX"},
        {"124-byte header cut short", [] {
             auto b = With([](BmpSpec& s) { s.headerSize = 124; });
             b.resize(14 + 100);
             return b;
         }(), "too short"},
        {"OS/2 2.x coding 3 at 1 bit", With([](BmpSpec& s) { s.headerSize = 64, s.bits = 1, s.compression = 3; }),
         "compression"},
        {"OS/2 2.x coding 3 at 16 bits", With([](BmpSpec& s) { s.headerSize = 64, s.bits = 16, s.compression = 3; }),
         "compression"},
        {"bit fields at 8 bits", With([](BmpSpec& s) { s.headerSize = 124, s.compression = 3; }), "compression"},
        {"masks cut short", With([](BmpSpec& s) { s.bits = 16, s.compression = 3, s.table = {}, s.pixels = {1, 2}; }),
         "too short"},
        {"64 bits", With([](BmpSpec& s) { s.bits = 64; }), "bits per pixel"},
        {"width 0", With([](BmpSpec& s) { s.width = 0; }), "width"},
        {"negative width", With([](BmpSpec& s) { s.width = -4; }), "width"},
        {"width 32768", With([](BmpSpec& s) { s.width = 32768; }), "width"},
        {"core width 40000", With([](BmpSpec& s) { s.headerSize = 12, s.width = 40000, s.table = Table(256, 3); }),
         "width"},
        {"height 0", With([](BmpSpec& s) { s.height = 0; }), "height"},
        {"height 40000", With([](BmpSpec& s) { s.height = 40000; }), "height"},
        {"height -40000", With([](BmpSpec& s) { s.height = -40000; }), "height"},
        {"most negative height", With([](BmpSpec& s) { s.height = INT32_MIN; }), "height"},
        {"0 bits", With([](BmpSpec& s) { s.bits = 0; }), "bits per pixel"},
        {"2 bits", With([](BmpSpec& s) { s.bits = 2; }), "bits per pixel"},
        {"RLE8 at 4 bits", With([](BmpSpec& s) { s.bits = 4, s.compression = 1, s.sizeImage = 8; }), "compression"},
        {"RLE4 at 8 bits", With([](BmpSpec& s) { s.compression = 2, s.sizeImage = 8; }), "compression"},
        {"bit fields", With([](BmpSpec& s) { s.bits = 24, s.compression = 3; }), "compression"},
        {"top-down RLE8", With([](BmpSpec& s) { s.height = -2, s.compression = 1, s.sizeImage = 8; }), "top-down"},
        {"pixel size beyond the file", With([](BmpSpec& s) { s.sizeImage = 0x7F000000; }), "larger than the file"},
        {"RLE size beyond the file", With([](BmpSpec& s) { s.compression = 1, s.sizeImage = 5000; }),
         "larger than the file"},
        {"pixel offset beyond 2 GB", With([](BmpSpec& s) { s.autoOffBits = false, s.offBits = 0xFFFFFFF0; }),
         "offset"},
        {"GIF signature, not a GIF", gif, "GIF"},
        {"PCX mark, not a PCX", pcx, "PCX"},
    };
    // Every case must produce no block. A block returned by mistake is freed, so the failure is
    // reported once here rather than again as a leak.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL block = LoadImageFile(Write(c.bytes).c_str());
        EXPECT_FALSE(block);
        if (block) GlobalFree(block);
        EXPECT_NE(std::string(ImageReadFailure()).find(c.reason), std::string::npos) << ImageReadFailure();
    }
    // A missing file gives this exact message, not just a fragment.
    EXPECT_FALSE(LoadImageFile((dir_ / "missing.bmp").c_str()));
    EXPECT_STREQ(ImageReadFailure(), "cannot open the file: no such file");
}

// At 1000 x 1000 and 8 bits, the header asks for about a megabyte of pixels.
TEST_F(BitmapFileTest, NoMemoryForThePixelsFailsCleanly) {
    BmpSpec s;
    s.width = s.height = 1000;
    s.table = Table(256);
    std::string path = Write(BuildBmp(s));  // no pixel bytes: the header alone asks for a megabyte
    HGLOBAL block;
    {
        // The budget leaves 4000 bytes above current use, room for the header and the 1024-byte
        // table but not the pixels; it ends with the scope, before the expectations run.
        testsupport::ScopedMemoryBudget budget(PlatformGlobalBytesInUse() + 4000);
        block = LoadImageFile(path.c_str());
    }
    EXPECT_FALSE(block);
    EXPECT_STREQ(ImageReadFailure(), "not enough memory");
}

// ---- What the reader takes -----------------------------------------------------------------------------

TEST_F(BitmapFileTest, InfoHeaderFileLoadsAsStored) {
    // Three colours in 12 table bytes; 8 pixel bytes fill two rows of 3 pixels, each padded to 4
    // bytes. The same file is loaded with and without its 14-byte file header.
    BmpSpec s;
    s.width = 3, s.height = 2, s.clrUsed = 3, s.table = Table(3), s.pixels = Ramp(8);
    for (bool fileHeader : {true, false}) {
        SCOPED_TRACE(fileHeader ? "with file header" : "bare header");
        s.fileHeader = fileHeader;
        Loaded l = Load(BuildBmp(s));
        EXPECT_EQ(l.header.biSize, 40u);
        EXPECT_EQ(l.header.biWidth, 3);
        EXPECT_EQ(l.header.biHeight, 2);
        EXPECT_EQ(l.header.biXPelsPerMeter, 2835);
        EXPECT_EQ(l.header.biSizeImage, 8u) << "computed when 0";
        EXPECT_EQ(l.header.biClrUsed, 3u);
        EXPECT_EQ(l.table, s.table);
        EXPECT_EQ(l.pixels, s.pixels);
        // Header 40, table 3 x 4 = 12, pixels 8: the block holds nothing beyond these.
        EXPECT_EQ(l.blockSize, 40u + 12 + 8);
    }
}

// A 12-byte core header with a 256-entry table of 3-byte entries must come out as a 40-byte info
// header with 4-byte table entries.
TEST_F(BitmapFileTest, CoreHeaderBecomesInfoHeader) {
    BmpSpec s;
    s.headerSize = 12, s.width = 3, s.height = 2, s.planes = 1, s.bits = 8;
    s.table = Table(256, 3);
    s.pixels = Ramp(8);
    for (bool fileHeader : {true, false}) {
        SCOPED_TRACE(fileHeader ? "with file header" : "bare header");
        s.fileHeader = fileHeader;
        Loaded l = Load(BuildBmp(s));
        EXPECT_EQ(l.header.biSize, 40u);
        EXPECT_EQ(l.header.biWidth, 3);
        EXPECT_EQ(l.header.biHeight, 2);
        EXPECT_EQ(l.header.biPlanes, 1);
        EXPECT_EQ(l.header.biBitCount, 8);
        EXPECT_EQ(l.header.biCompression, 0u);
        EXPECT_EQ(l.header.biSizeImage, 8u);
        EXPECT_EQ(l.header.biXPelsPerMeter, 0);
        // A core header has no colour count, so both counts are filled with 256, the full count
        // for 8 bits.
        EXPECT_EQ(l.header.biClrUsed, 256u);
        EXPECT_EQ(l.header.biClrImportant, 256u);
        ASSERT_EQ(l.table.size(), 1024u);
        EXPECT_EQ(l.table, Table(256, 4)) << "triples widen to quads in the same order";
        EXPECT_EQ(l.pixels, s.pixels);
    }
}

// Core-header files may be shorter than a 40-byte info header, so the reader must not require 40
// bytes after the file header. For 1 x 1 at 1 bit with a file header: 14 + 12 + 2 x 3 table bytes
// + 4 pixel bytes = 36; the bare file is 22.
TEST_F(BitmapFileTest, SmallCoreHeaderFilesShorterThanAnInfoHeader) {
    struct Case {
        int width, height, bits;
        bool fileHeader;
        size_t fileSize;
    } cases[] = {
        {1, 1, 1, true, 36},   {1, 1, 1, false, 22}, {3, 2, 1, true, 40},  {3, 2, 4, false, 68},
        {3, 2, 8, true, 802},  {1, 1, 24, true, 30}, {3, 2, 24, false, 36}, {2, 1, 4, true, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits) +
                     (c.fileHeader ? "" : " bare"));
        BmpSpec s;
        s.fileHeader = c.fileHeader, s.headerSize = 12, s.width = c.width, s.height = c.height;
        s.bits = uint16_t(c.bits);
        // 24-bit files carry no table; other depths get 2 to the power of bits entries.
        const int colors = c.bits == 24 ? 0 : 1 << c.bits;
        s.table = Table(colors, 3);
        // Pixels fill exactly the padded rows, starting the ramp at 7 so no pixel byte is zero.
        s.pixels = Ramp(size_t(testsupport::DibStride(c.width, c.bits)) * size_t(c.height), 7);
        const std::vector<uint8_t> bytes = BuildBmp(s);
        ASSERT_EQ(bytes.size(), c.fileSize);
        Loaded l = Load(bytes);
        EXPECT_EQ(l.header.biSize, 40u);
        EXPECT_EQ(l.header.biWidth, c.width);
        EXPECT_EQ(l.header.biHeight, c.height);
        EXPECT_EQ(l.header.biBitCount, c.bits);
        EXPECT_EQ(l.table, Table(colors, 4));
        EXPECT_EQ(l.pixels, s.pixels);
    }
}

// Every case loads as a 2 x 2 24-bit bottom-up block: 3 bytes per pixel, 6 per row padded to 8, so
// biSizeImage is 16.
TEST_F(BitmapFileTest, SixteenAndThirtyTwoBitPixelsWidenToTwentyFour) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> masks;   // red, green, blue: behind a 40-byte header, else inside the header
        std::vector<uint32_t> pixels;  // 2 x 2, rows as stored
        bool topDown;
        std::vector<uint8_t> rows;  // the block's 24-bit rows, bottom-up: blue, green, red
    };
    // Bottom row red and green, top row blue and gray (8, 8, 8); each row padded to 8 bytes.
    const std::vector<uint8_t> primaries = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 8, 8, 8, 0, 0};
    // The fourth pixel in each case decodes to gray. 0x0421 in 5-5-5 has 1 of 31 in each channel,
    // which scales to 8. In the 2-bit case, 0x15 has 1 of 3 in each channel, which gives 85. The
    // 0x55 in the top byte of the 56-byte case lies outside every mask and is ignored.
    const Case cases[] = {
        {"5-5-5 by default", 40, 16, 0, {}, {0x7C00, 0x03E0, 0x001F, 0x0421}, false, primaries},
        {"5-6-5 masks behind the header", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0x0841},
         false, primaries},
        {"5-6-5 in a 108-byte header, top-down", 108, 16, 3, {0xF800, 0x07E0, 0x001F},
         {0x001F, 0x0841, 0xF800, 0x07E0}, true, primaries},
        {"32 bits by default in a 124-byte header", 124, 32, 0, {}, {0xFF0000, 0xFF00, 0xFF, 0x080808}, false,
         primaries},
        {"32 bits, blue high, in a 56-byte header", 56, 32, 3, {0xFF, 0xFF00, 0xFF0000},
         {0xFF, 0xFF00, 0xFF0000, 0x55080808}, false, primaries},
        {"2-bit channels", 52, 16, 3, {0x30, 0x0C, 0x03}, {0x30, 0x0C, 0x03, 0x15}, false,
         {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 85, 85, 85, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.headerSize = c.headerSize, s.width = 2, s.height = c.topDown ? -2 : 2, s.bits = c.bits;
        s.compression = c.compression;
        auto put = [](std::vector<uint8_t>& out, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        // With a 40-byte header the masks go where a table would stand, so they are passed as
        // table bytes.
        if (c.headerSize == 40)
            for (uint32_t m : c.masks) put(s.table, m, 4);
        for (uint32_t pixel : c.pixels) put(s.pixels, pixel, c.bits / 8);  // 2 pixels fill a row
        std::vector<uint8_t> bytes = BuildBmp(s);
        // Longer headers hold the masks inside themselves, so they are patched over the header at
        // 14 + 40 onward, little-endian.
        if (c.headerSize > 40)
            for (size_t i = 0; i < c.masks.size(); ++i)
                for (int k = 0; k < 4; ++k) bytes[14 + 40 + 4 * i + size_t(k)] = uint8_t(c.masks[i] >> (8 * k));
        Loaded l = Load(bytes);
        EXPECT_EQ(l.header.biSize, 40u);
        EXPECT_EQ(l.header.biBitCount, 24);
        EXPECT_EQ(l.header.biCompression, 0u);
        EXPECT_EQ(l.header.biHeight, 2);
        EXPECT_EQ(l.header.biSizeImage, 16u);
        EXPECT_EQ(l.pixels, c.rows);
        EXPECT_EQ(LastDecodeResult(), DecodeResult::ok);
    }
}

// Gray 200 is scaled by alpha over black: 128 gives 200 x 128 / 255, about 100, and 51 gives 40.
// When every pixel has alpha 0, alpha is treated as absent and the gray stays 200.
TEST_F(BitmapFileTest, TransparentPartsShowOverBlack) {
    // 32 bits with an alpha mask in a 124-byte header: 1 x 4 pixels of gray 200 at several alphas.
    struct Case {
        const char* name;
        std::vector<uint8_t> alphas;    // bottom row first
        std::vector<uint8_t> expected;  // the gray each row shows
    } cases[] = {
        {"partly transparent", {255, 128, 0, 51}, {200, 100, 0, 40}},
        {"alpha 0 everywhere: no alpha at all", {0, 0, 0, 0}, {200, 200, 200, 200}},
        {"opaque", {255, 255, 255, 255}, {200, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.headerSize = 124, s.width = 1, s.height = 4, s.bits = 32, s.compression = 3;
        // Each pixel is blue, green, red, alpha in file order, which the masks below read as a
        // little-endian 32-bit value.
        for (uint8_t a : c.alphas) s.pixels.insert(s.pixels.end(), {200, 200, 200, a});
        std::vector<uint8_t> bytes = BuildBmp(s);
        const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        for (size_t i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) bytes[14 + 40 + 4 * i + size_t(k)] = uint8_t(masks[i] >> (8 * k));
        Loaded l = Load(bytes);
        ASSERT_EQ(l.pixels.size(), 16u);
        // Each output row is 3 bytes padded to 4, so only the first 3 bytes of each 4 are
        // compared.
        for (size_t row = 0; row < 4; ++row)
            EXPECT_EQ(std::vector<uint8_t>(l.pixels.begin() + long(row * 4), l.pixels.begin() + long(row * 4 + 3)),
                      std::vector<uint8_t>(3, c.expected[row]))
                << "row " << row;
    }
}

// Each 24-bit output row is 3 bytes padded to 4. The bottom row converts and the two missing rows
// stay zero, giving 12 bytes, and the decode reports end of data.
TEST_F(BitmapFileTest, DeepPixelsCutShortLeaveTheMissingRowsZero) {
    BmpSpec s;
    s.width = 1, s.height = 3, s.bits = 32, s.pixels = {1, 2, 3, 0};  // only the bottom row
    Loaded l = Load(BuildBmp(s));
    EXPECT_EQ(l.pixels, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(LastDecodeResult(), DecodeResult::endOfData);
}

// bfOffBits 0 means the pixels follow the table. A set offset skips a gap of 6 filler bytes. An
// offset 8 bytes before the table's end makes the last 8 table bytes the pixels.
TEST_F(BitmapFileTest, PixelOffsetRules) {
    struct {
        const char* name;
        bool autoOff;
        uint32_t offBits;
        size_t gap;
    } cases[] = {
        {"bfOffBits 0: pixels follow the table", false, 0, 0},
        {"bfOffBits past a gap", true, 0, 6},
        {"bfOffBits inside the table", false, 14 + 40 + 1024 - 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.table = Table(256);
        s.pixels = Ramp(8, 100);
        s.autoOffBits = c.autoOff;
        s.offBits = c.offBits;
        s.gap.assign(c.gap, 0xEE);
        std::vector<BYTE> expected = s.pixels;
        if (c.offBits != 0) {
            // The pixels are taken from where bfOffBits points, whatever lies there.
            expected.assign(s.table.end() - 8, s.table.end());
        }
        EXPECT_EQ(Load(BuildBmp(s)).pixels, expected);
    }
}

// A 24-bit file with no colour count gets no table, only 40 + 16 bytes; with a count of 3, those
// 12 table bytes are kept.
TEST_F(BitmapFileTest, TrueColourHasATableOnlyWhenAskedFor) {
    BmpSpec s;
    s.width = 2, s.height = 2, s.bits = 24, s.pixels = Ramp(16);
    Loaded l = Load(BuildBmp(s));
    EXPECT_TRUE(l.table.empty());
    EXPECT_EQ(l.pixels, s.pixels);
    EXPECT_EQ(l.blockSize, 40u + 16);

    s.clrUsed = 3, s.table = Table(3);
    l = Load(BuildBmp(s));
    EXPECT_EQ(l.table, s.table);
    EXPECT_EQ(l.pixels, s.pixels);
}

// A colour count above 2 to the power of bits is cut to that number, and 24 bits is capped at 256.
// For 8 bits with 300 colours, the file holds 300 entries but the block keeps 256, and the reader
// must skip the other 44 to reach the pixels.
TEST_F(BitmapFileTest, TablesLongerThanTheDepthAreCut) {
    struct {
        uint16_t bits;
        uint32_t clrUsed;
        uint32_t kept;
    } cases[] = {{8, 300, 256}, {1, 5, 2}, {4, 17, 16}, {24, 300, 256}, {8, 0x12345678, 256}};
    for (const auto& c : cases) {
        for (bool autoOff : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.clrUsed << " colours, "
                                            << (autoOff ? "bfOffBits set" : "bfOffBits 0"));
            BmpSpec s;
            s.bits = c.bits, s.clrUsed = c.clrUsed, s.autoOffBits = autoOff;
            // The file never holds more than 300 entries, so the 0x12345678 count points far past
            // the end of the file.
            s.table = Table(int(std::min<uint32_t>(c.clrUsed, 300)));
            s.pixels = Ramp(RowStride(4, c.bits) * 2, 7);
            Loaded l = Load(BuildBmp(s));
            EXPECT_EQ(l.header.biClrUsed, c.kept);
            EXPECT_EQ(l.table, Table(int(c.kept)));
            // With bfOffBits 0 the surplus entries of the file are skipped; a 32-bit count runs past the end.
            if (c.clrUsed <= 300) {
                EXPECT_EQ(l.pixels, s.pixels);
            }
        }
    }
}

// RLE streams are copied into the block unchanged, sized by the file's biSizeImage of 9 bytes.
TEST_F(BitmapFileTest, CompressedPixelsAreKeptAsStored) {
    BmpSpec s;
    s.compression = 1, s.table = Table(256);
    s.pixels = {2, 5, 2, 6, 0, 0, 0, 1, 9};  // stream bytes, never looked at here
    s.sizeImage = uint32_t(s.pixels.size());
    Loaded l = Load(BuildBmp(s));
    EXPECT_EQ(l.header.biCompression, 1u);
    EXPECT_EQ(l.header.biSizeImage, 9u);
    EXPECT_EQ(l.pixels, s.pixels);

    s.bits = 4, s.compression = 2, s.table = Table(16);
    l = Load(BuildBmp(s));
    EXPECT_EQ(l.header.biCompression, 2u);
    EXPECT_EQ(l.pixels, s.pixels);

    // Without a size the uncompressed size is read instead.
    s.sizeImage = 0;
    l = Load(BuildBmp(s));
    // With biSizeImage 0, the size is taken as uncompressed. Width 4 at 4 bits gives 2 bytes,
    // padded to 4, times 2 rows = 8, so only the first 8 of the 9 stream bytes are read.
    EXPECT_EQ(l.header.biSizeImage, RowStride(4, 4) * 2);
    ASSERT_EQ(l.pixels.size(), 8u);
    EXPECT_EQ(l.pixels, std::vector<BYTE>(s.pixels.begin(), s.pixels.begin() + 8));
}

// Only 5 of the 8 pixel bytes are in the file; the other 3 stay zero.
TEST_F(BitmapFileTest, ShortFilesLeaveZeros) {
    BmpSpec s;
    s.table = Table(256);
    s.pixels = Ramp(5);
    Loaded l = Load(BuildBmp(s));
    EXPECT_EQ(l.pixels, (std::vector<BYTE>{1, 2, 3, 4, 5, 0, 0, 0}));

    s.pixels.clear();
    // The table is padded with zeros to the 1024 bytes that 256 entries need.
    s.table = Table(2);  // 256 entries announced, 2 present
    l = Load(BuildBmp(s));
    std::vector<BYTE> table = Table(2);
    table.resize(1024, 0);
    EXPECT_EQ(l.table, table);
}

// A biSizeImage of 3 is below the 8 bytes two padded rows need, so it is raised to 8.
TEST_F(BitmapFileTest, SizeImageSmallerThanTheRowsIsRaised) {
    BmpSpec s;
    s.table = Table(256), s.pixels = Ramp(8), s.sizeImage = 3;
    Loaded l = Load(BuildBmp(s));
    EXPECT_EQ(l.header.biSizeImage, 8u);
    EXPECT_EQ(l.pixels, s.pixels);

    s.sizeImage = 10;  // larger ones are kept: some writers pad
    s.pixels = Ramp(10);
    l = Load(BuildBmp(s));
    EXPECT_EQ(l.header.biSizeImage, 10u);
    EXPECT_EQ(l.pixels, s.pixels);
}

// A top-down file with height -3 must load as the same bottom-up block as its upside-down twin.
// FileRowsTopDown reports which way the last loaded file stored its rows.
TEST_F(BitmapFileTest, TopDownRowsAreTurnedOver) {
    for (uint16_t bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        BmpSpec up;
        up.width = 5, up.height = 3, up.bits = bits;
        up.table = bits == 24 ? std::vector<uint8_t>{} : Table(1 << bits);
        const DWORD stride = RowStride(5, bits);
        up.pixels = Ramp(stride * 3, 3);
        BmpSpec down = up;
        down.height = -3;
        down.pixels.clear();
        // Copies the bottom-up rows in reverse order, r = 2, 1, 0, so the top-down file stores the
        // same picture.
        for (int r = 2; r >= 0; --r)
            down.pixels.insert(down.pixels.end(), up.pixels.begin() + r * stride, up.pixels.begin() + (r + 1) * stride);

        RgbPicture expected = Rgb(BuildBmp(up));
        EXPECT_EQ(FileRowsTopDown, 0);
        Loaded l = Load(BuildBmp(down));
        EXPECT_EQ(FileRowsTopDown, 1);
        EXPECT_EQ(l.header.biHeight, 3);
        EXPECT_EQ(l.pixels, up.pixels);
        EXPECT_EQ(Rgb(BuildBmp(down)).rgb, expected.rgb);
    }
}

// Junk bytes before each image show that ReadImageHeader parses from wherever the file stands. For
// the first file, the reader must stop at 7 + 14 + 40 + 16 (four table entries) + 6 (gap). For the
// bare core file it must stop at 3 + 12 + 48 (16 three-byte entries).
TEST_F(BitmapFileTest, ReadImageHeaderWorksFromTheCurrentPosition) {
    BmpSpec s;
    s.clrUsed = 4, s.table = Table(4), s.gap.assign(6, 0xEE), s.pixels = Ramp(8);
    std::vector<uint8_t> bytes(7, 0x55);
    std::vector<uint8_t> bmp = BuildBmp(s);
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    BmpSpec core;
    core.fileHeader = false, core.headerSize = 12, core.bits = 4, core.table = Table(16, 3), core.pixels = Ramp(40);
    std::vector<uint8_t> coreBytes(3, 0x55);
    bmp = BuildBmp(core);
    coreBytes.insert(coreBytes.end(), bmp.begin(), bmp.end());

    struct {
        std::vector<uint8_t> bytes;
        LONG start, pixelsAt;
    } cases[] = {
        {bytes, 7, 7 + 14 + 40 + 16 + 6},
        {coreBytes, 3, 3 + 12 + 48},
    };
    for (const auto& c : cases) {
        std::string path = Write(c.bytes);
        OFSTRUCT of;
        HFILE file = OpenFile(path.c_str(), &of, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        _llseek(file, c.start, FILE_BEGIN);
        // Both flags are set beforehand, so the test proves a BMP read clears them.
        FileIsGif = FileIsPcx = 1;
        HGLOBAL block = ReadImageHeader(file);
        ASSERT_TRUE(block) << ImageReadFailure();
        EXPECT_EQ(FileIsGif, 0);
        EXPECT_EQ(FileIsPcx, 0);
        EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), c.pixelsAt) << "the file stands at the pixel data";
        EXPECT_EQ(GlobalSize(block), 40u + ColorTableBytes(GlobalLock(block))) << "header and table only";
        GlobalUnlock(block);
        GlobalFree(block);
        EXPECT_EQ(_lclose(file), 0) << "the file stays open for the caller";
    }
}

// ---- Writing -------------------------------------------------------------------------------------------

TEST_F(BitmapFileTest, WriterLaysOutFileHeaderAndPadding) {
    struct {
        int width;
        uint16_t bits;
        int colors;
        size_t length;
    } cases[] = {
        {3, 8, 5, 14 + 40 + 20 + 8 + 2},
        {1, 24, 0, 14 + 40 + 8 + 2},
        {5, 4, 16, 14 + 40 + 64 + 8 + 2},
        {33, 1, 2, 14 + 40 + 8 + 16 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x2x" << c.bits);
        BmpSpec s;
        s.width = c.width, s.bits = c.bits, s.clrUsed = uint32_t(c.colors), s.table = Table(c.colors);
        s.pixels = Ramp(RowStride(DWORD(c.width), c.bits) * 2);
        HGLOBAL block = LoadImageFile(Write(BuildBmp(s), "in.bmp").c_str());
        ASSERT_TRUE(block);
        const std::filesystem::path out = dir_ / "out.bmp";
        ASSERT_EQ(WriteBmpFile(out.c_str(), block), 1);
        std::vector<uint8_t> file = testsupport::ReadFileBytes(out);
        ASSERT_EQ(file.size(), c.length);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // Reads a little-endian 32-bit value from the written file.
        auto u32 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
        EXPECT_EQ(u32(2), c.length) << "bfSize is the length in bytes";
        EXPECT_EQ(u32(6), 0u);
        // bfOffBits points just past the header and a table of 4 bytes per colour.
        EXPECT_EQ(u32(10), 14u + 40 + 4 * c.colors);
        const auto* p = static_cast<const BYTE*>(GlobalLock(block));
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.end() - 2), std::vector<uint8_t>(p, p + GlobalSize(block)));
        GlobalUnlock(block);
        EXPECT_EQ(file[file.size() - 1], 0);
        EXPECT_EQ(file[file.size() - 2], 0);
        GlobalFree(block);
    }
}

// The three specs cover an uncompressed 4-bit file, an RLE8 stream and a core header. The block
// written out and read back must match the first block in header, table, pixels and size; the core
// file comes back with the 40-byte header it was widened to.
TEST_F(BitmapFileTest, WrittenFileReloadsToTheSameBlock) {
    BmpSpec plain;
    plain.width = 7, plain.height = 3, plain.bits = 4, plain.table = Table(16), plain.pixels = Ramp(12);
    BmpSpec rle;
    rle.compression = 1, rle.table = Table(256), rle.pixels = {4, 9, 0, 0, 4, 7, 0, 1}, rle.sizeImage = 8;
    BmpSpec core;
    core.headerSize = 12, core.width = 4, core.height = 3, core.bits = 24, core.pixels = Ramp(36);
    for (const BmpSpec& s : {plain, rle, core}) {
        SCOPED_TRACE(testing::Message() << "header " << s.headerSize << ", compression " << s.compression);
        HGLOBAL first = LoadImageFile(Write(BuildBmp(s), "in.bmp").c_str());
        ASSERT_TRUE(first) << ImageReadFailure();
        const std::filesystem::path out = dir_ / "out.bmp";
        ASSERT_EQ(WriteBmpFile(out.c_str(), first), 1);
        HGLOBAL second = LoadImageFile(out.c_str());
        ASSERT_TRUE(second) << ImageReadFailure();
        Loaded a = Unpack(first), b = Unpack(second);
        EXPECT_EQ(std::memcmp(&a.header, &b.header, 40), 0);
        EXPECT_EQ(a.table, b.table);
        EXPECT_EQ(a.pixels, b.pixels);
        EXPECT_EQ(a.blockSize, b.blockSize);
        GlobalFree(first);
        GlobalFree(second);
    }
}

// Each failure returns 0: a null block, a path in a missing folder, and, where /dev/full exists, a
// write that runs out of space.
TEST_F(BitmapFileTest, WriterFailuresReturnZero) {
    BmpSpec s;
    s.table = Table(256), s.pixels = Ramp(8);
    HGLOBAL block = LoadImageFile(Write(BuildBmp(s)).c_str());
    ASSERT_TRUE(block);
    EXPECT_EQ(WriteBmpFile((dir_ / "out.bmp").c_str(), HGLOBAL()), 0);
    EXPECT_EQ(WriteBmpFile((dir_ / "no-such-folder" / "out.bmp").c_str(), block), 0);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(WriteBmpFile("/dev/full", block), 0) << "a full disk";
    }

    // A block shorter than its header says: nothing is written, not even an empty file.
    const std::filesystem::path shortOut = dir_ / "short.bmp";
    // Shrinks the block one byte below what its header and pixels need.
    ASSERT_TRUE(GlobalReAlloc(block, GlobalSize(block) - 1, GMEM_MOVEABLE));
    EXPECT_EQ(WriteBmpFile(shortOut.c_str(), block), 0);
    EXPECT_FALSE(std::filesystem::exists(shortOut));

    // A block with a core header does not say how much pixel data it has.
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    // Overwrites the first 12 bytes with a core header of width 4, height 2, 1 plane and 8 bits,
    // which carries no pixel size.
    BITMAPCOREHEADER core{12, 4, 2, 1, 8};
    std::memcpy(p, &core, sizeof core);
    GlobalUnlock(block);
    EXPECT_EQ(WriteBmpFile(shortOut.c_str(), block), 0);
    GlobalFree(block);
}

// 100000 bytes are written and read back whole. A read asking for one more byte than the file
// holds returns 0, not a partial count. A write on a read-only handle also returns 0.
TEST_F(BitmapFileTest, HugeTransfersGoInPieces) {
    std::vector<BYTE> data = Ramp(100000);
    const std::filesystem::path path = dir_ / "huge.bin";
    OFSTRUCT of;
    HFILE file = OpenFile(path.c_str(), &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(WriteHuge(file, data.data(), DWORD(data.size())), data.size());
    _lclose(file);
    EXPECT_EQ(testsupport::ReadFileBytes(path), data);

    std::vector<BYTE> back(data.size() + 1);
    file = OpenFile(path.c_str(), &of, OF_READ);
    EXPECT_EQ(ReadHuge(file, back.data(), DWORD(data.size())), data.size());
    EXPECT_EQ(std::vector<BYTE>(back.begin(), back.end() - 1), data);
    _llseek(file, 0, FILE_BEGIN);
    EXPECT_EQ(ReadHuge(file, back.data(), DWORD(back.size())), 0u) << "one byte short";
    EXPECT_EQ(WriteHuge(file, data.data(), 10), 0u) << "the file is open for reading only";
    _lclose(file);

    // Nothing to write leaves the file as it is, even in the middle.
    file = OpenFile(path.c_str(), &of, OF_READWRITE);
    _llseek(file, 500, FILE_BEGIN);
    EXPECT_EQ(WriteHuge(file, data.data(), 0), 0u);
    _lclose(file);
    EXPECT_EQ(testsupport::ReadFileBytes(path).size(), data.size());
}

// The depth comes from the colour count: 256 and 17 give 8 bits, 16 and 3 give 4, 2 and 0 give 1.
// The block holds only the header and 4 bytes per colour.
TEST_F(BitmapFileTest, MakeDibHeader) {
    RGBQUAD table[257];
    // Every entry differs from its neighbours, so a shifted or reordered table copy fails the
    // comparison.
    for (int i = 0; i < 257; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i + 1), BYTE(i + 2), 0};
    struct {
        UINT count;
        WORD bits;
    } cases[] = {{256, 8}, {17, 8}, {16, 4}, {3, 4}, {2, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        HGLOBAL block = MakeDibHeader(-1, 300, table, c.count);
        ASSERT_TRUE(block);
        EXPECT_EQ(GlobalSize(block), 40u + 4 * c.count);
        // The block has no pixel area, and for 0 colours not even the table its header implies.
        const auto* p = static_cast<const BYTE*>(GlobalLock(block));
        Loaded l;
        std::memcpy(&l.header, p, 40);
        l.table.assign(p + 40, p + 40 + 4 * c.count);
        GlobalUnlock(block);
        EXPECT_EQ(l.header.biSize, 40u);
        EXPECT_EQ(l.header.biWidth, -1) << "sign-extended";
        EXPECT_EQ(l.header.biHeight, 300);
        EXPECT_EQ(l.header.biPlanes, 1);
        EXPECT_EQ(l.header.biBitCount, c.bits);
        EXPECT_EQ(l.header.biSizeImage, 0u);
        EXPECT_EQ(l.header.biClrUsed, c.count);
        EXPECT_EQ(l.header.biClrImportant, c.count);
        const auto* wanted = reinterpret_cast<const BYTE*>(table);
        EXPECT_EQ(l.table, std::vector<BYTE>(wanted, wanted + 4 * c.count));
        GlobalFree(block);
    }
    // 257 colours exceed an 8-bit table, and a null table is refused even with a nonzero count.
    EXPECT_FALSE(MakeDibHeader(4, 4, table, 257));
    EXPECT_FALSE(MakeDibHeader(4, 4, nullptr, 2));
}

}  // namespace
