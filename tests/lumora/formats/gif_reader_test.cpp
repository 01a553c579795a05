/*
 * Checks the GIF reader on files that giftest::BuildGif writes from a GifSpec. It covers how
 * ReadGifHeader picks a colour table and bit count, skips extensions and refuses unreadable
 * headers, and how DecodeGif places, clips, interlaces and stops. Each test writes bytes to a
 * numbered temporary file, decodes them with giftest::DecodeGifFile or the reader itself, and
 * compares palette indexes with a separate composition of the expected screen. Some tests install
 * a RowSinkScreenProbe to watch drawn rows, progress captions and message serving, and read the
 * globals GifImage, RowSink, StopRequested and QuickDitherTable after the calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/gif_reader.h"
#include "formats/row_sink.h"
#include "formats/row_sink_screen.h"
#include "gif_fixture.h"
#include "platform_control.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

using giftest::BuildGif;
using giftest::DecodedPicture;
using giftest::GifSpec;
using giftest::ImageData;

// A linear congruential generator whose top byte, modulo colours, gives indexes in [0, colours),
// so a seed always yields the same pixels. Example: seed 1 becomes 1015568748, its top byte is 60,
// and 60 % 16 gives index 12. colours must not be zero.
std::vector<uint8_t> RandomPixels(int count, int colours, uint32_t seed) {
    std::vector<uint8_t> p;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525 + 1013904223;
        p.push_back(uint8_t((seed >> 24) % uint32_t(colours)));
    }
    return p;
}

// Rows of an image in the order an interlaced file stores them.
std::vector<uint8_t> InterlaceRows(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> out;
    // Pass one takes every eighth row from 0, pass two every eighth from 4, pass three every
    // fourth from 2, and pass four the odd rows. For height 3 this stores rows 0, 2, 1. Passes
    // whose first row lies past the height add nothing.
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = first[pass]; y < height; y += step[pass])
            out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    return out;
}

// Each test gets a fresh temporary directory. The platform layer is reinitialised, and its
// message-box log and stop and quit flags are cleared before the test.
class GifReaderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Counts the files written, so every Write in one test gets its own name (t0.gif, t1.gif, …)
    // and none overwrites an earlier one.
    int files = 0;

    void SetUp() override {
        PlatformInit();
        PlatformMessageBoxLog().clear();
        StopRequested = 0;
        QuitRequested = 0;
    }
    // Undoes what a test that ended early left: its probe, its stop request, its quick-dither table.
    void TearDown() override {
        SetRowSinkScreenProbe(nullptr);
        StopRequested = 0;
        if (QuickDitherTable) GlobalFree(QuickDitherTable);
        QuickDitherTable = 0;
    }

    std::filesystem::path Write(const std::vector<uint8_t>& bytes) {
        auto p = dir / ("t" + std::to_string(files++) + ".gif");
        testsupport::WriteFileBytes(p, bytes);
        return p;
    }
    // fill is the byte the pixel area holds before decoding. Tests pick a value such as 0xA5 or
    // 0xEE so that bytes the decoder never wrote can be told apart.
    DecodedPicture Decode(const GifSpec& spec, uint8_t fill = 0) {
        return giftest::DecodeGifFile(Write(BuildGif(spec)), true, fill);
    }
    // Only the texts of the message boxes logged since SetUp cleared the log, so an empty result
    // means the decode raised no message at all.
    std::vector<std::string> Messages() {
        std::vector<std::string> m;
        for (const auto& r : PlatformMessageBoxLog()) m.push_back(r.text);
        return m;
    }
};

TEST_F(GifReaderTest, HeaderChoosesTableAndBitCount) {
    struct Case {
        // global and local are the colour counts written, bits is the expected biBitCount, and
        // used is the expected biClrUsed. The expected bit count is the smallest of 1, 4 and 8
        // that holds the used colours: 32 gives 8 and 4 gives 4. A local table takes precedence,
        // so 256 global with 2 local gives 1 bit.
        int global, local, bits, used;
    };
    for (Case c : {Case{2, 0, 1, 2}, Case{4, 0, 4, 4}, Case{16, 0, 4, 16}, Case{32, 0, 8, 32}, Case{256, 0, 8, 256},
                   Case{4, 16, 4, 16}, Case{256, 2, 1, 2}, Case{0, 8, 4, 8}}) {
        GifSpec g;
        g.globalColours = c.global;
        g.localColours = c.local;
        DecodedPicture d = giftest::DecodeGifFile(Write(BuildGif(g)), false);
        ASSERT_TRUE(d.headerRead) << c.global << "/" << c.local;
        EXPECT_EQ(d.header.biSize, 40u);
        EXPECT_EQ(d.header.biWidth, 4);
        EXPECT_EQ(d.header.biBitCount, c.bits);
        EXPECT_EQ(d.header.biClrUsed, DWORD(c.used));
        // Rows are padded to whole 32-bit words. For 4 columns this is one word at every bit
        // count: 8 bits gives (32+31)/32 = 1 word, or 4 bytes. So every case expects 16 bytes with
        // the trailing factor of four.
        EXPECT_EQ(d.header.biSizeImage, DWORD(((c.bits * 4 + 31) / 32) * 4 * 4));
        // The table always has 1 << bits entries. Entries past the used colours must be all zero,
        // including rgbReserved.
        EXPECT_EQ(d.colours.size(), size_t(1) << c.bits);
        for (size_t i = 0; i < d.colours.size(); ++i) {
            const RGBQUAD& q = d.colours[i];
            if (int(i) >= c.used) {
                EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue | q.rgbReserved, 0) << "entry " << i << " is zero";
            } else if (c.local) {
                // The fixture fills local tables with (255-i, i, 99) and global tables with (i,
                // 255-i, i*7), so the checks below show which table was read.
                EXPECT_EQ(q.rgbRed, 255 - i);
                EXPECT_EQ(q.rgbGreen, i);
                EXPECT_EQ(q.rgbBlue, 99);
            } else {
                EXPECT_EQ(q.rgbRed, i);
                EXPECT_EQ(q.rgbGreen, 255 - i);
                EXPECT_EQ(q.rgbBlue, uint8_t(i * 7));
            }
        }
    }
}

TEST_F(GifReaderTest, ExtensionsAreSkippedAndTheFileStandsAtTheDescriptor) {
    GifSpec g;
    // One extension has no data sub-block at all, only its terminator, so the skipper must handle
    // an empty chain.
    g.extensions = {
        {0x21, 0xF9, 4, 1, 0, 0, 3, 0},                                  // graphic control
        {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0},                  // comment in two sub-blocks
        {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0},
        {0x21, 0x01, 0},                                                 // no data sub-block at all
    };
    g.interlaced = true;
    g.background = 3;
    auto bytes = BuildGif(g);
    auto path = Write(bytes);
    OFSTRUCT of;
    HFILE f = OpenFile(path.c_str(), &of, OF_READ);
    HGLOBAL block = ReadGifHeader(f);
    ASSERT_TRUE(block);
    // The current file offset shows how far ReadGifHeader read. It must stand on the image
    // separator 0x2C, with every extension consumed and the image descriptor not yet read.
    LONG at = _llseek(f, 0, FILE_CURRENT);
    ASSERT_GT(at, 0);
    EXPECT_EQ(bytes[size_t(at)], 0x2C);
    EXPECT_EQ(GifImage.backgroundIndex, 3);
    EXPECT_TRUE(GifImage.interlaced);
    EXPECT_EQ(RowSink.bitsPerPixel, 4);
    // At 4 bits per pixel two pixels share a byte, which the sink stores as pixelsPerByteMinusOne
    // = 1.
    EXPECT_EQ(RowSink.pixelsPerByteMinusOne, 1);
    // ReadGifHeader returns the header block and leaves the file open, so the caller frees one and
    // closes the other.
    GlobalFree(block);
    _lclose(f);
}

TEST_F(GifReaderTest, UnreadableHeadersAreRefused) {
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    GifSpec g;
    g.globalColours = 0;
    cases.push_back({"no colour table", BuildGif(g)});
    g = GifSpec{};
    g.screenWidth = 0;
    cases.push_back({"screen without columns", BuildGif(g)});
    g = GifSpec{};
    g.extensions = {{0x3B}};
    cases.push_back({"trailer before any image", BuildGif(g)});
    g = GifSpec{};
    g.extensions = {{0x21, 0xFE, 200, 'x'}};
    // The comment's sub-block claims 200 bytes, but the file is cut to 29 bytes in total, so the
    // extension can never be skipped to its end.
    auto cut = BuildGif(g);
    cut.resize(13 + 12 + 4);
    cases.push_back({"extension cut off", cut});
    // Only the six signature bytes and two bytes of the screen descriptor are present.
    cases.push_back({"short header", {'G', 'I', 'F', '8', '9', 'a', 1, 0}});
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(giftest::DecodeGifFile(Write(bytes), false).headerRead) << name;
    }
}

// The picture this program composes: the image at its place, clipped to the screen, the rest background.
// An image as wide as the screen starts at column 0.
std::vector<int> Compose(const GifSpec& g, const std::vector<uint8_t>& image) {
    // Starts from background everywhere. Only the right and bottom edges are checked, because the
    // specs here never use negative offsets. Example: screen width 20, image width 20 with left 5
    // gives left 0.
    std::vector<int> out(size_t(g.screenWidth * g.screenHeight), g.background);
    int left = g.width == g.screenWidth ? 0 : g.left;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (left + x < g.screenWidth && g.top + y < g.screenHeight)
                out[size_t((g.top + y) * g.screenWidth + left + x)] = image[size_t(y * g.width + x)];
    return out;
}

// Reads the decoded palette index of each screen pixel, top row first, so it lines up with
// Compose.
std::vector<int> Indexes(const DecodedPicture& d) {
    std::vector<int> out;
    for (int y = 0; y < d.header.biHeight; ++y)
        for (int x = 0; x < d.header.biWidth; ++x) out.push_back(d.Index(x, y));
    return out;
}

TEST_F(GifReaderTest, ImagePlacedOnItsScreenWithBackgroundMargins) {
    struct Case {
        const char* name;
        int sw, sh, left, top, w, h;
        bool interlaced;
        int colours;
    };
    const Case cases[] = {
        {"inside, margins all round", 200, 100, 10, 20, 100, 50, false, 16},
        {"interlaced, top and bottom margins", 100, 100, 0, 20, 100, 50, true, 16},
        {"interlaced, three rows", 7, 9, 2, 3, 3, 3, true, 2},
        {"1-bit, 13 columns", 13, 5, 0, 1, 13, 3, false, 2},
        {"as wide as the screen but shifted", 20, 10, 5, 2, 20, 4, false, 256},
        // Images that do not fit the screen are clipped to it.
        {"past the right edge", 200, 100, 150, 10, 100, 20, false, 16},
        {"past the bottom", 50, 40, 5, 30, 20, 30, false, 16},
        {"interlaced past the bottom", 50, 40, 0, 25, 50, 30, true, 256},
        {"interlaced past both edges", 50, 40, 40, 25, 30, 30, true, 16},
        {"right of the screen", 30, 20, 40, 5, 10, 5, false, 16},
        {"below the screen", 30, 20, 0, 25, 30, 5, false, 16},
        {"just below the screen", 30, 20, 3, 20, 5, 5, true, 16},
        {"no columns", 30, 20, 3, 4, 0, 5, false, 16},
        {"no rows", 30, 20, 3, 4, 5, 0, false, 16},
    };
    // Incremented per case, so each placement gets different random pixels.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        GifSpec g;
        g.screenWidth = c.sw;
        g.screenHeight = c.sh;
        g.left = c.left;
        g.top = c.top;
        g.width = c.w;
        g.height = c.h;
        g.interlaced = c.interlaced;
        g.globalColours = c.colours;
        g.background = c.colours - 1;
        // GIF's minimum code size is at least 2, so two colours use 2, sixteen use 4 and 256 use
        // 8.
        g.minCodeSize = c.colours == 2 ? 2 : c.colours == 16 ? 4 : 8;
        auto image = RandomPixels(c.w * c.h, c.colours, seed++);
        // The data is stored in pass order when interlaced, while Compose uses the natural row
        // order. The comparison therefore also checks that the reader de-interlaces the rows.
        g.imageData = ImageData(g.minCodeSize, c.interlaced ? InterlaceRows(image, c.w, c.h) : image);
        // Compose assigns every screen pixel either an image index or the background. A byte left
        // at 0xA5 therefore shows up as a mismatch unless the decoder wrote it.
        DecodedPicture d = Decode(g, 0xA5);
        ASSERT_TRUE(d.headerRead) << c.name;
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(Indexes(d), Compose(g, image)) << c.name;
        EXPECT_TRUE(Messages().empty()) << c.name;
    }
}

TEST_F(GifReaderTest, BackgroundBeyondTheTableShowsTheFirstColourAndSparesTheImage) {
    struct Case {
        int colours, background, expected;
    } cases[] = {
        {4, 255, 0}, {4, 3, 3}, {4, 4, 0}, {2, 5, 0}, {2, 1, 1}, {16, 16, 0}, {256, 200, 200}, {32, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours, background " + std::to_string(c.background));
        GifSpec g;
        // An image narrower than its screen, so every row has margins on both sides.
        g.screenWidth = 9;
        g.screenHeight = 4;
        g.left = 1;
        g.top = 1;
        g.width = 5;
        g.height = 2;
        g.globalColours = c.colours;
        g.background = c.background;
        g.minCodeSize = c.colours <= 4 ? 2 : c.colours <= 16 ? 4 : 8;
        auto image = RandomPixels(g.width * g.height, c.colours, 9);
        g.imageData = ImageData(g.minCodeSize, image);
        DecodedPicture d = Decode(g, 0xA5);
        ASSERT_TRUE(d.headerRead);
        EXPECT_EQ(d.result, 0);
        // Only the background changes in the expectation. The image pixels are still compared
        // against their own indexes.
        g.background = c.expected;
        EXPECT_EQ(Indexes(d), Compose(g, image));
    }
}

TEST_F(GifReaderTest, PixelsBeyondTheImageAreDropped) {
    // The data holds two rows more than the image: neither the margin below nor the top rows change.
    for (bool interlaced : {false, true}) {
        GifSpec g;
        g.screenWidth = 8;
        g.screenHeight = 12;
        g.top = 2;
        g.width = 8;
        g.height = 5;
        g.interlaced = interlaced;
        g.background = 1;
        auto image = RandomPixels(8 * 5, 4, 77);
        auto data = interlaced ? InterlaceRows(image, 8, 5) : image;
        // Sixteen extra pixels of index 2 form two whole 8-pixel rows past the image's five rows.
        std::vector<uint8_t> extra(16, 2);
        data.insert(data.end(), extra.begin(), extra.end());
        g.imageData = ImageData(2, data);
        DecodedPicture d = Decode(g);
        EXPECT_EQ(Indexes(d), Compose(g, image)) << interlaced;
    }
}

TEST_F(GifReaderTest, DataEndingEarly) {
    GifSpec g;
    g.screenWidth = 10;
    g.screenHeight = 10;
    g.top = 2;
    g.width = 10;
    g.height = 4;
    g.background = 3;
    auto image = RandomPixels(40, 3, 5);

    // An end code after 25 pixels: the rest of the image keeps the area's contents, the margin below is
    // filled from the start of its first row.
    auto partial = std::vector<uint8_t>(image.begin(), image.begin() + 25);
    g.imageData = ImageData(2, partial);
    DecodedPicture early = Decode(g, 0);
    EXPECT_EQ(early.result, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            int i = (y - 2) * 10 + x;
            // Rows 0–1 and 6–9 are margin with background 3. The image rows 2–5 hold the first 25
            // pixels, which are rows 2 and 3 in full and five pixels of row 4, and then the zero
            // fill. Example: (7,4) gives i = 27, which is past 25, so 0.
            int expected = y < 2 || y >= 6 ? 3 : i < 25 ? image[size_t(i)] : 0;
            EXPECT_EQ(early.Index(x, y), expected) << x << "," << y;
        }
    EXPECT_TRUE(Messages().empty());

    // The file cut inside the data: one warning, the result says stopped, nothing below is filled.
    g.imageData = ImageData(2, image);
    // Halving the encoded data cuts it mid-stream, and without a trailer the file simply ends
    // there.
    g.imageData.resize(g.imageData.size() / 2);
    g.trailer = false;
    DecodedPicture cut = Decode(g, 0xEE);
    EXPECT_EQ(cut.result, 1);
    EXPECT_EQ(cut.decodeResult, DecodeResult::endOfData);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Premature EOF Found"});
    // pixels[0] lies in the bottom row of the bottom-up area, which belongs to the margin under
    // the image. Index(0,0) is the top margin, which is written before the image data.
    EXPECT_EQ(cut.pixels[0], 0xEE) << "the bottom row stays as it was";
    EXPECT_EQ(cut.Index(0, 0), 3) << "the top margin was filled";
}

TEST_F(GifReaderTest, DecodingShowsProgressDrawsRowsAndHonoursStop) {
    std::vector<int32_t> drawn;
    std::vector<std::string> captions;
    std::vector<std::vector<uint8_t>> rowsSeen;
    int serves = 0;
    int stopAfterServes = -1;
    RowSinkScreenProbe probe;
    probe.drawRow = [&](const RowSinkRecord& s) {
        drawn.push_back(s.currentRow);
        rowsSeen.emplace_back(s.rowPointer, s.rowPointer + s.rowStride);
    };
    probe.showProgress = [&](LPCSTR c) { captions.emplace_back(c); };
    // The serve counter is cumulative across all three decodes. At -1 it never triggers a stop,
    // and FALSE reports that no message was served.
    probe.serveOne = [&]() -> BOOL {
        if (++serves == stopAfterServes) StopRequested = 1;
        return FALSE;
    };
    SetRowSinkScreenProbe(&probe);

    GifSpec g;
    g.screenWidth = 40;
    g.screenHeight = 30;
    g.top = 5;
    g.width = 40;
    g.height = 20;
    g.interlaced = true;
    g.globalColours = 256;
    g.minCodeSize = 8;
    auto image = RandomPixels(40 * 20, 256, 9);
    g.imageData = ImageData(8, InterlaceRows(image, 40, 20));
    auto path = Write(BuildGif(g));

    // Into memory, drawing each finished row: margins, passes, margins.
    RowSink.serveCounter = 0;
    DecodedPicture whole;
    {
        OFSTRUCT of;
        HFILE f = OpenFile(path.c_str(), &of, OF_READ);
        HGLOBAL block = ReadGifHeader(f);
        ASSERT_TRUE(block);
        whole.header = *static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        GlobalUnlock(block);
        GlobalFree(block);
        whole.pixels.assign(whole.header.biSizeImage, 0);
        // The non-null device HDC(1) makes the sink draw each finished row through the probe.
        EXPECT_EQ(DecodeGif(f, whole.pixels.data(), FALSE, HDC(1), &whole.header, HGLOBAL()), DecodeResult::ok);
        _lclose(f);
    }
    // The expected drawing order is the top margin rows 0–4, then the image rows in pass order
    // shifted by the top of 5 (pass one gives 5, 13, 21), then the bottom margin rows 25–29.
    std::vector<int32_t> order;
    for (int y = 0; y < 5; ++y) order.push_back(y);
    for (int pass = 0, first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2}; pass < 4; ++pass)
        for (int y = first[pass]; y < 20; y += step[pass]) order.push_back(5 + y);
    for (int y = 25; y < 30; ++y) order.push_back(y);
    EXPECT_EQ(drawn, order);
    EXPECT_EQ(RowSink.deviceContext, HDC()) << "the sink stops drawing when the decode ends";
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "Lumora (100%)");
    EXPECT_EQ(captions.front(), "Lumora (3%)");
    // The expected count matches one serve per full 321 screen pixels: 1200 / 321 = 3.
    EXPECT_EQ(serves, 40 * 30 / 321);

    // Into one row buffer: each drawn row is the row the whole decode stored.
    drawn.clear();
    rowsSeen.clear();
    {
        OFSTRUCT of;
        HFILE f = OpenFile(path.c_str(), &of, OF_READ);
        HGLOBAL block = ReadGifHeader(f);
        std::vector<uint8_t> oneRow(size_t(whole.Stride()), 0);
        EXPECT_EQ(DecodeGif(f, oneRow.data(), TRUE, HDC(1), &whole.header, HGLOBAL()), DecodeResult::ok);
        GlobalFree(block);
        _lclose(f);
    }
    ASSERT_EQ(drawn, order);
    for (size_t i = 0; i < drawn.size(); ++i) {
        // The whole-area decode stores 30 rows bottom-up, so screen row y sits at (29 - y) strides
        // from the start.
        const uint8_t* stored = whole.pixels.data() + size_t(29 - drawn[i]) * size_t(whole.Stride());
        EXPECT_EQ(rowsSeen[i], std::vector<uint8_t>(stored, stored + whole.Stride())) << "row " << drawn[i];
    }

    // A stop request that comes in while messages are served ends the decode; the bottom margin stays.
    stopAfterServes = serves + 2;
    DecodedPicture stopped = giftest::DecodeGifFile(path, true, 0xEE);
    EXPECT_EQ(stopped.result, 1);
    EXPECT_EQ(stopped.decodeResult, DecodeResult::stopped);
    EXPECT_EQ(stopped.pixels[0], 0xEE);
    EXPECT_TRUE(Messages().empty());
    SetRowSinkScreenProbe(nullptr);
    StopRequested = 0;
}

TEST_F(GifReaderTest, QuickDitherDrawingKeepsEightBitRows) {
    // With a quick-dither table and a device, the drawing header says 4 bits while the rows stay 8 bits wide:
    // the rows are stored at the 8-bit stride and each drawn row comes with the quick-dither row.
    GifSpec g;
    g.screenWidth = 6;
    g.screenHeight = 3;
    g.width = 6;
    g.height = 3;
    g.globalColours = 256;
    g.minCodeSize = 8;
    auto image = RandomPixels(18, 256, 4);
    g.imageData = ImageData(8, image);
    auto path = Write(BuildGif(g));

    QuickDitherTable = GlobalAlloc(GHND, 256);
    ASSERT_TRUE(QuickDitherTable);
    // Recorded so the end can check that the decode freed every local block it took.
    const int localBlocks = PlatformLiveLocalBlocks();
    int drawnWithQuickRow = 0;
    RowSinkScreenProbe probe;
    probe.drawRow = [&](const RowSinkRecord& s) {
        drawnWithQuickRow += s.quickDitherRow != nullptr && s.quickDitherTable != nullptr;
    };
    SetRowSinkScreenProbe(&probe);
    OFSTRUCT of;
    HFILE f = OpenFile(path.c_str(), &of, OF_READ);
    HGLOBAL block = ReadGifHeader(f);
    ASSERT_TRUE(block);
    BITMAPINFOHEADER drawing = *static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    // The header passed for drawing claims 4 bits, while the GIF itself is 8-bit.
    drawing.biBitCount = 4;
    // Six 8-bit pixels pad to an 8-byte row, so the three rows take 24 bytes.
    std::vector<uint8_t> area(8 * 3, 0xEE);
    EXPECT_EQ(DecodeGif(f, area.data(), FALSE, HDC(1), &drawing, QuickDitherTable), DecodeResult::ok);
    _lclose(f);
    SetRowSinkScreenProbe(nullptr);

    EXPECT_EQ(drawnWithQuickRow, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(area[size_t((2 - y) * 8 + x)], image[size_t(y * 6 + x)]) << x << "," << y;
    // The low byte of GlobalFlags is the lock count, so zero means every lock the decode took was
    // released.
    EXPECT_EQ(GlobalFlags(QuickDitherTable) & 0xFF, 0u) << "the table is unlocked again";
    EXPECT_EQ(PlatformLiveLocalBlocks(), localBlocks) << "the row and the decoder tables are freed";
    EXPECT_EQ(RowSink.quickDitherRow, nullptr);
    GlobalFree(QuickDitherTable);
    QuickDitherTable = 0;
}

}  // namespace
