// Pictures between the platform's clipboard and the desktop's: DIBs of every depth out as PNG and BMP (read
// back by libpng and ImageMagick), PNGs in as DIBs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clipboard_codec.h"
#include "test_support.h"

namespace {

// Writes v little-endian at b[at] through b[at + 3]; for example, 40 becomes 28 00 00 00 in hex.
// The four bytes must already exist.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A DIB: header, colour table (0x00RRGGBB each) and the bits as given.
std::vector<uint8_t> Dib(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& colors,
                         const std::vector<uint8_t>& data) {
    // Header offsets are size 0, width 4, height 8 (a negative height is stored in two's
    // complement), planes 12, bit count 14, compression 16, image size 20 and colours used 32; all
    // other fields stay zero.
    std::vector<uint8_t> dib(40, 0);
    put32(dib, 0, 40);
    put32(dib, 4, uint32_t(width));
    put32(dib, 8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    put32(dib, 16, compression);
    put32(dib, 20, uint32_t(data.size()));
    put32(dib, 32, uint32_t(colors.size()));
    // Each table entry is stored as blue, green, red, then zero; kRed 0xFF0000 becomes 0, 0, 255,
    // 0.
    for (uint32_t c : colors) dib.insert(dib.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    dib.insert(dib.end(), data.begin(), data.end());
    return dib;
}

void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case {
    const char* name;
    std::vector<uint8_t> dib;
    int width, height;
    std::vector<uint8_t> rgb;  // expected, rows top-down
};

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGray = 0x808080;

std::vector<Case> Cases() {
    // In the 1-bit case, the bottom row 0xA0 is bits 1, 0, 1 (blue, red, blue) and the top row
    // 0x40 is 0, 1, 0. In the 4-bit case, 0x12 gives indices 1 and 2, and the high nibble of the
    // next byte gives 0, which is red. In the 24-bit case, the bytes are stored blue first, so 1,
    // 2, 3 reads as RGB(3, 2, 1).
    return {
        // Rows bottom-up, each padded to 4 bytes.
        {"1 bit", Dib(3, 2, 1, 0, {kRed, kBlue}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), 3, 2,
         {255, 0, 0, 0, 0, 255, 255, 0, 0, /**/ 0, 0, 255, 255, 0, 0, 0, 0, 255}},
        {"4 bits, odd width", Dib(3, 1, 4, 0, {kRed, kGreen, kBlue}, {0x12, 0x00, 0, 0}), 3, 1,
         {0, 255, 0, 0, 0, 255, 255, 0, 0}},
        {"8 bits, top-down", Dib(2, -2, 8, 0, {kRed, kGreen, kGray}, {0, 1, 0, 0, 2, 2, 0, 0}), 2, 2,
         {255, 0, 0, 0, 255, 0, /**/ 128, 128, 128, 128, 128, 128}},
        {"24 bits", Dib(1, 2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 2, {6, 5, 4, /**/ 3, 2, 1}},
        // A run of two of colour 1, an absolute run (0, 2, 1), end of line; one run of five of colour 2; end.
        {"run-length 8 bits",
         Dib(5, 2, 8, 1, {kRed, kGreen, kBlue}, {2, 1, 0, 3, 0, 2, 1, 0, 0, 0, 5, 2, 0, 1}), 5, 2,
         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, /**/ 0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255,
          0, 255, 0}},
    };
}

// Each DIB must come back from PNG with the expected pixels and must survive a BMP round trip byte
// for byte. The ImageMagick check is skipped when convert is not installed.
TEST(ClipboardCodec, DibsGoOutAsPngAndBmpWithTheirPixels) {
    testsupport::TempDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Write(dir / "out.png", PngFromDib(c.dib));
        testsupport::RgbImage png;
        ASSERT_TRUE(testsupport::ReadPng(dir / "out.png", png));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.rgb, c.rgb);

        Write(dir / "out.bmp", BmpFromDib(c.dib));
        EXPECT_EQ(DibFromBmp(Read(dir / "out.bmp")), c.dib);
        if (testsupport::RunCommand("command -v convert >/dev/null") != 0) continue;
        ASSERT_EQ(testsupport::RunCommand("convert " + (dir / "out.bmp").string() + " PNG24:" +
                                          (dir / "bmp.png").string()),
                  0);
        testsupport::RgbImage bmp;
        ASSERT_TRUE(testsupport::ReadPng(dir / "bmp.png", bmp));
        EXPECT_EQ(bmp.rgb, c.rgb) << "as ImageMagick reads the BMP";
    }
}

TEST(ClipboardCodec, PngsComeInAsBottomUp24BitDibs) {
    testsupport::TempDir dir;
    testsupport::RgbImage img{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, /**/ 10, 11, 12, 13, 14, 15, 16, 17, 18}};
    ASSERT_TRUE(testsupport::WritePng(dir / "in.png", img));
    std::vector<uint8_t> dib = DibFromPng(Read(dir / "in.png"));
    // Each of the 2 rows holds 3 pixels of 3 bytes, which is 9 bytes padded to 12.
    ASSERT_EQ(dib.size(), 40u + 2 * 12);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(dib[8], 2) << "height positive: bottom-up";
    const std::vector<uint8_t> bits(dib.begin() + 40, dib.end());
    // The bottom PNG row comes first, with each pixel stored blue, green, red.
    EXPECT_EQ(bits, (std::vector<uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  //
                                          3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
}

// Every malformed input must produce an empty vector rather than a partial result.
TEST(ClipboardCodec, UnreadableDataGivesNothing) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WritePng(dir / "in.png", testsupport::RgbImage{2, 2, std::vector<uint8_t>(12, 7)}));
    std::vector<uint8_t> png = Read(dir / "in.png");
    png.resize(png.size() / 2);
    EXPECT_TRUE(DibFromPng(png).empty()) << "a cut PNG";
    EXPECT_TRUE(DibFromPng({1, 2, 3}).empty());
    EXPECT_TRUE(PngFromDib(Dib(4, 4, 8, 0, {kRed}, {0, 0, 0, 0})).empty()) << "bits shorter than the picture";
    EXPECT_TRUE(PngFromDib(Dib(1, 1, 16, 3, {}, {0, 0, 0, 0})).empty()) << "masks are not read";
    EXPECT_TRUE(DibFromBmp({'B', 'M', 0}).empty());
}

}  // namespace
