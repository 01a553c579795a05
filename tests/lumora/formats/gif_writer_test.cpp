/*
 * Checks the GIF writer from several sides. External decoders and the program's own loader must
 * recover every pixel's colour. The header, colour table and image descriptor must follow the
 * colour count. ParseGif re-reads the compressed stream to check code widths, clear codes,
 * sub-block sizes and the trailer. HashedCodes replays the encoder's hashed string table on the
 * same pixels so the exact code sequence can be compared, and other tests drive the pixel source's
 * row order, its bit unpacking and the hash probe directly. Output depends on the globals
 * InterlaceGif and DecodeToScreen, which tests set before a call and put back after it.
 */
#include "formats/gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using testsupport::RgbImage;

// The structure of a written GIF, read back by a parser of our own that tracks the code width the way a
// decoder must, without producing pixels (external decoders check the pixels).
struct GifStream {
    // Signature plus logical screen descriptor; byte 10 is the flags byte, whose top bit announces
    // a global colour table and whose low 3 bits give its size.
    std::vector<uint8_t> header;  // 13 bytes
    std::vector<uint8_t> colorTable;
    // Starts with the 0x2C separator; byte 9 is the packed field, where 0x40 marks an interlaced
    // image.
    std::vector<uint8_t> descriptor;  // 10 bytes
    // The byte after the descriptor; the clear code is 1 << minCodeSize and the end code is one
    // more.
    int minCodeSize = 0;
    std::vector<int> subBlocks;    // sizes of the data sub-blocks, terminator excluded
    // The leading clear is not counted, so a stream whose table never fills leaves this empty.
    std::vector<int> clearWidths;  // code width at which each clear code after the first was read
    // Set only once, for the first non-clear code after the first clear that follows data; stays 0
    // when no such clear came.
    int widthAfterClear = 0;       // code width of the code that follows a later clear
    // Clear codes are kept here, so this lines up with HashedCodes, which also starts with the
    // clear code and leaves out the end code.
    std::vector<int> codes;        // every code read before the end code
    bool sawEnd = false;
    // True only when the 0x3B trailer is the single byte after the block terminator.
    bool trailerLast = false;
    // Empty on success; set when the header is short, the sub-blocks lack a terminator or a code
    // is out of range.
    std::string error;
};

// Expects the image descriptor directly after the colour table, with no extension blocks between;
// all sub-block bytes are joined into one buffer before any code is read.
GifStream ParseGif(const std::vector<uint8_t>& f) {
    GifStream g;
    // The comma expression stores the message and then returns g.
    if (f.size() < 13) return g.error = "short header", g;
    g.header.assign(f.begin(), f.begin() + 13);
    size_t pos = 13;
    if (f[10] & 0x80) {
        // The table has 2^(N+1) entries of 3 bytes for low bits N; flags 0x82 give 3 << 3 = 24
        // bytes, 8 entries.
        size_t n = 3u << ((f[10] & 7) + 1);
        g.colorTable.assign(f.begin() + long(pos), f.begin() + long(pos + n));
        pos += n;
    }
    g.descriptor.assign(f.begin() + long(pos), f.begin() + long(pos + 10));
    pos += 10;
    g.minCodeSize = f[pos++];
    std::vector<uint8_t> data;
    // Each sub-block is a length byte followed by that many data bytes; a zero length ends the
    // chain.
    while (pos < f.size() && f[pos] != 0) {
        int n = f[pos++];
        g.subBlocks.push_back(n);
        data.insert(data.end(), f.begin() + long(pos), f.begin() + long(pos + size_t(n)));
        pos += size_t(n);
    }
    if (pos >= f.size()) return g.error = "no terminator", g;
    ++pos;
    g.trailerLast = pos + 1 == f.size() && f[pos] == 0x3B;

    // For minCodeSize 8: clear 256, end 257, first free code 258, and codes start at 9 bits.
    const int clear = 1 << g.minCodeSize;
    int width = g.minCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    bool clearSeen = false;
    size_t bit = 0;
    int codes = 0;
    // Only whole codes are read; leftover bits too few for a code are ignored, so a stream cut
    // before its end code leaves sawEnd false rather than setting an error.
    while (bit + size_t(width) <= data.size() * 8) {
        int code = 0;
        // Codes are packed low bit first: stream bit b is bit b % 8 of byte b / 8.
        for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        // Records, once, the width the parser uses for the first real code after the first clear
        // that follows data.
        if (clearSeen && codes > 0 && g.widthAfterClear == 0 && g.clearWidths.size() == 1 && code != clear) {
            g.widthAfterClear = width;
        }
        ++codes;
        if (code != clear + 1) g.codes.push_back(code);
        if (code == clear) {
            // codes > 1 skips the clear that opens the stream; the width stored is the parser's
            // width when the clear arrives, 12 once the table has filled.
            if (codes > 1) g.clearWidths.push_back(width), clearSeen = true;
            width = g.minCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == clear + 1) {
            g.sawEnd = true;
            break;
        }
        // A code may equal next (the entry the decoder is about to add) but not exceed it, and the
        // first code after a clear must be a literal below clear.
        if (code > next || (first && code >= clear)) return g.error = "code out of range", g;
        // The first code after a clear adds no entry; each later one adds one, and the width grows
        // when next reaches 1 << width. Example with minCodeSize 2: next goes 6, 7, 8, and at 8
        // the width goes from 3 to 4 bits. Once next is 4096 nothing more is added and the width
        // stays 12 until a clear.
        if (!first && next < 4096) {
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        first = false;
    }
    return g;
}

// Runs a shell command that prints a PNM image on standard output; failures are EXPECTs, so a
// failing decoder yields an empty image and ExpectSameColors then fails on its size.
RgbImage Decode(const std::string& command) {
    std::string out;
    RgbImage img;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    EXPECT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << command;
    return img;
}

// Every pixel of `img` must show the colour-table entry of the DIB's pixel.
void ExpectSameColors(const DibReader& dib, const RgbImage& img, const std::string& who) {
    // Sizes are asserted first so the pixel loop never indexes past img.rgb.
    ASSERT_EQ(img.width, dib.width()) << who;
    ASSERT_EQ(img.height, dib.height()) << who;
    int bad = 0;
    for (int y = 0; y < dib.height(); ++y) {
        for (int x = 0; x < dib.width(); ++x) {
            // The expected colour is looked up through the DIB's own table, so only equal RGB
            // values matter, not equal indices.
            const RGBQUAD& c = dib.colors()[dib.pixel(x, y)];
            const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
            if (p[0] != c.rgbRed || p[1] != c.rgbGreen || p[2] != c.rgbBlue) {
                // Only the first four wrong pixels are reported one by one; the total is checked
                // below.
                if (++bad < 5) ADD_FAILURE() << who << ": pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(bad, 0) << who;
}

class GifWriter : public ::testing::Test {
protected:
    // InterlaceGif is global; clearing it keeps one test's interlaced setting from reaching the
    // next test.
    void TearDown() override { InterlaceGif = 0; }
    testsupport::TempDir dir;
};

struct OracleCase {
    const char* name;
    int bits;
    int colors;
    int width;
    int height;
    bool interlace;
    bool noise;  // pseudo-random pixels: thousands of codes, many clears
    bool gray;
};

// A fixed integer hash of the coordinates, so a pixel gets the same value on every call and every
// run.
uint32_t Noise(int x, int y) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

TEST_F(GifWriter, ExternalDecodersSeeTheColoursWritten) {
    const OracleCase cases[] = {
        {"1bit", 1, 2, 37, 23, false, false, false},
        {"1bit-interlaced", 1, 2, 37, 23, true, true, false},
        {"4bit-5colours", 4, 5, 61, 45, false, false, false},
        {"4bit-interlaced", 4, 16, 61, 45, true, true, false},
        {"8bit-gray", 8, 256, 130, 70, false, false, true},
        {"8bit-noise", 8, 256, 300, 220, false, true, false},
        {"8bit-noise-interlaced", 8, 256, 301, 219, true, true, false},
        {"8bit-3rows-interlaced", 8, 200, 33, 3, true, false, false},
        // Larger than the decoder's window of earlier strings, so strings are met again after it starts over.
        {"8bit-large", 8, 256, 640, 400, false, false, false},
        {"4bit-large-interlaced", 4, 16, 700, 300, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Distinct colours make a wrong index show up as a wrong RGB value in the decoders'
        // output.
        std::vector<RGBQUAD> colors = dibtest::DistinctColors(c.colors);
        if (c.gray)
            for (int i = 0; i < c.colors; ++i) colors[size_t(i)] = dibtest::Rgb(BYTE(i), BYTE(i), BYTE(i));
        HGLOBAL dib = MakeDib(c.width, c.height, c.bits, colors, [&](int x, int y) {
            // The formula repeats, giving long LZW strings; noise gives short ones.
            uint32_t v = c.noise ? Noise(x, y) : uint32_t(x / 3 + y / 5 + (x * y) / 7);
            // Reducing modulo the colour count keeps every index inside the table, which the
            // writer requires.
            return v % uint32_t(c.colors);
        });
        std::string path = (dir / (std::string(c.name) + ".gif")).string();
        // Read by WriteGifFile; TearDown sets it back to 0.
        InterlaceGif = c.interlace;
        ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
        DibReader reader(dib);
        // Each external decoder is compared against the DIB's colours, not against the other
        // decoders.
        ExpectSameColors(reader, Decode("giftopnm '" + path + "' | ppmtoppm"), "giftopnm");
        ExpectSameColors(reader, Decode("/usr/bin/convert '" + path + "' -set colorspace sRGB ppm:-"), "convert");

        // Our own reader agrees, colour by colour.
        DecodeToScreen = 0;
        // With DecodeToScreen 0 the loader decodes the GIF into the returned block; it goes back
        // to 1 before the ASSERT, so a failed load does not leave it at 0.
        HGLOBAL back = LoadImageFile(path.c_str());
        DecodeToScreen = 1;
        ASSERT_TRUE(back);
        DibReader again(back);
        ASSERT_EQ(again.width(), c.width);
        ASSERT_EQ(again.height(), c.height);
        // Compares colours through each DIB's own table, 3 bytes of each RGBQUAD (blue, green,
        // red), leaving out rgbReserved.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(std::memcmp(&again.colors()[again.pixel(x, y)], &reader.colors()[reader.pixel(x, y)], 3), 0)
                    << x << "," << y;
        GlobalFree(back);

        // The structural checks run on the file's bytes, independent of any decoder.
        GifStream g = ParseGif(testsupport::ReadFileBytes(path));
        EXPECT_EQ(g.error, "");
        EXPECT_TRUE(g.sawEnd);
        EXPECT_TRUE(g.trailerLast);
        // Byte 9 of the descriptor is its packed field; 0x40 is the interlace bit, and no other
        // bit may be set.
        EXPECT_EQ(g.descriptor[9], c.interlace ? 0x40 : 0x00);
        ASSERT_FALSE(g.subBlocks.empty());
        // Every sub-block but the last must be 254 or 255 bytes long; the last holds 1 to 255.
        for (size_t i = 0; i + 1 < g.subBlocks.size(); ++i) {
            EXPECT_TRUE(g.subBlocks[i] == 254 || g.subBlocks[i] == 255) << "block " << i << ": " << g.subBlocks[i];
        }
        EXPECT_GE(g.subBlocks.back(), 1);
        EXPECT_LE(g.subBlocks.back(), 255);
        // With 8-bit noise the table fills repeatedly: each later clear must come at 12 bits, and
        // the code after it is read at m + 1 = 9 bits.
        if (c.noise && c.bits == 8) {
            ASSERT_GE(g.clearWidths.size(), 2u) << "the table must fill more than once";
            for (int w : g.clearWidths) EXPECT_EQ(w, 12);
            EXPECT_EQ(g.widthAfterClear, 9) << "codes start again at m + 1 bits";
        }
        GlobalFree(dib);
    }
}

TEST_F(GifWriter, HeaderBytesFollowTheColourCount) {
    struct Case {
        int bits;
        int colors;
        uint8_t flags;
        int tableEntries;
        int codeSize;
    } cases[] = {
        {1, 2, 0x80, 2, 2},                        // 2 colours: b = 1, but the code size is at least 2
        {4, 3, 0x81, 4, 2},   {4, 5, 0x82, 8, 3},  // 5 colours: an 8-entry table whose last 3 entries are black
        {4, 16, 0x83, 16, 4}, {8, 17, 0x84, 32, 5}, {8, 256, 0x87, 256, 8},
    };
    // flags is 0x80 for a global table plus N, where the table has 2^(N+1) entries: 17 colours
    // need 32 entries, so N = 4 and flags 0x84; the code size is N + 1 but at least 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colors);
        auto colors = dibtest::DistinctColors(c.colors);
        HGLOBAL dib = MakeDib(7, 5, c.bits, colors, [&](int x, int y) { return uint32_t(x + y) % uint32_t(c.colors); });
        std::string path = (dir / "h.gif").string();
        ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
        auto f = testsupport::ReadFileBytes(path);
        // Signature, then width 7 and height 5 as little-endian 16-bit values, the flags, and
        // background index and aspect ratio both 0; the colour-resolution bits stay 0.
        const uint8_t expectHeader[13] = {'G', 'I', 'F', '8', '7', 'a', 7, 0, 5, 0, c.flags, 0, 0};
        ASSERT_GT(f.size(), 13u);
        EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 13),
                  std::vector<uint8_t>(expectHeader, expectHeader + 13));
        // Entries past the colour count only pad the table to its power of two and must be black.
        for (int i = 0; i < c.tableEntries; ++i) {
            const uint8_t* e = &f[13 + size_t(i) * 3];
            if (i < c.colors) {
                EXPECT_EQ(e[0], colors[size_t(i)].rgbRed);
                EXPECT_EQ(e[1], colors[size_t(i)].rgbGreen);
                EXPECT_EQ(e[2], colors[size_t(i)].rgbBlue);
            } else {
                EXPECT_EQ(e[0] | e[1] | e[2], 0) << "filler entry " << i;
            }
        }
        // The code-size byte follows the descriptor directly, so 11 bytes are compared: separator,
        // left and top 0, size 7 x 5, packed byte 0, code size.
        size_t d = 13 + size_t(c.tableEntries) * 3;
        const uint8_t expectDescriptor[11] = {0x2C, 0, 0, 0, 0, 7, 0, 5, 0, 0, uint8_t(c.codeSize)};
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(d), f.begin() + long(d + 11)),
                  std::vector<uint8_t>(expectDescriptor, expectDescriptor + 11));
        GlobalFree(dib);
    }
}

TEST_F(GifWriter, TwoColourCodesStartAtThreeBits) {
    // A 2 x 1 image: clear 4, pixel 0, pixel 1, end 5 as 3-bit codes packed from the low bit up.
    HGLOBAL dib = MakeDib(2, 1, 1, dibtest::DistinctColors(2), [](int x, int) { return uint32_t(x); });
    std::string path = (dir / "two.gif").string();
    ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
    auto f = testsupport::ReadFileBytes(path);
    // header 13, table 6, descriptor 10, then code size, one sub-block of 2 bytes, terminator, trailer.
    std::vector<uint8_t> tail(f.begin() + 29, f.end());
    // Codes 4, 0, 1, 5 at 3 bits fill bits 0 to 11; as bits 100, 000, 001, 101 read low bit first
    // they give 0x44 then 0x0A. The width never grows, because after code 1 next is only 7, below
    // 8.
    EXPECT_EQ(tail, (std::vector<uint8_t>{2, 2, 0x44, 0x0A, 0x00, 0x3B}));
    GlobalFree(dib);
}

TEST_F(GifWriter, EndCodeIsWrittenAtTheWidthTheDecoderReadsIt) {
    // The last data code can make the decoder's table reach the next code width; the end code then has that width.
    struct Case {
        int width, height, colors;
        std::vector<int> pixels;  // row by row from the top; empty: pseudo-random
    };
    // One hand-made picture plus 120 pseudo-random ones of 1 to 24 by 1 to 5 pixels with 2 to 16
    // colours, so the last data code lands near a width step in many ways.
    std::vector<Case> cases = {
        {10, 2, 4, {1, 1, 1, 0, 0, 0, 2, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (int w = 1; w <= 24; ++w)
        for (int h = 1; h <= 5; ++h) cases.push_back({w, h, 2 + (w * 7 + h * 3) % 15, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.colors));
        // Up to 2 colours fit 1 bit per pixel; the rest use 4.
        const int bits = c.colors <= 2 ? 1 : 4;
        HGLOBAL dib = MakeDib(c.width, c.height, bits, dibtest::DistinctColors(c.colors), [&](int x, int y) {
            if (!c.pixels.empty()) return uint32_t(c.pixels[size_t(y * c.width + x)]);
            return Noise(x, y) % uint32_t(c.colors);
        });
        std::string path = (dir / "end.gif").string();
        ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
        GifStream g = ParseGif(testsupport::ReadFileBytes(path));
        EXPECT_EQ(g.error, "");
        // An end code packed at a width other than the one the parser tracks would not be read as
        // the end code.
        EXPECT_TRUE(g.sawEnd) << "the end code must be there whole";

        DecodeToScreen = 0;
        HGLOBAL back = LoadImageFile(path.c_str());
        DecodeToScreen = 1;
        ASSERT_TRUE(back);
        DibReader written(dib), again(back);
        // Compares colour indices pixel by pixel after the round trip through the loader.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_EQ(again.pixel(x, y), written.pixel(x, y)) << x << "," << y;
        GlobalFree(back);
        GlobalFree(dib);
    }
}

// What a decoder says on standard error about a file it reads; empty when it has no complaint.
std::string Complaints(const std::string& command) {
    std::string err;
    // 2>&1 comes first so standard error goes to the captured pipe, and standard output then goes
    // to /dev/null; the exit status is ignored.
    testsupport::RunCommand(command + " 2>&1 >/dev/null", &err);
    return err;
}

TEST_F(GifWriter, RandomPicturesReadCleanlyInEveryOtherDecoder) {
    // gm and gif2rgb are optional; their checks run only when the tool is on the path.
    const bool gm = testsupport::RunCommand("command -v gm >/dev/null") == 0;
    const bool giflib = testsupport::RunCommand("command -v gif2rgb >/dev/null") == 0;
    uint32_t seed = 2024;
    // A fixed-seed linear congruential generator, so sizes, colours and patterns are the same on
    // every run.
    auto next = [&](uint32_t n) {
        seed = seed * 1664525 + 1013904223;
        return (seed >> 8) % n;
    };
    struct Size {
        int width, height;
    };
    // Extremes first: one pixel, a large square, a single row and a single column.
    std::vector<Size> sizes = {{1, 1}, {1000, 1000}, {1000, 1}, {1, 1000}, {2, 2}};
    while (sizes.size() < 24) {
        // Mostly small pictures, where the last code falls on every kind of boundary.
        const uint32_t limit = next(4) == 0 ? 1000 : 40;
        sizes.push_back({1 + int(next(limit)), 1 + int(next(limit))});
    }
    for (const Size& size : sizes) {
        // 2 to 256 colours.
        const int colours = 2 + int(next(255));
        const bool interlace = next(2) == 1;
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + std::to_string(colours) +
                     " colours" + (interlace ? ", interlaced" : ""));
        const int bits = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
        const uint32_t pattern = next(1u << 30);
        HGLOBAL dib = MakeDib(size.width, size.height, bits, dibtest::DistinctColors(colours), [&](int x, int y) {
            // Runs and noise mixed, so strings of every length meet the table.
            const uint32_t noise = Noise(x, y);
            // About a third of the pixels take the noise value; the rest follow a horizontal step
            // pattern plus the row number.
            return (uint32_t(x) / (1 + pattern % 7) + (noise % 3 == 0 ? noise : uint32_t(y))) % uint32_t(colours);
        });
        const std::string path = (dir / "random.gif").string();
        InterlaceGif = interlace;
        ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
        DibReader reader(dib);
        ExpectSameColors(reader, Decode("giftopnm '" + path + "' | ppmtoppm"), "giftopnm");
        // A decoder may accept a file and still warn about it; any output on standard error fails
        // the test.
        EXPECT_EQ(Complaints("giftopnm '" + path + "'"), "");
        ExpectSameColors(reader, Decode("/usr/bin/convert '" + path + "' -set colorspace sRGB ppm:-"), "convert");
        EXPECT_EQ(Complaints("/usr/bin/convert '" + path + "' ppm:-"), "");
        if (gm) {
            ExpectSameColors(reader, Decode("gm convert '" + path + "' ppm:-"), "gm");
            EXPECT_EQ(Complaints("gm convert '" + path + "' ppm:-"), "");
        }
        if (giflib) {
            // gif2rgb writes the bare red-green-blue bytes of the screen.
            const std::string raw = (dir / "random.rgb").string();
            EXPECT_EQ(Complaints("gif2rgb -1 -o '" + raw + "' '" + path + "'"), "");
            RgbImage image;
            image.width = size.width;
            image.height = size.height;
            image.rgb = testsupport::ReadFileBytes(raw);
            // gif2rgb's output size is checked first so ExpectSameColors can index it.
            ASSERT_EQ(image.rgb.size(), size_t(size.width) * size_t(size.height) * 3);
            ExpectSameColors(reader, image, "gif2rgb");
        }
        GlobalFree(dib);
    }
}

TEST_F(GifWriter, InterlacedRowsAreHandedOutByPass) {
    struct Case {
        int height;
        std::vector<int> order;
    } cases[] = {
        {1, {0}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const auto& c : cases) {
        // Row y holds the value y in its one pixel; storage is bottom-up.
        std::vector<BYTE> rows(size_t(c.height) * 4);
        for (int y = 0; y < c.height; ++y) rows[size_t(c.height - 1 - y) * 4] = BYTE(y);
        InterlaceGif = 1;
        // The last argument TRUE means bottom-up storage (the FALSE case below reads memory
        // top-down).
        SetupPixelSource(rows.data(), 4, 8, 1, uint16_t(c.height), TRUE);
        std::vector<int> got;
        // NextPixel returns a negative value when the picture is done. For height 10 the passes
        // give rows 0, 8; then 4; then 2, 6; then the odd rows.
        for (int v; (v = NextPixel()) >= 0;) got.push_back(v);
        EXPECT_EQ(got, c.order) << "height " << c.height;
    }
}

TEST_F(GifWriter, PixelSourceUnpacksFourAndOneBitRows) {
    // One row of 5 pixels, top-down memory order.
    const BYTE four[4] = {0x12, 0x34, 0x50, 0};
    SetupPixelSource(four, 4, 4, 5, 1, FALSE);
    std::vector<int> got;
    for (int v; (v = NextPixel()) >= 0;) got.push_back(v);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
    // 1-bit pixels come from the high bit down: 0xA5 is 10100101, and the ninth pixel is the top
    // bit of 0x80.
    const BYTE one[4] = {0xA5, 0x80, 0, 0};
    SetupPixelSource(one, 4, 1, 9, 1, FALSE);
    got.clear();
    for (int v; (v = NextPixel()) >= 0;) got.push_back(v);
    EXPECT_EQ(got, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 1}));
}

TEST_F(GifWriter, RefusesWhatItCannotWriteCorrectly) {
    std::string path = (dir / "bad.gif").string();
    // A null handle is refused.
    EXPECT_EQ(WriteGifFile(path.c_str(), HGLOBAL()), 0);

    HGLOBAL rgb = MakeDib(4, 4, 24, {}, [](int x, int y) { return uint32_t(x * 40 + y); });
    EXPECT_EQ(WriteGifFile(path.c_str(), rgb), 0) << "24 bits need a depth reduction first";
    GlobalFree(rgb);

    HGLOBAL single = MakeDib(4, 4, 8, dibtest::DistinctColors(1), [](int, int) { return 0u; });
    EXPECT_EQ(WriteGifFile(path.c_str(), single), 0) << "one colour gives a code size of 0";
    GlobalFree(single);

    // A pixel naming a colour beyond the table would be read back as a clear or end code.
    HGLOBAL beyond = MakeDib(4, 4, 8, dibtest::DistinctColors(5), [](int x, int) { return x == 3 ? 9u : 1u; });
    // Five colours give an 8-entry table and code size 3, so clear is 8 and end is 9: index 9
    // would read back as the end code.
    EXPECT_EQ(WriteGifFile(path.c_str(), beyond), 0);
    GlobalFree(beyond);

    HGLOBAL fine = MakeDib(4, 4, 8, dibtest::DistinctColors(5), [](int, int) { return 1u; });
    // The same image succeeds at the end, so these two fail only because of the path: a missing
    // directory, then a device that is full on write.
    EXPECT_EQ(WriteGifFile((dir / "no-such-dir" / "x.gif").string().c_str(), fine), 0);
    EXPECT_EQ(WriteGifFile("/dev/full", fine), 0) << "a full disk is a failure";
    EXPECT_EQ(WriteGifFile(path.c_str(), fine), 1);
    GlobalFree(fine);
}

// The codes of the string table kept in the hashed form of LzwFindSlot (5003 slots, quadratic probing), the
// clear code first and the end code left out: what the encoder must write.
std::vector<int> HashedCodes(const std::vector<uint8_t>& pixels, int minCodeSize) {
    // A zero word marks an empty slot, so clearing the table means filling it with zeros.
    std::vector<uint32_t> table(kLzwHashSize, 0);
    const int clear = 1 << minCodeSize;
    int size = minCodeSize + 1, limit = 1 << size, next = clear + 2;
    std::vector<int> codes = {clear};
    // current is the code of the longest string matched so far; a single pixel's code is its own
    // value.
    int current = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int c = pixels[i];
        // As the probe test below shows, LzwFindSlot returns the slot holding (current, c), or
        // else an empty slot on the probe path, or -1 when it finds neither.
        const int slot = LzwFindSlot(table.data(), current, c);
        if (slot >= 0 && table[size_t(slot)] != 0) {
            // The low 12 bits of an entry are its code.
            current = int(table[size_t(slot)] & 0xFFF);
            continue;
        }
        // No match: the string so far is emitted, and the next code goes to current followed by c.
        codes.push_back(current);
        const int k = next;
        // Codes above kLzwMaxCode are not stored. A string that found no slot is not stored
        // either, but its code is still used up.
        if (k <= kLzwMaxCode) {
            if (slot >= 0) table[size_t(slot)] = LzwEntry(k, current, c);
            next = k + 1;
        }
        // When the code just handed out reaches the width limit, the width grows. At 12 bits the
        // limit is 4096, so a clear follows instead and the table and width go back to m + 1.
        if (k == limit) {
            if (size < 12) {
                ++size;
                limit <<= 1;
            } else {
                codes.push_back(clear);
                std::fill(table.begin(), table.end(), 0);
                size = minCodeSize + 1;
                limit = 1 << size;
                next = clear + 2;
            }
        }
        current = c;
    }
    // The last string is emitted; the end code is left out, as in GifStream::codes.
    codes.push_back(current);
    return codes;
}

// Pictures of many sizes, colour counts and kinds of content: the encoder writes exactly the codes of the
// hashed string table.
TEST_F(GifWriter, CodesAreThoseOfTheHashedStringTable) {
    uint32_t seed = 12345;
    // Fixed seed, so each round's picture is the same on every run.
    auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        const int colorChoices[] = {2, 3, 16, 100, 256};
        // Colour counts cycle so all three depths are covered: 2 at 1 bit, 3 and 16 at 4 bits, 100
        // and 256 at 8 bits.
        const int colors = colorChoices[round % 5];
        const int bits = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
        const int width = 1 + int(random() % 400), height = 1 + int(random() % 300);
        const int kind = int(random() % 4);
        const uint32_t tile = 1 + random() % 50;
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << "x" << height << ", " << colors
                                        << " colours, kind " << kind);
        std::vector<uint8_t> pixels;
        HGLOBAL dib = MakeDib(width, height, bits, dibtest::DistinctColors(colors), [&](int x, int y) {
            uint32_t v;
            switch (kind) {
                case 0: v = Noise(x, y); break;                               // thousands of short strings
                case 1: v = uint32_t(x / 7 + y / 3); break;                   // runs and steps
                // Noise over x % tile and y % 3 repeats the same strings across the picture.
                case 2: v = Noise(int(uint32_t(x) % tile), int(uint32_t(y) % 3)); break;  // long repeats
                default: v = (x + y) % 5 ? 1 : Noise(x, y); break;            // a flat area with specks
            }
            // Records each index in the order MakeDib asks for it.
            pixels.push_back(uint8_t(v % uint32_t(colors)));
            return v % uint32_t(colors);
        });
        // MakeDib asks row by row from the top, as the encoder reads them.
        ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
        const std::string path = (dir / "sweep.gif").string();
        ASSERT_EQ(WriteGifFile(path.c_str(), dib), 1);
        GifStream g = ParseGif(testsupport::ReadFileBytes(path));
        ASSERT_EQ(g.error, "");
        EXPECT_TRUE(g.sawEnd);
        // The code size is taken from the file, so the replay uses the same clear and end codes as
        // the writer.
        EXPECT_TRUE(g.codes == HashedCodes(pixels, g.minCodeSize));
        GlobalFree(dib);
    }
}

TEST(LzwHashProbe, StaysInsideTheTableWhenEverySlotIsTaken) {
    // Every slot holds some other pair: the probe must give up without leaving the table.
    std::vector<uint32_t> table(kLzwHashSize);
    // Codes 300 to 3299 with prefix 4000 and byte 255: every slot is taken and none matches (17,
    // 3).
    for (int i = 0; i < kLzwHashSize; ++i) table[size_t(i)] = LzwEntry(300 + i % 3000, 4000, 255);
    EXPECT_EQ(LzwFindSlot(table.data(), 17, 3), -1);
    // A free slot on the probe path is found; one off it (slot i0 + 2) is not reachable from i0.
    int home = ((3 << 5) ^ 17) % kLzwHashSize;
    // home + 9 lies on the probe path; freeing it must make the probe stop there.
    table[size_t((home + 9) % kLzwHashSize)] = 0;
    EXPECT_EQ(LzwFindSlot(table.data(), 17, 3), (home + 9) % kLzwHashSize);
    // With the pair itself stored there, the same slot comes back as the match.
    table[size_t((home + 9) % kLzwHashSize)] = LzwEntry(99, 17, 3);
    EXPECT_EQ(LzwFindSlot(table.data(), 17, 3), (home + 9) % kLzwHashSize) << "the matching entry";
}

}  // namespace
