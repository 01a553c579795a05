// Opening a file into the document: the end states, the failures, and the palette handed over.
#include <functional>
#include <algorithm>
#include <climits>

#include "../fixtures/bmp_builder.h"
#include "formats/gif_writer.h"
#include "formats/pixel_source.h"
#include "formats/png_file.h"
#include "formats/pnm_file.h"
#include "image/packed_dib.h"
#include "../fixtures/viewer_fixture.h"

namespace viewertest {
namespace {

using dibtest::MakeDib;

// A small RLE8 file of 4 x 2 pixels: two runs per row, end of line, end of bitmap.
std::vector<uint8_t> Rle8File() {
    // The pixel bytes are: a run of 2 of index 5, a run of 2 of index 9, end of line, a run of 4
    // of index 30, end of bitmap. That is 10 bytes, with 4 pixels in each row.
    bmptest::BmpSpec s;
    s.width = 4, s.height = 2, s.bits = 8, s.compression = BI_RLE8;
    s.table = bmptest::Table(40);
    s.clrUsed = 40;
    s.pixels = {2, 5, 2, 9, 0, 0, 4, 30, 0, 1};
    s.sizeImage = uint32_t(s.pixels.size());
    return bmptest::BuildBmp(s);
}

// Writes an interlaced GIF, then clears the flag so later writes are not interlaced. It takes
// ownership of dib and frees it.
std::string WriteGif(const std::string& path, HGLOBAL dib) {
    InterlaceGif = 1;
    EXPECT_TRUE(WriteGifFile(path.c_str(), dib));
    InterlaceGif = 0;
    GlobalFree(dib);
    return path;
}

// One case: the input file and the QuickDither and real-mode settings, then what the document must
// hold once the file is open.
struct EndState {
    const char* name;
    std::function<std::string(ViewerTest&)> file;
    bool quickDither = false;
    bool realMode = false;
    // What the document holds afterwards.
    bool imageDib;
    bool displayBitmap;
    WORD displayBits;
    WORD imageBits;
    int16_t dibPalColors;
    int16_t compressed;
    bool quickTable;
    int16_t gifPending;
};

// gtest prints a failing case by its name, not as raw bytes.
void PrintTo(const EndState& c, std::ostream* os) { *os << c.name; }

class OpenEndStates : public ViewerTest, public ::testing::WithParamInterface<EndState> {};

TEST_P(OpenEndStates, DocumentAsTheRulesSay) {
    const EndState& c = GetParam();
    QuickDither = c.quickDither;
    // Real mode is the case with UseDisplayBitmaps at 0.
    UseDisplayBitmaps = c.realMode ? 0 : 1;
    std::string path = c.file(*this);
    // On failure, the last message box shown is printed, which is usually why the open was
    // refused.
    ASSERT_EQ(Open(path), 1) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ImageLoaded, 1);
    EXPECT_EQ(bool(ImageDib), c.imageDib);
    EXPECT_EQ(bool(DisplayBitmap), c.displayBitmap);
    EXPECT_EQ(DibPalColors, c.dibPalColors);
    EXPECT_EQ(ImageDibCompressed, c.compressed);
    EXPECT_EQ(bool(QuickDitherTable), c.quickTable);
    EXPECT_EQ(GifDecodePending, c.gifPending);
    EXPECT_FALSE(OldPalette);
    EXPECT_EQ(DocumentInvariantViolations(), "");

    dibtest::DibReader info(DisplayInfo);
    EXPECT_EQ(info.hdr.biBitCount, c.displayBits);
    if (c.dibPalColors) {
        // The colour table holds the palette indices 0, 1, ... of the image's colours.
        const auto* words = reinterpret_cast<const WORD*>(info.bytes.data() + 40);
        for (DWORD i = 0; i < info.hdr.biClrUsed; ++i) {
            ASSERT_EQ(words[i], i) << "entry " << i;
        }
    }
    // When ImageDib is 0, imageBits is not checked.
    if (c.imageDib) {
        EXPECT_EQ(dibtest::DibReader(ImageDib).hdr.biBitCount, c.imageBits);
    }
    // The caption names the file.
    EXPECT_NE(Caption().find(CaptionFileName(CurrentFileName)), std::string::npos) << Caption();
}

std::string FourBit(ViewerTest& t) { return t.WriteBmp("four.bmp", RowStripes(8, 4, 4, 16)); }
std::string EightBit(ViewerTest& t) { return t.WriteBmp("eight.bmp", RowStripes(8, 4, 8, 40)); }
std::string TwentyFour(ViewerTest& t) {
    return t.WriteBmp("rgb.bmp", MakeDib(5, 3, 24, {}, [](int x, int y) { return uint32_t(0x102030 * (x + y)); }));
}
std::string Rle(ViewerTest& t) { return t.Write("rle8.bmp", Rle8File()); }
// 16 bits a pixel in a 124-byte header, as other programs write them today.
std::string Deep(ViewerTest& t) {
    bmptest::BmpSpec s;
    // Each row is 3 two-byte pixels plus 2 padding bytes, bringing it to 8, a multiple of 4.
    s.headerSize = 124, s.width = 3, s.height = 2, s.bits = 16;
    s.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0, 0xFF, 0x7F, 0x00, 0x00, 0x21, 0x04, 0, 0};
    return t.Write("deep.bmp", bmptest::BuildBmp(s));
}
// The same pixels as TwentyFour, in a PNG or a PPM.
std::string TwentyFourIn(ViewerTest& t, const char* name) {
    HGLOBAL dib = MakeDib(5, 3, 24, {}, [](int x, int y) { return uint32_t(0x102030 * (x + y)); });
    UnpackedPicture picture;
    std::string why, path = (t.dir / name).string();
    // The DIB is unpacked into a picture, which is written as a PNG or a PPM according to the
    // name's extension.
    EXPECT_TRUE(UnpackDib(dib, picture, why)) << why;
    GlobalFree(dib);
    EXPECT_TRUE(std::string(name).ends_with(".png") ? WritePngFile(path.c_str(), picture, why)
                                                    : WritePnmFile(path.c_str(), picture, PnmKind::kColor, why))
        << why;
    return path;
}
std::string Png(ViewerTest& t) { return TwentyFourIn(t, "rgb.png"); }
std::string Ppm(ViewerTest& t) { return TwentyFourIn(t, "rgb.ppm"); }
std::string Gif(ViewerTest& t) { return WriteGif((t.dir / "pic.gif").string(), RowStripes(8, 4, 8, 40)); }

// Rows to note: QuickDither shows an 8-bit BMP through 4-bit rows using a quick table, but RLE is
// never quick dithered. A GIF waits with no display bitmap. Real-mode 8-bit BMP and GIF load no
// ImageDib, and 16-bit pixels are widened to 24.
INSTANTIATE_TEST_SUITE_P(
    Viewer, OpenEndStates,
    ::testing::Values(
        EndState{"FourBitBmp", FourBit, false, false, true, true, 4, 4, 1, 0, false, 0},
        EndState{"TwentyFourBitBmpKeepsItsColours", TwentyFour, false, false, true, true, 24, 24, 0, 0, false, 0},
        EndState{"TwentyFourBitPngOpensLikeABmp", Png, false, false, true, true, 24, 24, 0, 0, false, 0},
        EndState{"PpmOpensLikeABmp", Ppm, false, false, true, true, 24, 24, 0, 0, false, 0},
        EndState{"RealModePngIsLoaded", Png, false, true, true, false, 24, 24, 0, 0, false, 0},
        EndState{"QuickDitherDescribesFourBitRows", EightBit, true, false, true, true, 4, 8, 1, 0, true, 0},
        EndState{"Rle8IsCompressed", Rle, false, false, true, true, 8, 8, 1, 1, false, 0},
        EndState{"Rle8IsNotQuickDithered", Rle, true, false, true, true, 8, 8, 1, 1, false, 0},
        EndState{"GifWaitsForThePaint", Gif, false, false, true, false, 8, 8, 1, 0, false, 1},
        EndState{"RealModeBmpStaysInItsFile", EightBit, false, true, false, false, 8, 0, 1, 0, false, 0},
        EndState{"RealModeGifStaysInItsFile", Gif, false, true, false, false, 8, 0, 1, 0, false, 0},
        EndState{"RealModeRleIsLoaded", Rle, false, true, true, false, 8, 8, 1, 1, false, 0},
        EndState{"SixteenBitBmpIsWidened", Deep, false, false, true, true, 24, 24, 0, 0, false, 0},
        EndState{"RealModeSixteenBitBmpIsLoaded", Deep, false, true, true, false, 24, 24, 0, 0, false, 0}),
    [](const ::testing::TestParamInfo<EndState>& info) { return std::string(info.param.name); });

// ---- Failures ------------------------------------------------------------------------------------------

struct Failure {
    const char* name;
    std::function<std::string(ViewerTest&)> file;
    // The budget counts only memory for the new document. Blocks that stay allocated are added to
    // it in the test.
    uint64_t freeMemory;  // 0: no limit; else the bytes left for the new document
    const char* message;  // with %s for the path
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class OpenFailures : public ViewerTest, public ::testing::WithParamInterface<Failure> {};

// A good picture is shown first. After the failed open the caption is back to "Lumora", the
// document is empty, and the client area is black, so the old picture was removed and not just
// left on screen.
TEST_P(OpenFailures, MessageAndAnEmptyWindow) {
    const Failure& c = GetParam();
    // A good picture first: the failed open must not leave it on the screen.
    OpenAndShow(WriteBmp("good.bmp", RowStripes(64, 32, 8, 33)));
    ASSERT_NE(ClientPixel(2, 2), (Rgb24{0, 0, 0}));
    std::string path = c.file(*this);
    // The room left once the old document is gone.
    uint64_t oldDocument = GlobalSize(ImageDib) + GlobalSize(DisplayInfo);
    // Its device bitmap counts too: a byte a pixel on this screen.
    BITMAP bm{};
    if (DisplayBitmap && GetObject(DisplayBitmap, sizeof bm, &bm)) oldDocument += uint64_t(bm.bmWidth) * uint64_t(bm.bmHeight);
    // Budget = bytes in use now - the old document + freeMemory. After the old document is freed,
    // exactly freeMemory bytes are left. Setting 0 afterwards removes the limit.
    if (c.freeMemory) PlatformSetMemoryBudget(PlatformGlobalBytesInUse() - oldDocument + c.freeMemory);
    boxes.clear();
    EXPECT_EQ(Open(path), 0);
    PlatformSetMemoryBudget(0);
    char expected[200];
    // The expected message holds the path in its DOS form, as the program sees it.
    std::snprintf(expected, sizeof expected, c.message, PlatformHostToDos(path).c_str());
    EXPECT_EQ(boxes, std::vector<std::string>{expected});
    EXPECT_EQ(ImageLoaded, 0);
    EXPECT_FALSE(ImageDib);
    EXPECT_FALSE(DisplayBitmap);
    EXPECT_EQ(DocumentInvariantViolations(), "");
    EXPECT_EQ(Caption(), "Lumora");
    UpdateWindow(window);
    Pump();
    EXPECT_EQ(ClientPixel(2, 2), (Rgb24{0, 0, 0})) << "the old picture is still shown";
    EXPECT_EQ(ClientPixel(40, 20), (Rgb24{0, 0, 0}));
}

std::string Missing(ViewerTest& t) { return (t.dir / "missing.bmp").string(); }
std::string Text(ViewerTest& t) { return t.Write("notes.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '!', '!', '!'}); }
// The header promises more compressed bytes than the whole file holds.
std::string CutRle(ViewerTest& t) {
    std::vector<uint8_t> bytes = Rle8File();
    // The offset 14 skips the file header, and 20 is the offset of biSizeImage in the info header.
    // The low byte is written first: 0x1388 = 5000.
    bytes[14 + 20] = 0x88, bytes[14 + 21] = 0x13;  // biSizeImage 5000
    return t.Write("cut.bmp", bytes);
}
std::string BigRle(ViewerTest& t) {
    bmptest::BmpSpec s;
    s.width = 100, s.height = 100, s.bits = 8, s.compression = BI_RLE8;
    s.table = bmptest::Table(20);
    s.clrUsed = 20;
    // Each row is a run of 100 pixels of index 3 followed by an end of line. The last end of line
    // becomes an end of bitmap. That makes 10000 pixels against a budget of 300 bytes.
    for (int y = 0; y < 100; ++y) s.pixels.insert(s.pixels.end(), {100, 3, 0, 0});
    s.pixels.back() = 1;
    s.sizeImage = uint32_t(s.pixels.size());
    return t.Write("big.bmp", bmptest::BuildBmp(s));
}
std::string BigPcx(ViewerTest& t) {
    // 8 bits, one plane, 200 x 100 in runs of 63, and the 256-colour palette at the end.
    std::vector<uint8_t> p(128, 0);
    p[0] = 0x0A, p[1] = 5, p[2] = 1, p[3] = 8;
    p[8] = 199, p[10] = 99, p[65] = 1, p[66] = 200;
    for (int y = 0; y < 100; ++y) {
        // A PCX count byte holds its count in its low six bits: 0xFF gives 63 and 0xCB gives 11.
        // So 3 × 63 + 11 = 200 bytes per row, and 20000 in all against a budget of 4000.
        for (int i = 0; i < 3; ++i) p.insert(p.end(), {0xFF, 7});
        p.insert(p.end(), {0xCB, 7});
    }
    // The byte 0x0C marks the 256-colour palette that follows, 3 bytes for each colour.
    p.push_back(0x0C);
    for (int i = 0; i < 256; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), 9});
    return t.Write("big.pcx", p);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, OpenFailures,
    ::testing::Values(Failure{"MissingFile", Missing, 0, "Can't open file '%s'"},
                      Failure{"NotAPicture", Text, 0, "Unable to read image description"},
                      Failure{"RleCutShort", CutRle, 0, "Could not load RLE!"},
                      Failure{"RleWithoutMemory", BigRle, 300, "Could not load RLE!"},
                      Failure{"PcxWithoutMemory", BigPcx, 4000, "Could not load PCX!"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// A PNG and a PPM show on the screen exactly what the BMP of the same pixels shows.
TEST_F(ViewerTest, PngAndPpmShowAsTheBmpShows) {
    OpenAndShow(TwentyFour(*this));
    const std::vector<Rgb24> bmp = ClientPixels(5, 3);
    // Each file is compared with the 5 x 3 pixels the BMP showed on screen, not with the file's
    // own data.
    for (auto* file : {Png, Ppm}) {
        OpenAndShow(file(*this));
        EXPECT_NE(Caption().find(CaptionFileName(CurrentFileName)), std::string::npos) << Caption();
        EXPECT_EQ(ClientPixels(5, 3), bmp) << CurrentFileName;
    }
}

// ---- Palette handover ----------------------------------------------------------------------------------

TEST_F(ViewerTest, OpeningAGifShowsTheOldPictureInTheNearestNewColoursUntilItIsDrawn) {
    // The old picture in reds, the new one in 256 greens and blues.
    std::vector<RGBQUAD> reds;
    for (int i = 0; i < 64; ++i) reds.push_back(dibtest::Rgb(BYTE(100 + 2 * i), BYTE(i / 4), 0));
    OpenAndShow(WriteBmp("reds.bmp", MakeDib(64, 64, 8, reds, [](int x, int y) { return uint32_t((x + y) % 64); })));
    const std::vector<Rgb24> before = ClientPixels(64, 64);
    std::vector<RGBQUAD> cool;
    for (int i = 0; i < 256; ++i) cool.push_back(dibtest::Rgb(0, BYTE(i), BYTE(255 - i / 2)));
    std::string gif = WriteGif((dir / "cool.gif").string(),
                               MakeDib(64, 64, 8, cool, [](int x, int y) { return uint32_t((x * 4 + y) % 256); }));

    // Opening the GIF realizes its palette before any of it is drawn. The old picture, still on
    // screen, is shown through the new system palette.
    ASSERT_EQ(Open(gif), 1);
    EXPECT_EQ(GifDecodePending, 1) << "nothing of the new picture is drawn yet";
    EXPECT_FALSE(OldPalette) << "handed over and deleted";
    // Each pixel shows the colour of the new system palette nearest to the one it showed.
    PALETTEENTRY system[256];
    HDC screen = GetDC(HWND());
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(HWND(), screen);
    auto dist = [](const Rgb24& a, const PALETTEENTRY& e) {
        int dr = a.r - e.peRed, dg = a.g - e.peGreen, db = a.b - e.peBlue;
        return dr * dr + dg * dg + db * db;
    };
    const std::vector<Rgb24> after = ClientPixels(64, 64);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        // Finds the smallest squared RGB distance from the pixel's old colour to any entry of the
        // new system palette. The shown colour must be at that distance.
        int best = INT32_MAX;
        for (const PALETTEENTRY& e : system) best = std::min(best, dist(before[i], e));
        PALETTEENTRY shown{after[i].r, after[i].g, after[i].b, 0};
        ASSERT_EQ(dist(before[i], shown), best) << "pixel " << i;
        changed += !(after[i] == before[i]);
    }
    // At least one pixel must differ, so the palette really changed and the check above did not
    // pass just because every colour stayed the same.
    EXPECT_GT(changed, 0) << "the new palette took the old colours' places";
}

}  // namespace
}  // namespace viewertest
