// GIF and PCX files through format detection, whole-image loading and lumora-convert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/bmp_builder.h"
#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "formats/row_sink.h"
#include "gif_fixture.h"
#include "image/packed_dib.h"
#include "pcx_runs.h"
#include "platform_control.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using giftest::BuildGif;
using giftest::GifSpec;

// The header of a version 5 PCX file of 8-bit planes, `w` x `h` (both below 257).
std::vector<uint8_t> PcxHeader(int w, int h, int planes, int bytesPerLine) {
    // 128 bytes: manufacturer 0x0A, version 5, run-length encoding 1, 8 bits per plane. Xmin and
    // Ymin stay 0, so bytes 8 and 10 hold the low bytes of the right and bottom edges, w - 1 and h
    // - 1.
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = uint8_t(w - 1);
    out[10] = uint8_t(h - 1);
    // Byte 65 is the plane count and byte 66 the low byte of the bytes per line.
    out[65] = uint8_t(planes);
    out[66] = uint8_t(bytesPerLine);
    return out;
}

// A PCX of 8 bits, `w` x `h`, pixel (x, y) = (x + 3y) mod 7, with a marked 256-colour palette
// entry i = (i, 255 - i, 2i).
std::vector<uint8_t> SmallPcx(int w, int h) {
    std::vector<uint8_t> out = PcxHeader(w, h, 1, w);
    // Pixel values are below 7, so no byte has its top two bits set, and each can be written raw
    // without run coding.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(uint8_t((x + 3 * y) % 7));
    // 0x0C introduces the 768-byte palette; 2i wraps past 127, so entry 200 is (200, 55, 144).
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(2 * i)});
    return out;
}

// A 24-bit PCX, `w` x `h` with lines of w + 1 bytes: pixel (x, y) = (40x, 50y, 9(x + y)).
std::vector<uint8_t> SmallPcx24(int w, int h) {
    std::vector<uint8_t> out = PcxHeader(w, h, 3, w + 1);
    // Each row is stored plane by plane, red, green, then blue, each line w + 1 bytes, ending in a
    // 0xFF pad byte beyond the picture's width.
    for (int y = 0; y < h; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            std::vector<uint8_t> line;
            // 40x and the other values wrap modulo 256 through uint8_t.
            for (int x = 0; x < w; ++x) line.push_back(uint8_t(plane == 0 ? 40 * x : plane == 1 ? 50 * y : 9 * (x + y)));
            line.push_back(0xFF);
            const auto coded = testsupport::PcxEncodeLine(line);
            out.insert(out.end(), coded.begin(), coded.end());
        }
    return out;
}

GifSpec MarginGif() {
    // A 9 x 7 screen with a 5 x 4 image at (2, 1), so the loader must fill the margin with
    // background index 3.
    GifSpec g;
    g.screenWidth = 9;
    g.screenHeight = 7;
    g.left = 2;
    g.top = 1;
    g.width = 5;
    g.height = 4;
    g.background = 3;
    g.globalColours = 16;
    g.minCodeSize = 4;
    std::vector<uint8_t> image;
    // 20 pixels, i % 11, row by row.
    for (int i = 0; i < 20; ++i) image.push_back(uint8_t(i % 11));
    g.imageData = giftest::ImageData(4, image);
    return g;
}

// The composed picture of MarginGif, as RGB top-down: colour i of the test table is (i, 255 - i, 7i).
std::vector<uint8_t> MarginGifRgb() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            int i = 3;
            // Inside the image, screen pixel (x, y) is image pixel (y - 1) * 5 + x - 2; for
            // example (4, 2) is pixel 7, colour 7.
            if (x >= 2 && x < 7 && y >= 1 && y < 5) i = ((y - 1) * 5 + x - 2) % 11;
            rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)});
        }
    return rgb;
}

class LoadGifPcxTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Resets the decoder globals so one test's stop, quit or pending state cannot carry into the
    // next.
    void SetUp() override {
        PlatformInit();
        PlatformMessageBoxLog().clear();
        StopRequested = 0;
        QuitRequested = 0;
        GifDecodePending = 0;
    }
    // Tests set DecodeToScreen to 0 for in-memory decoding; 1 is put back afterwards.
    void TearDown() override { DecodeToScreen = 1; }
    // Writes the bytes into the temporary directory and returns the path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        testsupport::WriteFileBytes(dir / name, bytes);
        return (dir / name).string();
    }
};

TEST_F(LoadGifPcxTest, DetectionRoutesGifAndPcx) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        int16_t isGif, isPcx;
        std::vector<std::string> messages;
    };
    auto notGif = BuildGif(GifSpec{});
    notGif[13 + 12] = 0x77;  // not an extension or image where the image descriptor should be
    auto pcx24 = SmallPcx(4, 2);
    // Three 8-bit planes make a 24-bit PCX, which is readable; two planes are not.
    pcx24[65] = 3;
    auto twoPlanes = SmallPcx(4, 2);
    twoPlanes[65] = 2;
    const std::vector<Case> cases = {
        {"gif", BuildGif(GifSpec{}), true, 1, 0, {}},
        {"pcx", SmallPcx(4, 2), true, 0, 1, {}},
        {"unreadable gif", notGif, false, 0, 0, {}},
        {"24-bit pcx", pcx24, true, 0, 1, {}},
        {"pcx of two 8-bit planes", twoPlanes, false, 0, 0, {"Can't read PCX file format"}},
    };
    for (const Case& c : cases) {
        // 7 is neither 0 nor 1, so a flag that ReadImageHeader left unset shows up.
        FileIsGif = 7;
        FileIsPcx = 7;
        OFSTRUCT of;
        HFILE f = OpenFile(Write("x.bin", c.bytes).c_str(), &of, OF_READ);
        ASSERT_NE(f, HFILE_ERROR);
        HGLOBAL block = ReadImageHeader(f);
        EXPECT_EQ(bool(block), c.read) << c.name;
        // FileIsGif is checked only when the header was read; FileIsPcx is checked in every case.
        if (c.read) {
            EXPECT_EQ(FileIsGif, c.isGif) << c.name;
        }
        EXPECT_EQ(FileIsPcx, c.isPcx) << c.name;
        std::vector<std::string> messages;
        for (const auto& r : PlatformMessageBoxLog()) messages.push_back(r.text);
        PlatformMessageBoxLog().clear();
        EXPECT_EQ(messages, c.messages) << c.name;
        if (block) GlobalFree(block);
        _lclose(f);
    }
}

TEST_F(LoadGifPcxTest, LoadImageFileDecodesIntoMemoryOrLeavesTheGifForThePaint) {
    const std::string gif = Write("m.gif", BuildGif(MarginGif()));
    // The reference decode that the in-memory result is compared with.
    giftest::DecodedPicture direct = giftest::DecodeGifFile(gif);
    ASSERT_TRUE(direct.headerRead);

    DecodeToScreen = 0;
    HGLOBAL loaded = LoadImageFile(gif.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FileIsGif, 1);
    EXPECT_EQ(GifDecodePending, 0);
    EXPECT_EQ(Busy, 0) << "the busy state is left after the decode";
    {
        auto* p = static_cast<BYTE*>(GlobalLock(loaded));
        BITMAPINFOHEADER h = *reinterpret_cast<BITMAPINFOHEADER*>(p);
        // The width is the screen's 9, not the image's 5; 16 colours give 4 bits per pixel.
        EXPECT_EQ(h.biWidth, 9);
        EXPECT_EQ(h.biBitCount, 4);
        EXPECT_EQ(0, std::memcmp(DibPixels(p), direct.pixels.data(), direct.pixels.size()));
        GlobalUnlock(loaded);
        GlobalFree(loaded);
    }

    // With DecodeToScreen 1 the pixels are left for painting: the block comes back zero-filled and
    // GifDecodePending is set.
    DecodeToScreen = 1;
    HGLOBAL pending = LoadImageFile(gif.c_str());
    ASSERT_TRUE(pending);
    EXPECT_EQ(GifDecodePending, 1);
    {
        auto* p = static_cast<BYTE*>(GlobalLock(pending));
        BITMAPINFOHEADER h = *reinterpret_cast<BITMAPINFOHEADER*>(p);
        const BYTE* pixels = DibPixels(p);
        EXPECT_TRUE(std::all_of(pixels, pixels + h.biSizeImage, [](BYTE b) { return b == 0; }));
        GlobalUnlock(pending);
        GlobalFree(pending);
    }

    const std::string pcx = Write("p.pcx", SmallPcx(5, 3));
    HGLOBAL picture = LoadImageFile(pcx.c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(FileIsPcx, 1);
    auto* p = static_cast<BYTE*>(GlobalLock(picture));
    const BYTE* pixels = DibPixels(p);
    // An 8-bit row of 5 pixels is padded to 8 bytes and rows are stored bottom-up, so top row y
    // sits at (2 - y) * 8.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels[(2 - y) * 8 + x], (x + 3 * y) % 7) << x << "," << y;
    GlobalUnlock(picture);
    GlobalFree(picture);
}

// The pixel data of a picture that was still returned ended one of four ways; each reader turns its ending into
// the stop flag and the message box the same way, and LoadImageFile tells which it was.
TEST_F(LoadGifPcxTest, LoadImageFileTellsHowThePixelDataEnded) {
    // In-memory decoding, so the GIF cases reach the end of their data inside LoadImageFile.
    DecodeToScreen = 0;
    std::vector<uint8_t> cutGif = BuildGif(MarginGif());
    // Dropping the last 8 bytes cuts into the GIF's data sub-blocks.
    cutGif.resize(cutGif.size() - 8);
    GifSpec noEndCode = MarginGif();
    // 16 is the clear code for code size 4; pixel codes 1, 2, 3 follow, with no end code after
    // them.
    noEndCode.imageData = giftest::SubBlocks(giftest::PackCodes(giftest::WithWidths(4, {16, 1, 2, 3})), 255);
    std::vector<uint8_t> cutPcx = SmallPcx(5, 3);
    // The 128-byte header and 4 of the 15 pixel bytes.
    cutPcx.resize(128 + 4);
    std::vector<uint8_t> runPastLine = SmallPcx(5, 3);
    // 0xC6 has its top two bits set, marking a run, and its low 6 bits give the count.
    runPastLine[128] = 0xC6;  // six copies in a line of five bytes
    bmptest::BmpSpec bmp;
    bmp.width = 4, bmp.height = 3, bmp.clrUsed = 2;
    bmp.table = {0, 0, 0, 0, 255, 255, 255, 0};
    bmp.pixels.assign(12, 1);
    std::vector<uint8_t> cutBmp = bmptest::BuildBmp(bmp);
    // Five bytes short of the BMP's pixel rows.
    cutBmp.resize(cutBmp.size() - 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DecodeResult result;
        int16_t stop;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"whole gif", BuildGif(MarginGif()), DecodeResult::ok, 0, {}},
        {"gif cut in its data", cutGif, DecodeResult::endOfData, -1, {"Premature EOF Found"}},
        {"gif data ending inside a code", BuildGif(noEndCode), DecodeResult::badData, 1, {}},
        {"whole pcx", SmallPcx(5, 3), DecodeResult::ok, 0, {}},
        {"pcx cut in its data", cutPcx, DecodeResult::endOfData, 0, {"Premature EOF found."}},
        {"pcx run past its line", runPastLine, DecodeResult::badData, 0, {"Invalid PCX file"}},
        {"bmp cut in its rows", cutBmp, DecodeResult::endOfData, 0, {}},
    };
    // Only the cut GIF sets StopRequested to -1 and the GIF with bad data to 1; the other cases
    // leave it at 0. The GIF and PCX message texts differ in wording and case.
    for (const Case& c : cases) {
        StopRequested = 0;
        PlatformMessageBoxLog().clear();
        HGLOBAL picture = LoadImageFile(Write("x.bin", c.bytes).c_str());
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(LastDecodeResult(), c.result) << c.name;
        EXPECT_EQ(StopRequested, c.stop) << c.name;
        std::vector<std::string> messages;
        for (const auto& r : PlatformMessageBoxLog()) messages.push_back(r.text);
        EXPECT_EQ(messages, c.messages) << c.name;
        GlobalFree(picture);
    }
    // Leaves the stop flag cleared for later tests.
    StopRequested = 0;
}

TEST_F(LoadGifPcxTest, TwentyFourBitPcxLoadsWholeAsBottomUpBgrRows) {
    const int w = 3, h = 4;
    std::vector<uint8_t> cut = SmallPcx24(w, h);
    // Keeps as many bytes as a file of one row holds: the header and the first of the 4 rows.
    cut.resize(SmallPcx24(w, 1).size());  // the header and the first row
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int rowsRead;
        DecodeResult result;
    };
    for (const Case& c : {Case{"whole", SmallPcx24(w, h), h, DecodeResult::ok},
                          Case{"cut after its first row", cut, 1, DecodeResult::endOfData}}) {
        PlatformMessageBoxLog().clear();
        const std::string path = Write("c.pcx", c.bytes);
        OFSTRUCT of;
        HFILE f = OpenFile(path.c_str(), &of, OF_READ);
        ASSERT_NE(f, HFILE_ERROR);
        // The header alone must already identify the file as PCX.
        HGLOBAL header = ReadImageHeader(f);
        _lclose(f);
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(FileIsPcx, 1);
        GlobalFree(header);

        HGLOBAL picture = LoadImageFile(path.c_str());
        ASSERT_TRUE(picture) << c.name;
        BITMAPINFOHEADER bh;
        ASSERT_TRUE(GetDibHeader(picture, &bh));
        EXPECT_EQ(bh.biBitCount, 24);
        EXPECT_EQ(bh.biWidth, w);
        EXPECT_EQ(bh.biHeight, h);
        EXPECT_EQ(ColorTableBytes(&bh), 0u);
        const auto* base = static_cast<const uint8_t*>(GlobalLock(picture));
        const uint8_t* pixels = base + bh.biSize;
        // A row of 3 pixels at 3 bytes is 9 bytes, padded to 12.
        const int stride = 12;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* bgr = pixels + (h - 1 - y) * stride + 3 * x;
                // Stored order is blue, green, red: 9(x + y), 50y, 40x; rows that the cut file
                // lacks are zero.
                const std::vector<int> want = y < c.rowsRead ? std::vector<int>{9 * (x + y), 50 * y, 40 * x}
                                                             : std::vector<int>{0, 0, 0};
                EXPECT_EQ((std::vector<int>{bgr[0], bgr[1], bgr[2]}), want) << c.name << " " << x << "," << y;
            }
        GlobalUnlock(picture);
        GlobalFree(picture);
        EXPECT_EQ(LastDecodeResult(), c.result) << c.name;
        const MissingRows missing = LastMissingRows();
        // For the cut file the first missing row is 1 and 3 rows are missing; for the whole file
        // both are 0.
        EXPECT_EQ(missing.first, c.rowsRead < h ? c.rowsRead : 0) << c.name;
        EXPECT_EQ(missing.count, h - c.rowsRead) << c.name;
    }
    StopRequested = 0;
}

class ConvertGifPcxTest : public LoadGifPcxTest {
protected:
    fs::path tool;
    void SetUp() override {
        LoadGifPcxTest::SetUp();
        // lumora-convert is looked for next to the test binary; without it the tests are skipped.
        tool = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not built";
    }
    int Run(const std::string& args, std::string* out) {
        out->clear();
        // The tool path is quoted and standard error discarded; the exit status is returned.
        return testsupport::RunCommand("'" + tool.string() + "' " + args + " 2>/dev/null", out);
    }
};

TEST_F(ConvertGifPcxTest, InfoAndPpmOfGifAndPcx) {
    const std::string gif = Write("m.gif", BuildGif(MarginGif()));
    std::string info;
    ASSERT_EQ(Run("--info " + gif, &info), 0);
    // biSizeImage 56: 9 pixels at 4 bits are 4.5 bytes, padded to 8, times 7 rows.
    for (const char* line : {"format: GIF\n", "biWidth: 9\n", "biHeight: 7\n", "biBitCount: 4\n", "biClrUsed: 16\n",
                             "biSizeImage: 56\n", "pixel data read: complete\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;

    std::string ppm;
    ASSERT_EQ(Run(gif + " -", &ppm), 0);
    testsupport::RgbImage image;
    ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), image));
    EXPECT_EQ(image.width, 9);
    EXPECT_EQ(image.height, 7);
    EXPECT_EQ(image.rgb, MarginGifRgb());

    const std::string pcx = Write("p.pcx", SmallPcx(5, 3));
    ASSERT_EQ(Run("--info " + pcx, &info), 0);
    for (const char* line : {"format: PCX\n", "biWidth: 5\n", "biHeight: 3\n", "biBitCount: 8\n", "biClrUsed: 256\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    ASSERT_EQ(Run(pcx + " -", &ppm), 0);
    ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), image));
    std::string reference;
    // When pcxtoppm is present, its output is the reference for the PPM.
    if (testsupport::RunCommand("pcxtoppm '" + pcx + "' 2>/dev/null", &reference) == 0) {
        testsupport::RgbImage expected;
        ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(reference.begin(), reference.end()), expected));
        EXPECT_EQ(image.rgb, expected.rgb);
    }
    // Pixel (1, 1) is index (1 + 3) % 7 = 4, and palette entry 4 has red 4, the first byte of that
    // pixel's RGB.
    EXPECT_EQ(image.rgb[3 * 6], 4) << "pixel (1, 1) is index 4";
}

TEST_F(ConvertGifPcxTest, TwentyFourBitPcxFromOtherToolsToPpmIsExact) {
    // Both ImageMagick and netpbm are needed to produce the inputs.
    if (!fs::exists("/usr/bin/convert") || testsupport::RunCommand("command -v ppmtopcx >/dev/null") != 0)
        GTEST_SKIP() << "netpbm and ImageMagick are needed";
    // 37 x 5: odd lines, every byte value, runs of one colour.
    const int w = 37, h = 5;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; ++i) {
        // Columns 26 to 36 are flat grey 200, giving runs; the other columns cycle through byte
        // values.
        const bool flat = i % w > 25;
        ppm += char(flat ? 200 : i * 7);
        ppm += char(flat ? 200 : 255 - i);
        ppm += char(flat ? 200 : i * 13 + 1);
    }
    const std::string in = Write("in.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
    const std::string pcx = (dir / "x.pcx").string();
    // Each tool writes its own 24-bit PCX to the same path, which is then checked in turn.
    for (const std::string& command : {"/usr/bin/convert '" + in + "' -type TrueColor 'PCX:" + pcx + "'",
                                      "ppmtopcx -24bit '" + in + "' > '" + pcx + "'"}) {
        ASSERT_EQ(testsupport::RunCommand(command + " 2>/dev/null"), 0) << command;
        std::string info, out;
        ASSERT_EQ(Run("--info '" + pcx + "'", &info), 0) << command;
        for (const char* line : {"format: PCX\n", "biBitCount: 24\n", "pixel data read: complete\n"})
            EXPECT_NE(info.find(line), std::string::npos) << line << info;
        ASSERT_EQ(Run("'" + pcx + "' -", &out), 0) << command;
        testsupport::RgbImage got, want;
        ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), got)) << command;
        ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), want));
        EXPECT_EQ(got.width, w);
        EXPECT_EQ(got.height, h);
        // The PPM written out must equal the PPM the tools started from, byte for byte.
        EXPECT_TRUE(got.rgb == want.rgb) << command;
    }
}

}  // namespace
