/*
 * Checks WritePcxFile on DIBs built with MakeDib in three ways. External decoders must see the
 * same colours and print nothing on standard error. LoadImageFile must read each file back to the
 * same colours. The header, row data and palette trailer are also compared byte for byte. The run
 * encoder is checked on its own through StartOutput, WritePcxRun and FlushOutput, and each failing
 * input must make WritePcxFile return 0.
 */
#include "formats/pcx_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/dib_testing.h"
#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "formats/pixel_source.h"
#include "test_support.h"
#include "windows.h"

namespace {

using dibtest::DibReader;
using dibtest::MakeDib;

class PcxWriter : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Writes the DIB to out.pcx, requires a return of 1, and returns the file's bytes.
    std::vector<uint8_t> Write(HGLOBAL dib) {
        std::string path = (dir / "out.pcx").string();
        EXPECT_EQ(WritePcxFile(path.c_str(), dib), 1);
        return testsupport::ReadFileBytes(path);
    }
};

// Runs a shell pipeline that must exit with 0 and print a PNM image on standard output, and parses
// that image.
testsupport::RgbImage Decode(const std::string& command) {
    std::string out;
    testsupport::RgbImage img;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    EXPECT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << command;
    return img;
}

// Looks up each DIB pixel's palette colour and compares it with the decoder's RGB triple. Every
// mismatch is counted, but only the first four get their own failure line.
void ExpectSameColors(const DibReader& dib, const testsupport::RgbImage& img, const std::string& who) {
    ASSERT_EQ(img.width, dib.width()) << who;
    ASSERT_EQ(img.height, dib.height()) << who;
    int bad = 0;
    for (int y = 0; y < dib.height(); ++y) {
        for (int x = 0; x < dib.width(); ++x) {
            const RGBQUAD& c = dib.colors()[dib.pixel(x, y)];
            const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
            if ((p[0] != c.rgbRed || p[1] != c.rgbGreen || p[2] != c.rgbBlue) && ++bad < 5)
                ADD_FAILURE() << who << ": pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(bad, 0) << who;
}

// What a decoder says on standard error about a file it reads; empty when it has no complaint.
std::string Complaints(const std::string& command) {
    std::string err;
    // Order matters: 2>&1 first points standard error at the captured pipe, then >/dev/null
    // discards standard output, so only the complaints are captured.
    testsupport::RunCommand(command + " 2>&1 >/dev/null", &err);
    return err;
}

void ExpectExternalDecodersAgree(HGLOBAL dib, const std::string& path) {
    DibReader reader(dib);
    ExpectSameColors(reader, Decode("pcxtoppm '" + path + "' | ppmtoppm"), "pcxtoppm");
    EXPECT_EQ(Complaints("pcxtoppm '" + path + "'"), "");
    // ImageMagick and GraphicsMagick read 1-bit PCX inverted; they are oracles for the 8-bit files only.
    if (reader.bits() == 1) return;
    ExpectSameColors(reader, Decode("/usr/bin/convert '" + path + "' ppm:-"), "convert");
    EXPECT_EQ(Complaints("/usr/bin/convert '" + path + "' ppm:-"), "");
    // gm is optional: its checks run only when the command is found.
    if (testsupport::RunCommand("command -v gm >/dev/null") != 0) return;
    ExpectSameColors(reader, Decode("gm convert '" + path + "' ppm:-"), "gm");
    EXPECT_EQ(Complaints("gm convert '" + path + "' ppm:-"), "");
}

TEST_F(PcxWriter, ExternalDecodersSeeTheColoursWritten) {
    struct Case {
        int bits;
        int colors;
        int width;
    };
    // Every depth at every height from 1 to 17: the palette follows the last row directly.
    const Case cases[] = {{1, 2, 21}, {1, 2, 64}, {4, 16, 13}, {4, 5, 30}, {8, 256, 131}, {8, 40, 200}};
    for (const auto& c : cases) {
        for (int height = 1; height <= 17; ++height) {
            SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + "x" + std::to_string(height));
            HGLOBAL dib = MakeDib(c.width, height, c.bits, dibtest::DistinctColors(c.colors), [&](int x, int y) {
                // Runs of several lengths, some longer than 63, and values at and above 0xC0.
                return uint32_t((x / 7 + y * 3 + (x > 100 ? 200 : 0)) % c.colors);
            });
            std::string path = (dir / "o.pcx").string();
            ASSERT_EQ(WritePcxFile(path.c_str(), dib), 1);
            ExpectExternalDecodersAgree(dib, path);
            GlobalFree(dib);
        }
    }
}

TEST_F(PcxWriter, BundledSunsetReadsRightElsewhere) {
    // 160 x 100 at 8 bits: a height that is not a multiple of 8.
    const std::string sample = std::string(LUMORA_SOURCE_DIR) + "/samples/sunset.bmp";
    // A null handle means the sample could not be loaded, and the test stops there.
    HGLOBAL dib = LoadImageFile(sample.c_str());
    ASSERT_TRUE(dib);
    std::string path = (dir / "sunset.pcx").string();
    ASSERT_EQ(WritePcxFile(path.c_str(), dib), 1);
    ExpectExternalDecodersAgree(dib, path);
    GlobalFree(dib);
}

TEST_F(PcxWriter, OurReaderReadsEveryHeightBack) {
    struct Case {
        int bits;
        int colors;
        int width;
        int height;
    } cases[] = {{1, 2, 21, 10}, {4, 16, 13, 9}, {4, 5, 30, 1}, {8, 256, 131, 37}, {8, 40, 200, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + "x" + std::to_string(c.height));
        HGLOBAL dib = MakeDib(c.width, c.height, c.bits, dibtest::DistinctColors(c.colors),
                              [&](int x, int y) { return uint32_t((x / 5 + y * 7) % c.colors); });
        std::string path = (dir / "back.pcx").string();
        ASSERT_EQ(WritePcxFile(path.c_str(), dib), 1);
        HGLOBAL back = LoadImageFile(path.c_str());
        ASSERT_TRUE(back);
        DibReader written(dib), read(back);
        ASSERT_EQ(read.width(), c.width);
        ASSERT_EQ(read.height(), c.height);
        // 4-bit images come back as 8-bit DIBs, matching the 8 bits per pixel the writer puts in
        // the header; 1-bit images stay 1-bit.
        EXPECT_EQ(read.bits(), c.bits == 1 ? 1 : 8);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(std::memcmp(&read.colors()[read.pixel(x, y)], &written.colors()[written.pixel(x, y)], 3), 0)
                    << x << "," << y;
        GlobalFree(back);
        GlobalFree(dib);
    }
}

TEST_F(PcxWriter, HeaderAndTrailerBytes) {
    auto colors = dibtest::DistinctColors(16);
    HGLOBAL dib = MakeDib(5, 10, 4, colors, [](int x, int) { return uint32_t(x); });
    auto f = Write(dib);
    ASSERT_GE(f.size(), 128u + 769u);
    const uint8_t start[16] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 4, 0, 9, 0, 5, 0, 10, 0};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 16), std::vector<uint8_t>(start, start + 16));
    // Header bytes 16 to 63 start with the first 16 palette colours as red, green, blue triples.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f[16 + size_t(i) * 3], colors[size_t(i)].rgbRed);
        EXPECT_EQ(f[17 + size_t(i) * 3], colors[size_t(i)].rgbGreen);
        EXPECT_EQ(f[18 + size_t(i) * 3], colors[size_t(i)].rgbBlue);
    }
    EXPECT_EQ(f[64], 0);
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(f[66], 5) << "bytes per line: the width, not rounded to even";
    EXPECT_EQ(f[67], 0);
    for (size_t i = 68; i < 128; ++i) EXPECT_EQ(f[i], 0) << i;
    // 10 rows of 0 1 2 3 4, then the palette: no lines beyond the picture's height.
    std::vector<uint8_t> data(f.begin() + 128, f.end() - 769);
    std::vector<uint8_t> expect;
    for (int y = 0; y < 10; ++y) expect.insert(expect.end(), {0, 1, 2, 3, 4});
    EXPECT_EQ(data, expect);
    size_t t = f.size() - 769;
    EXPECT_EQ(f[t], 0x0C);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = &f[t + 1 + size_t(i) * 3];
        if (i < 16) {
            EXPECT_EQ(e[0], colors[size_t(i)].rgbRed);
            EXPECT_EQ(e[2], colors[size_t(i)].rgbBlue);
        } else {
            // Palette slots beyond the DIB's 16 colours are written as black.
            EXPECT_EQ(e[0] | e[1] | e[2], 0) << "entry " << i;
        }
    }
    GlobalFree(dib);
}

TEST_F(PcxWriter, OneBitImagesKeepTheirRowBytes) {
    auto colors = std::vector<RGBQUAD>{dibtest::Rgb(10, 20, 30), dibtest::Rgb(200, 210, 220)};
    // 10 pixels wide: 2 bytes per line; 16 rows; no palette trailer.
    HGLOBAL dib = MakeDib(10, 16, 1, colors, [](int x, int y) { return uint32_t(x == y % 10); });
    auto f = Write(dib);
    ASSERT_GT(f.size(), 128u);
    EXPECT_EQ(f[3], 1);
    EXPECT_EQ(f[66], 2);
    // Both colours sit in the header's palette area, and the rest of it up to byte 63 stays zero.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 16, f.begin() + 22), (std::vector<uint8_t>{10, 20, 30, 200, 210, 220}));
    for (size_t i = 22; i < 64; ++i) EXPECT_EQ(f[i], 0);
    // Row y has its one set pixel at x = y % 10: bytes (0x80 >> x, 0) or (0, 0x80 >> (x - 8)).
    std::vector<uint8_t> expect;
    auto value = [&](int b) {
        // A value of 0xC0 or more needs a count byte of 0xC1 in front of it, so it is not read as
        // a count.
        if (b >= 0xC0) expect.push_back(0xC1);
        expect.push_back(uint8_t(b));
    };
    // Runs stop at line ends: row 7 ends with 0 and row 8 begins with 0, yet the two stay separate
    // literal bytes.
    for (int y = 0; y < 16; ++y) {
        int x = y % 10;
        if (x < 8)
            value(0x80 >> x), value(0);
        else
            value(0), value(0x80 >> (x - 8));
    }
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.end()), expect);
    GlobalFree(dib);
}

// A count byte is 0xC0 plus a length of at most 63, so 0xFF is a full run. For example, 100 fives
// become 63 (0xFF 05) plus 37 (0xE5 05). A run of 64 leaves one byte over, which is written as a
// plain literal, or behind 0xC1 when it is 0xC0 or more.
TEST_F(PcxWriter, RunsAreCutAtSixtyThree) {
    struct Case {
        int value;
        int count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {5, 100, {0xFF, 0x05, 0xE5, 0x05}},
        {0xC8, 1, {0xC1, 0xC8}},
        {0x20, 1, {0x20}},
        {0x33, 64, {0xFF, 0x33, 0x33}},
        {0xD0, 64, {0xFF, 0xD0, 0xC1, 0xD0}},
        {7, 63, {0xFF, 0x07}},
        {9, 126, {0xFF, 0x09, 0xFF, 0x09}},
        {0xBF, 2, {0xC2, 0xBF}},
    };
    for (const auto& c : cases) {
        std::string path = (dir / "run.bin").string();
        OFSTRUCT of;
        HFILE file = OpenFile(path.c_str(), &of, OF_CREATE | OF_READWRITE);
        ASSERT_NE(file, HFILE_ERROR);
        // Output goes through StartOutput before the run and FlushOutput after it, and only then
        // is the file closed.
        StartOutput(file);
        WritePcxRun(c.value, c.count);
        FlushOutput();
        _lclose(file);
        EXPECT_EQ(testsupport::ReadFileBytes(path), c.bytes) << c.count << " x " << c.value;
    }
}

TEST_F(PcxWriter, FailuresAreReported) {
    HGLOBAL dib = MakeDib(9, 9, 8, dibtest::DistinctColors(3), [](int x, int) { return uint32_t(x % 3); });
    // Starting with InterlaceGif at 1 shows that a PCX save leaves it at 0.
    InterlaceGif = 1;
    EXPECT_EQ(WritePcxFile((dir / "x.pcx").string().c_str(), dib), 1);
    EXPECT_EQ(InterlaceGif, 0);
    // /dev/full accepts the open but fails every write.
    EXPECT_EQ(WritePcxFile("/dev/full", dib), 0) << "a full disk is a failure";
    EXPECT_EQ(WritePcxFile((dir / "missing" / "x.pcx").string().c_str(), dib), 0);
    EXPECT_EQ(WritePcxFile((dir / "y.pcx").string().c_str(), HGLOBAL()), 0);
    GlobalFree(dib);
    HGLOBAL rgb = MakeDib(3, 3, 24, {}, [](int, int) { return 0x123456u; });
    EXPECT_EQ(WritePcxFile((dir / "z.pcx").string().c_str(), rgb), 0) << "24 bits are reduced before a PCX save";
    GlobalFree(rgb);
}

}  // namespace
