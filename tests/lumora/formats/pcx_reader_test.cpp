/*
 * Checks the PCX reader by building a PCX file from a PcxSpec with BuildPcx, writing it to a
 * temporary file and decoding it with pcxtest::DecodePcxFile. Each check then compares the decoded
 * header, palette, pixel indexes, the reader's result fields and the message-box log. The pixel
 * area is pre-filled with a chosen byte, so a test can tell which bytes the reader wrote and which
 * it left alone. Many tests loop over cases inside one fixture, so each decode gets its own file
 * name and Messages drains the log after every case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/pcx_reader.h"
#include "pcx_fixture.h"
#include "pcx_runs.h"
#include "platform_control.h"
#include "test_support.h"

namespace {

using pcxtest::BuildPcx;
using pcxtest::DecodedPcx;
using testsupport::PcxEncodeLine;
using pcxtest::PcxSpec;

class PcxReaderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Counter that names the files t0.pcx, t1.pcx and so on, so one case's file never overwrites
    // another's within a test.
    int files = 0;
    // Resets the platform layer and empties the message-box log, so a test sees only the messages
    // its own decodes raise.
    void SetUp() override {
        PlatformInit();
        PlatformMessageBoxLog().clear();
    }
    // The fill byte pre-loads the decoded pixel area; tests pass values such as 0xEE or 0x77 so
    // bytes the reader never touched stay recognisable.
    DecodedPcx Decode(const PcxSpec& spec, uint8_t fill = 0) {
        auto p = dir / ("t" + std::to_string(files++) + ".pcx");
        testsupport::WriteFileBytes(p, BuildPcx(spec));
        return pcxtest::DecodePcxFile(p, fill);
    }
    // Returns the logged message texts and clears the log, so the next call reports only messages
    // raised after this one.
    std::vector<std::string> Messages() {
        std::vector<std::string> m;
        for (const auto& r : PlatformMessageBoxLog()) m.push_back(r.text);
        PlatformMessageBoxLog().clear();
        return m;
    }
};

// Deterministic pseudo-random bytes: a 32-bit linear congruential step wraps modulo 2^32 in the
// uint32_t, and the top byte of each state is kept, so any value from 0 to 255 can appear,
// including those at and above 0xC0.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525 + 1013904223;
        v.push_back(uint8_t(seed >> 24));
    }
    return v;
}

struct Rgb {
    int r, g, b;
};

TEST_F(PcxReaderTest, PaletteSources) {
    // Colours expected when the reader supplies its own 16-entry palette (the kBuiltin16 cases).
    const Rgb builtin16[16] = {{0, 0, 0},     {0, 0, 171},     {0, 171, 0},    {0, 171, 171},
                               {171, 0, 0},   {171, 0, 171},   {171, 87, 0},   {171, 171, 171},
                               {87, 87, 87},  {87, 87, 255},   {87, 255, 87},  {87, 255, 255},
                               {255, 87, 87}, {255, 87, 255},  {255, 255, 87}, {255, 255, 255}};
    // Where each case's expected palette comes from: one of two built-in palettes, the header's
    // palette, or the marked trailer after the pixel data.
    enum Source { kBuiltin2, kBuiltin16, kHeader, kMarked };
    struct Case {
        const char* name;
        int version, bpp, planes;
        bool marked;
        std::vector<uint8_t> tail;
        int bits, used;
        Source source;
    };
    // A copy of the marked trailer with its first byte changed, so the file ends in a
    // palette-sized tail that lacks the marker; the case using it expects the header palette
    // instead.
    std::vector<uint8_t> unmarked = pcxtest::MarkedPalette();
    unmarked[0] = 0x0B;
    // Each case lists version, bits per pixel, planes, whether to append the marked trailer, any
    // other tail, and the expected bit count, number of colours used and palette source. For
    // example, version 3 at 8 bits expects an 8-bit DIB with only 16 used entries from builtin16,
    // and entries 16 to 255 must then be black.
    const std::vector<Case> cases = {
        {"version 3, 1 bit", 3, 1, 1, false, {}, 1, 2, kBuiltin2},
        {"version 3, 8 bits", 3, 8, 1, false, {}, 8, 16, kBuiltin16},
        {"version 3, 4 planes", 3, 1, 4, false, {}, 4, 16, kBuiltin16},
        {"version 5, 8 bits, marked palette", 5, 8, 1, true, {}, 8, 256, kMarked},
        {"version 5, 4 planes, marked palette", 5, 1, 4, true, {}, 4, 16, kMarked},
        {"version 5, 8 bits, no marker", 5, 8, 1, false, unmarked, 8, 16, kHeader},
        {"version 5, 8 bits, file shorter than a palette", 5, 8, 1, false, {}, 8, 16, kHeader},
        {"version 5, 1 bit", 5, 1, 1, false, {}, 1, 2, kHeader},
        {"version 2, 1 bit", 2, 1, 1, false, {}, 1, 2, kHeader},
        {"version 0, 8 bits", 0, 8, 1, false, {}, 8, 16, kHeader},
    };
    for (const Case& c : cases) {
        PcxSpec s;
        s.version = c.version;
        s.bitsPerPixel = c.bpp;
        s.planes = c.planes;
        s.bytesPerLine = 4;
        // Four lines of 4 bytes per plane, all 0x01; the pixels are not checked here, but the data
        // lets the header and the palette be read.
        s.data.assign(size_t(4 * 4 * c.planes), 0x01);
        s.tail = c.marked ? pcxtest::MarkedPalette() : c.tail;
        DecodedPcx d = Decode(s);
        ASSERT_TRUE(d.headerRead) << c.name;
        EXPECT_EQ(d.positionAfterHeader, 128) << c.name;
        EXPECT_EQ(d.header.biBitCount, c.bits) << c.name;
        EXPECT_EQ(d.header.biClrUsed, DWORD(c.used)) << c.name;
        EXPECT_EQ(d.header.biClrImportant, 0u);
        // Image size is the row stride, rounded up to whole 32-bit words, times 4 rows. At 4 bits
        // this is (16 + 31) / 32 = 1 word, so 4 bytes times 4 rows gives 16.
        EXPECT_EQ(d.header.biSizeImage, DWORD(((c.bits * 4 + 31) / 32) * 4 * 4));
        // Every slot up to 1 << bits is checked, including unused ones, which must be zero. A
        // header palette is expected to hold (i, 2i, 3i) at entry i, and the marked trailer (255 -
        // i, i, i / 2).
        for (int i = 0; i < (1 << c.bits); ++i) {
            Rgb want{0, 0, 0};
            if (i < c.used) {
                switch (c.source) {
                    case kBuiltin2: want = i ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; break;
                    case kBuiltin16: want = builtin16[i]; break;
                    case kHeader: want = {i, 2 * i, 3 * i}; break;
                    case kMarked: want = {255 - i, i, i / 2}; break;
                }
            }
            const RGBQUAD& q = d.colours[size_t(i)];
            EXPECT_TRUE(q.rgbRed == want.r && q.rgbGreen == want.g && q.rgbBlue == want.b && q.rgbReserved == 0)
                << c.name << ": entry " << i;
        }
        EXPECT_TRUE(Messages().empty()) << c.name;
    }
}

TEST_F(PcxReaderTest, UnsupportedLayoutsAreRefused) {
    struct Case {
        int bpp, planes, xmax, ymax;
    };
    // Refused are 8 bits with 2 or 4 planes, 2 or 4 bits in one plane, 1 bit with 2 or 3 planes,
    // and an xmax or ymax of 0xFFFF. Each must log exactly one message.
    for (Case c : {Case{8, 2, 3, 3}, Case{8, 4, 3, 3}, Case{2, 1, 3, 3}, Case{4, 1, 3, 3}, Case{1, 2, 3, 3},
                   Case{1, 3, 3, 3}, Case{8, 1, 0xFFFF, 3}, Case{8, 1, 3, 0xFFFF}}) {
        PcxSpec s;
        s.bitsPerPixel = c.bpp;
        s.planes = c.planes;
        s.xmax = c.xmax;
        s.ymax = c.ymax;
        s.data.assign(64, 0);
        EXPECT_FALSE(Decode(s).headerRead) << c.bpp << "x" << c.planes;
        EXPECT_EQ(Messages(), std::vector<std::string>{"Can't read PCX file format"}) << c.bpp << "x" << c.planes;
    }
    // Shorter than a header: refused without a message.
    auto p = dir / "short.pcx";
    // 100 bytes is less than the 128-byte header the other cases read past.
    testsupport::WriteFileBytes(p, std::vector<uint8_t>(100, 0x0A));
    EXPECT_FALSE(pcxtest::DecodePcxFile(p).headerRead);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PcxReaderTest, EightBitLinesLongerThanTheRow) {
    // 100 pixels, 102 bytes per line: the last 2 bytes of each line are dropped, also inside a run.
    const int w = 100, h = 5;
    std::vector<std::vector<uint8_t>> lines;
    PcxSpec s;
    s.xmax = w - 1;
    s.ymax = h - 1;
    s.bytesPerLine = 102;
    for (int y = 0; y < h; ++y) {
        auto line = Noise(102, uint32_t(y + 1));
        // On odd rows bytes 95 to 101 are all 0xC7, so the coded line has one run from column 95
        // that crosses the row's end at column 100.
        if (y % 2) std::fill(line.begin() + 95, line.end(), uint8_t(0xC7));  // a run over the row's end
        lines.push_back(line);
        auto coded = PcxEncodeLine(line);
        s.data.insert(s.data.end(), coded.begin(), coded.end());
    }
    DecodedPcx d = Decode(s, 0xEE);
    ASSERT_TRUE(d.headerRead);
    for (int y = 0; y < h; ++y) {
        // Only the first 100 bytes of each line are compared; the reader must drop the other 2
        // without shifting the next line.
        for (int x = 0; x < w; ++x) ASSERT_EQ(d.Index(x, y), lines[size_t(y)][size_t(x)]) << x << "," << y;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PcxReaderTest, TwentyFourBitRows) {
    // Plane bytes below 0xC0 and never equal side by side, so a cut after n coded bytes of a plane keeps n pixels.
    auto sample = [](int plane, int x, int y) { return uint8_t((x * (5 + 2 * plane) + y * (3 + plane) + 60 * plane) % 0xC0); };
    constexpr uint8_t kPad = 0xC5;  // line bytes past the row, dropped
    struct Case {
        const char* name;
        int width, height, bytesPerLine;
        bool uniform;      // every byte 0x40: one run over all three planes of a row
        bool wholeRow;     // the row's three plane lines coded as one line, runs going on across planes
        int cutRow = -1;   // the coded data ends in this row, after `cutBytes` of its bytes
        int cutBytes = 0;
        bool runPastRow = false;  // the last run of the first row reaches past its third plane
        // Defaults are for a decode that reads every row without complaint.
        DecodeResult result = DecodeResult::ok;
        std::vector<std::string> messages = {};
    };
    const std::vector<Case> cases = {
        {"1 pixel wide, padded line", 1, 3, 2, false, false},
        {"odd width over many buffer fills", 101, 6, 102, false, false},
        {"runs across planes", 5, 2, 6, false, true},
        {"one colour, one run per row", 5, 3, 6, true, true},
        {"lines shorter than the row", 4, 2, 2, false, false},
        {"cut short", 7, 4, 8, false, false, 1, 2, false, DecodeResult::endOfData, {"Premature EOF found."}},
        {"run past the third plane", 3, 1, 4, false, false, -1, 0, true, DecodeResult::badData, {"Invalid PCX file"}},
    };
    for (const Case& c : cases) {
        PcxSpec s;
        s.bitsPerPixel = 8;
        s.planes = 3;
        s.xmax = c.width - 1;
        s.ymax = c.height - 1;
        s.bytesPerLine = c.bytesPerLine;
        // Bytes past the row's width are filled with kPad, so a reader that kept them would
        // produce wrong pixels.
        auto planeByte = [&](int plane, int x, int y) {
            if (c.uniform) return uint8_t(0x40);
            return x < c.width ? sample(plane, x, y) : kPad;
        };
        for (int y = 0; y < c.height; ++y) {
            std::vector<uint8_t> coded;
            std::vector<uint8_t> row;
            for (int plane = 0; plane < 3; ++plane) {
                std::vector<uint8_t> line;
                for (int x = 0; x < c.bytesPerLine; ++x) line.push_back(planeByte(plane, x, y));
                if (c.wholeRow) {
                    row.insert(row.end(), line.begin(), line.end());
                } else {
                    auto part = PcxEncodeLine(line);
                    coded.insert(coded.end(), part.begin(), part.end());
                }
            }
            // Coding the three plane lines as one line lets a run start in one plane and go on
            // into the next.
            if (c.wholeRow) coded = PcxEncodeLine(row);
            // Raises the count byte in front of the row's last value by 2, so the row's last run
            // reaches past the end of the third plane line.
            if (c.runPastRow && y == 0) coded[coded.size() - 2] += 2;
            if (y == c.cutRow) coded.resize(size_t(c.cutBytes));
            s.data.insert(s.data.end(), coded.begin(), coded.end());
            // Nothing is coded after the cut row, so the reader runs out of data inside it.
            if (y == c.cutRow) break;
        }
        DecodedPcx d = Decode(s, 0xEE);
        ASSERT_TRUE(d.headerRead) << c.name;
        EXPECT_EQ(d.header.biBitCount, 24) << c.name;
        EXPECT_EQ(d.header.biClrUsed, 0u) << c.name;
        EXPECT_EQ(d.positionAfterHeader, 128) << c.name;
        // Expected output is interleaved per pixel in plane order, rows top to bottom. Bytes the
        // reader did not read are 0 rather than the 0xEE fill.
        std::vector<uint8_t> expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int plane = 0; plane < 3; ++plane) {
                    const bool inLine = x < c.bytesPerLine;
                    // Each coded byte of a cut row is one literal pixel of plane 0, because sample
                    // values are below 0xC0 and never repeat side by side. With cutBytes = 2, only
                    // x = 0 and x = 1 of plane 0 are read.
                    const bool read = c.cutRow < 0 || y < c.cutRow || (y == c.cutRow && plane == 0 && x < c.cutBytes);
                    expected.push_back(inLine && read ? planeByte(plane, x, y) : 0);
                }
        EXPECT_EQ(d.Rgb(), expected) << c.name;
        EXPECT_EQ(PcxReader.result, c.result) << c.name;
        // firstMissingRow is the cut row, 0 for the bad run, and the full height when every row
        // was read. In the bad-run case the row's bytes still compare equal, yet it counts as
        // missing.
        EXPECT_EQ(PcxReader.firstMissingRow, c.cutRow >= 0 ? c.cutRow : c.runPastRow ? 0 : c.height) << c.name;
        EXPECT_EQ(Messages(), c.messages) << c.name;
    }
}

// 13 pixels at 1 bit need 2 bytes per line; the row bytes must be copied as they are into a 4-byte
// stride, and the third byte is cleared despite the 0x77 fill.
TEST_F(PcxReaderTest, OneBitRowsAreStoredAsTheyAre) {
    PcxSpec s;
    s.version = 3;
    s.bitsPerPixel = 1;
    s.xmax = 12;
    s.ymax = 2;
    s.bytesPerLine = 2;
    const std::vector<uint8_t> rows = {0xB1, 0xD8, 0x00, 0xF8, 0xFF, 0x08};
    for (int y = 0; y < 3; ++y) {
        auto coded = PcxEncodeLine({rows[size_t(2 * y)], rows[size_t(2 * y + 1)]});
        s.data.insert(s.data.end(), coded.begin(), coded.end());
    }
    DecodedPcx d = Decode(s, 0x77);
    ASSERT_TRUE(d.headerRead);
    for (int y = 0; y < 3; ++y) {
        // Rows are stored bottom-up, so picture row y sits at stored row 2 - y.
        const uint8_t* row = d.pixels.data() + size_t((2 - y) * d.Stride());
        EXPECT_EQ(row[0], rows[size_t(2 * y)]);
        EXPECT_EQ(row[1], rows[size_t(2 * y + 1)]);
        EXPECT_EQ(row[2], 0);
    }
}

// Four bit planes of `width` pixels from indexes, each plane's line `bytesPerLine` bytes.
std::vector<std::vector<uint8_t>> Planes(const std::vector<int>& indexes, int bytesPerLine) {
    // Bit p of each index goes to plane p, and pixel x goes to bit 7 - x % 8 of byte x / 8. For
    // example, index 5 at x = 0 sets 0x80 in the first byte of planes 0 and 2.
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(size_t(bytesPerLine), 0));
    for (size_t x = 0; x < indexes.size(); ++x)
        for (int p = 0; p < 4; ++p)
            if (indexes[x] & (1 << p)) planes[size_t(p)][x / 8] |= uint8_t(0x80 >> (x % 8));
    return planes;
}

TEST_F(PcxReaderTest, FourPlaneRows) {
    // Odd width: the low half of the last byte stays 0 whatever the area held.
    const int w = 13, h = 3, bpl = 2;
    PcxSpec s;
    s.bitsPerPixel = 1;
    s.planes = 4;
    s.xmax = w - 1;
    s.ymax = h - 1;
    s.bytesPerLine = bpl;
    std::vector<std::vector<int>> pictures;
    for (int y = 0; y < h; ++y) {
        std::vector<int> row;
        for (int x = 0; x < w; ++x) row.push_back((x * 7 + y * 3) % 16);
        pictures.push_back(row);
        for (const auto& plane : Planes(row, bpl)) {
            auto coded = PcxEncodeLine(plane);
            s.data.insert(s.data.end(), coded.begin(), coded.end());
        }
    }
    DecodedPcx d = Decode(s, 0xFF);
    ASSERT_TRUE(d.headerRead);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) EXPECT_EQ(d.Index(x, y), pictures[size_t(y)][size_t(x)]) << x << "," << y;
        EXPECT_EQ(d.pixels[size_t((h - 1 - y) * d.Stride() + 6)] & 0x0F, 0) << "row " << y;
    }
    EXPECT_TRUE(Messages().empty());

    // A run that goes on from plane 0 into plane 1, and one from plane 2 into plane 3.
    PcxSpec r = s;
    r.xmax = 15;
    r.ymax = 0;
    // With 2 bytes per line, C3 FF writes three 0xFF bytes: both of plane 0's bytes and plane 1's
    // first byte. Then 00 gives plane 1's second byte, and C4 0F covers both bytes of planes 2 and
    // 3. Every pixel thus has bit 0, x < 8 adds bit 1, and x in 4-7 or 12-15 adds bits 2 and 3.
    r.data = {0xC3, 0xFF, 0x00, 0xC4, 0x0F};
    DecodedPcx run = Decode(r);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(run.Index(x, 0), (x < 8 ? 3 : 1) | (x >= 4 && x < 8 ? 12 : 0) | (x >= 12 ? 12 : 0)) << x;
    EXPECT_TRUE(Messages().empty());

    // Lines longer than the row: a run covers the row's last byte and part of the rest of the line, the
    // remaining line bytes follow as literals; the next plane starts where its line starts.
    PcxSpec longer = s;
    longer.xmax = 7;
    longer.ymax = 0;
    longer.bytesPerLine = 4;
    // With width 8, only the first line byte is in the row. C2 FF covers bytes 0 and 1 of plane 0,
    // then 11 and 22 finish its 4-byte line, and planes 1 to 3 are each a 4-byte run. Every pixel
    // gets bits 0 and 1 only, so every index is 3.
    longer.data = {0xC2, 0xFF, 0x11, 0x22, 0xC4, 0xFF, 0xC4, 0x00, 0xC4, 0x00};
    DecodedPcx part = Decode(longer);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(part.Index(x, 0), 3) << x;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PcxReaderTest, InvalidRunsEndTheDecoding) {
    const std::vector<std::string> invalid{"Invalid PCX file"};
    // One plane: the second line's run reaches past its end.
    PcxSpec s;
    s.xmax = 3;
    s.ymax = 2;
    s.bytesPerLine = 4;
    // Row 0 reads 1 2 3 4. Row 1 starts with a run of 6 where only 4 bytes fit, so decoding stops
    // there and the 5 6 7 8 after it are never used.
    s.data = {1, 2, 3, 4, 0xC6, 9, 5, 6, 7, 8};
    DecodedPcx d = Decode(s, 0xEE);
    ASSERT_TRUE(d.headerRead);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Index(x, 0), x + 1);
    // The failing row was cleared before its line was read; the rows below keep their contents.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Index(x, 1), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Index(x, 2), 0xEE);
    EXPECT_EQ(Messages(), invalid);

    // Four planes: a run still open after the fourth plane.
    PcxSpec p;
    p.bitsPerPixel = 1;
    p.planes = 4;
    p.xmax = 7;
    p.ymax = 1;
    p.bytesPerLine = 1;
    // One byte per line: C5 80 repeats 0x80 five times, filling the first byte of all four planes
    // and then one byte more, so the run is still open after plane 3. Pixel 0 gets index 15 and
    // pixel 1 gets 0.
    p.data = {0xC5, 0x80, 0x00, 0x00, 0x00, 0x00};
    DecodedPcx four = Decode(p, 0xEE);
    ASSERT_TRUE(four.headerRead);
    EXPECT_EQ(four.Index(0, 0), 15);
    EXPECT_EQ(four.Index(1, 0), 0);
    // pixels[0] is in the bottom stored row, which is picture row 1, so it keeps the fill.
    EXPECT_EQ(four.pixels[0], 0xEE) << "the second row is not decoded";
    EXPECT_EQ(Messages(), invalid);
}

TEST_F(PcxReaderTest, EarlyEndFillsTheRestWithIndexZero) {
    PcxSpec s;
    s.xmax = 3;
    s.ymax = 3;
    s.bytesPerLine = 4;
    // 9 bytes on 4-byte lines: rows 0 and 1 are whole, row 2 gets only its first pixel, and
    // everything after that must read as index 0.
    s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    DecodedPcx d = Decode(s, 0xEE);
    ASSERT_TRUE(d.headerRead);
    EXPECT_EQ(d.Index(0, 2), 9);
    EXPECT_EQ(d.Index(1, 2), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Index(x, 3), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Premature EOF found."});
}

}  // namespace
