// Image palettes, LTE gray, quick dithering, the gamma table, display bitmaps and palette copies.
#include <cmath>
#include <cstring>
#include <vector>

#include "palette_fixture.h"
#include "shell/gdi_objects.h"

using namespace paltest;

namespace {

// Empty subclass that gives these tests their own suite name while they share the PaletteTest
// fixture and its state.
class ImagePalette_ : public PaletteTest {};

TEST_F(ImagePalette_, TwentyFourBitImagesGetTheColourCube) {
    // Every pixel is 0; only the 24-bit depth matters, because a 24-bit image has no colour table
    // to copy.
    HGLOBAL dib = MakePackedDib(2, 2, 24, {}, [](int, int) { return 0u; });
    HPALETTE p = PaletteFromDib(dib);
    std::vector<PALETTEENTRY> e = Entries(p);
    ASSERT_EQ(e.size(), 256u);
    // Index bits 0-2 step red by 32, bits 3-5 step green by 32 and bits 6-7 step blue by 64, so 73
    // = 1 + 8·1 + 64·1 gives (32, 32, 64) and 255 gives (224, 224, 192).
    const std::pair<int, COLORREF> cases[] = {{0, RGB(0, 0, 0)},    {7, RGB(224, 0, 0)},     {8, RGB(0, 32, 0)},
                                              {64, RGB(0, 0, 64)},  {255, RGB(224, 224, 192)}, {73, RGB(32, 32, 64)}};
    for (auto [i, c] : cases) EXPECT_EQ(Ref(e[size_t(i)]), c) << i;
    // With the fixture's default flags a 24-bit image gets no gray header.
    EXPECT_FALSE(GrayInfo);
    DeleteObject(p);
    GlobalFree(dib);
}

TEST_F(ImagePalette_, ColoursOfTheTableOrNothingForBadHeaders) {
    std::vector<COLORREF> colors = Colors(5);
    // Five colours in an 8-bit table: the palette takes exactly the used entries, not 256.
    HGLOBAL dib = MakePackedDib(2, 2, 8, colors, [](int, int) { return 0u; });
    HPALETTE p = PaletteFromDib(dib);
    std::vector<PALETTEENTRY> e = Entries(p);
    ASSERT_EQ(e.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Ref(e[i]), colors[i]);
    DeleteObject(p);
    // BuildImagePalette reads the locked header directly, so the header is edited in place to test
    // its rejections.
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    h->biSize = 12;
    EXPECT_FALSE(BuildImagePalette(h)) << "not a 40-byte header";
    h->biSize = 40;
    h->biClrUsed = 0;
    h->biBitCount = 16;
    EXPECT_FALSE(BuildImagePalette(h)) << "no colour table and not 24 bits";
    EXPECT_FALSE(BuildImagePalette(nullptr));
    GlobalUnlock(dib);
    // A null block gives no palette rather than a failure further on.
    EXPECT_FALSE(PaletteFromDib(HGLOBAL()));
    GlobalFree(dib);
}

TEST_F(ImagePalette_, LteGrayMapsLuminanceToThirteenLevels) {
    // With LTEGray on, each palette entry becomes a gray row of LteGrayTable rather than the
    // image's colour.
    LTEGray = 1;
    QuickDither = 1;  // gray display excludes quick dithering
    struct Case {
        COLORREF color;
        int level;
    };
    // v = 5 red + 7 green + 3 blue; level = 13 v / 3826.
    const Case cases[] = {{RGB(255, 255, 255), 12}, {RGB(0, 0, 255), 2},   {RGB(255, 0, 0), 4},  {RGB(0, 255, 0), 6},
                          {RGB(0, 0, 0), 0},        {RGB(100, 100, 100), 5}, {RGB(255, 255, 0), 10}};
    std::vector<COLORREF> colors;
    for (const Case& c : cases) colors.push_back(c.color);
    colors.resize(20, RGB(0, 0, 0));  // more than 16 colours
    HGLOBAL dib = MakePackedDib(2, 2, 8, colors, [](int, int) { return 0u; });
    HPALETTE p = PaletteFromDib(dib);
    std::vector<PALETTEENTRY> e = Entries(p);
    ASSERT_EQ(e.size(), 20u);
    EXPECT_FALSE(QuickDitherTable);
    ASSERT_TRUE(GrayInfo);
    // GrayInfo is a packed header: 40 header bytes, then one 4-byte entry per colour in blue,
    // green, red order, so entry i starts at byte 40 + 4i.
    auto* gray = static_cast<BYTE*>(GlobalLock(GrayInfo));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The expected colour is looked up from the table row for the level, so the test holds
        // whatever values that table keeps.
        const RGBTRIPLE& t = LteGrayTable[cases[i].level];
        EXPECT_EQ(Ref(e[i]), RGB(t.rgbtRed, t.rgbtGreen, t.rgbtBlue)) << i;
        EXPECT_EQ(RGB(gray[40 + 4 * i + 2], gray[40 + 4 * i + 1], gray[40 + 4 * i]), Ref(e[i])) << "GrayInfo " << i;
    }
    GlobalUnlock(GrayInfo);
    DeleteObject(p);
    GlobalFree(dib);
}

TEST_F(ImagePalette_, QuickDitherStartsAtSeventeenColours) {
    QuickDither = 1;
    // 16 and 17 sit on each side of the switch: 16 colours keep their own palette, 17 replace it
    // with the 8 quick-dither colours.
    for (int n : {16, 17}) {
        HGLOBAL dib = MakePackedDib(2, 2, 8, Colors(n), [](int, int) { return 0u; });
        HPALETTE p = PaletteFromDib(dib);
        std::vector<PALETTEENTRY> e = Entries(p);
        if (n == 16) {
            EXPECT_FALSE(QuickDitherTable);
            EXPECT_EQ(e.size(), 16u);
        } else {
            ASSERT_TRUE(QuickDitherTable);
            // The quick-dither palette has exactly the 8 entries of QuickDitherColors, in that
            // order.
            ASSERT_EQ(e.size(), 8u);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(Ref(e[size_t(i)]), RGB(QuickDitherColors[i].rgbRed, QuickDitherColors[i].rgbGreen,
                                                 QuickDitherColors[i].rgbBlue));
        }
        DeleteObject(p);
        GlobalFree(dib);
    }
}

TEST_F(ImagePalette_, GammaCompensationTable) {
    // With CompensatedDither off no table is built and the call returns 0.
    EXPECT_EQ(BuildGammaCompensationTable(), 0) << "off";
    CompensatedDither = 1;
    ASSERT_EQ(BuildGammaCompensationTable(), 1);
    auto* t = static_cast<const BYTE*>(LocalLock(GammaCompensationTable));
    // With the default gamma, low inputs round down to 0 up to 14; 15 is the first input that
    // gives 1.
    EXPECT_EQ(t[128], 56);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[0], 0);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(t[i], 0) << i;
    EXPECT_EQ(t[15], 1);
    LocalUnlock(GammaCompensationTable);
    // Valid until the flag is cleared; a negative gamma takes the root.
    ScreenGamma = -2.0f;
    ASSERT_EQ(BuildGammaCompensationTable(), 1);
    t = static_cast<const BYTE*>(LocalLock(GammaCompensationTable));
    EXPECT_EQ(t[128], 56) << "kept while valid";
    LocalUnlock(GammaCompensationTable);
    // Clearing the valid flag makes the next call rebuild the table from ScreenGamma.
    GammaCompensationValid = 0;
    ASSERT_EQ(BuildGammaCompensationTable(), 1);
    t = static_cast<const BYTE*>(LocalLock(GammaCompensationTable));
    for (int i : {1, 64, 128, 200})
        EXPECT_EQ(t[i], int(255 * std::sqrt(i / 255.0) + 0.5)) << i;
    LocalUnlock(GammaCompensationTable);
}

TEST_F(ImagePalette_, FreeDitherTablesGivesEveryTableBack) {
    FreeDitherTables();  // an earlier test may have left them
    // Baseline block counts, so the test measures only what the two builds add and the free
    // removes.
    const int local = PlatformLiveLocalBlocks(), global = PlatformLiveGlobalBlocks();
    CompensatedDither = 1;
    ASSERT_EQ(BuildGammaCompensationTable(), 1);
    // A 40-byte header plus room for 17 zeroed 4-byte entries; 17 is the smallest count that
    // builds a quick-dither table.
    std::vector<BYTE> header(40 + 4 * 17);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biBitCount = 8;
    h.biClrUsed = 17;
    std::memcpy(header.data(), &h, sizeof h);
    ASSERT_TRUE(BuildQuickDitherTable(header.data()));
    // The gamma table is a local block (it is taken with LocalLock) and the dither table is a
    // global one (taken with GlobalLock).
    EXPECT_EQ(PlatformLiveLocalBlocks(), local + 1);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), global + 1);
    FreeDitherTables();
    EXPECT_EQ(PlatformLiveLocalBlocks(), local);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), global);
    // The handle is cleared as well as freed, so a later build cannot reuse a stale handle.
    EXPECT_FALSE(GammaCompensationTable);
    ASSERT_EQ(BuildGammaCompensationTable(), 1) << "made afresh when needed again";
    FreeDitherTables();
}

TEST_F(ImagePalette_, DitherDecisionsAreStrictAndOrderedBlueGreenRed) {
    std::vector<COLORREF> colors = Colors(17);
    colors[0] = RGB(135, 135, 135);
    colors[1] = RGB(255, 0, 0);
    colors[2] = RGB(0, 46, 200);  // green just over threshold 45 (position 2), blue over most
    HGLOBAL dib = MakePackedDib(1, 1, 8, colors, [](int, int) { return 0u; });
    auto* h = GlobalLock(dib);
    ASSERT_TRUE(BuildQuickDitherTable(h));
    GlobalUnlock(dib);
    // The table holds 16 bytes per colour index, so t[16c + j] is colour c at threshold position
    // j; bit 0 is red, bit 1 green and bit 2 blue, each set only when the component is strictly
    // above the threshold.
    auto* t = static_cast<const BYTE*>(GlobalLock(QuickDitherTable));
    EXPECT_EQ(t[0], 7) << "135 > 15";
    // Position 1's threshold is 135, so a component equal to it sets no bit: the comparison is
    // strict.
    EXPECT_EQ(t[1], 0) << "135 is not above 135";
    EXPECT_EQ(t[16 + 0], 1) << "red is bit 0";
    EXPECT_EQ(t[16 + 12], 1) << "255 > 240";
    // Colour 2 is (0, 46, 200) at position 2, whose threshold is 45: green 46 and blue 200 are
    // above it, red 0 is not, so the byte is 2 + 4 = 6.
    EXPECT_EQ(t[32 + 2], 6) << "green bit 1 and blue bit 2";
    EXPECT_EQ(t[32 + 1], 4) << "46 is not above 135";
    // Room for every 8-bit value: pixels past the table read black.
    EXPECT_GE(GlobalSize(QuickDitherTable), 256u * 16u);
    // Colour 200 lies past the 17 table entries, so its bytes are still 0 and it dithers to black.
    EXPECT_EQ(t[16 * 200 + 5], 0);
    GlobalUnlock(QuickDitherTable);
    GlobalFree(dib);
}

TEST_F(ImagePalette_, QuickDitherRowPacksNibblesFromTheTopRow) {
    // A table where colour c at position j gives (c + j) % 8.
    std::vector<BYTE> table(256 * 16);
    for (int c = 0; c < 256; ++c)
        for (int j = 0; j < 16; ++j) table[size_t(16 * c + j)] = BYTE((c + j) % 8);
    const BYTE source[5] = {0, 1, 2, 3, 4};
    // Filled with 0xFF so that every byte the row writes, including a zero low nibble, is visible.
    BYTE out[3] = {0xFF, 0xFF, 0xFF};
    QuickDitherRow(source, out, 5, 6, table.data());  // row 6: thresholds line 2 (positions 8-11)
    // Pixel x uses position 8 + x % 4 and two pixels go into each byte, high nibble first: pixel 0
    // gives (0 + 8) % 8 = 0 and pixel 1 gives (1 + 9) % 8 = 2, so the byte is 0x02.
    EXPECT_EQ(out[0], ((0 + 8) % 8) << 4 | ((1 + 9) % 8));
    EXPECT_EQ(out[1], ((2 + 10) % 8) << 4 | ((3 + 11) % 8));
    // The fifth pixel wraps back to position 8, since the positions repeat every 4 pixels.
    EXPECT_EQ(out[2], ((4 + 8) % 8) << 4) << "an odd count leaves the low nibble 0";
}

TEST_F(ImagePalette_, DisplayBitmapShowsTheImageOrItsDither) {
    std::vector<COLORREF> colors = Colors(20);
    colors[3] = RGB(135, 135, 135);
    // The left four columns use index 3 (a gray of 135) and the right four use index 1.
    HGLOBAL dib = MakePackedDib(8, 8, 8, colors, [](int x, int) { return x < 4 ? 3u : 1u; });
    HDC dc = GetDC(HWND());
    // Plain: the image's colours through its palette.
    ImagePalette = PaletteFromDib(dib);
    HBITMAP bm = MakeDisplayBitmap(dib, ImagePalette, HGLOBAL());
    ASSERT_TRUE(bm);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(135, 135, 135));
    // Pixel (7, 7) is in the right half, so it shows colour 1.
    EXPECT_EQ(GetPixel(mem, 7, 7), colors[1]);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDocumentPalette(ImagePalette);

    // Quick dither through a 4-bit DisplayInfo of palette indices, as an opened file has it.
    QuickDither = 1;
    ImageDib = dib;
    DisplayInfo = MakePackedDib(8, 8, 8, colors, [](int, int) { return 0u; });
    // Twenty colours in DisplayInfo trigger the quick-dither table, and the build rewrites that
    // header to 4 bits.
    ImagePalette = PaletteFromDib(DisplayInfo);
    ASSERT_TRUE(QuickDitherTable);
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
    EXPECT_EQ(info->biBitCount, 4) << "a display header of its own says 4 bits";
    // With DibPalColors set, the colour table holds 16-bit palette indices rather than RGB
    // entries, so entries 0-19 become indices 0-19.
    auto* indices = reinterpret_cast<uint16_t*>(reinterpret_cast<BYTE*>(info) + 40);
    for (uint16_t i = 0; i < 20; ++i) indices[i] = i;
    GlobalUnlock(DisplayInfo);
    DibPalColors = 1;
    ImagePalette = PaletteFromDib(ImageDib);  // rebuild the table from the image's own colours
    bm = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    ASSERT_TRUE(bm);
    old = SelectObject(mem, bm);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The left half is the equal-component gray 135, so every channel gives the same
            // decision at position 4y + x: all bits set (white) or none (black).
            bool white = 135 > DitherThresholds[4 * y + x];
            EXPECT_EQ(GetPixel(mem, x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(HWND(), dc);
}

TEST_F(ImagePalette_, SwitchingQuickDitherKeepsDisplayInfoInStep) {
    std::vector<COLORREF> colors = Colors(30);
    ImageDib = MakePackedDib(6, 3, 8, colors, [](int x, int) { return uint32_t(x); });
    DisplayInfo = MakePackedDib(6, 3, 8, colors, [](int, int) { return 0u; });
    // Trims DisplayInfo to its header and 30 colour entries, dropping its pixels.
    GlobalReAlloc(DisplayInfo, 40 + 30 * 4, 0);
    ImagePalette = PaletteFromDib(DisplayInfo);
    DibPalColors = 1;
    ImageLoaded = 1;
    DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    auto bits = [] {
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
        WORD b = h->biBitCount;
        GlobalUnlock(DisplayInfo);
        return b;
    };
    QuickDither = 1;
    // With QuickDither on, applying the setting builds the table, turns the display header to 4
    // bits, remakes the display bitmap and leaves an 8-entry palette with OldPalette cleared.
    ApplyQuickDitherSetting(0);
    EXPECT_TRUE(QuickDitherTable);
    EXPECT_EQ(bits(), 4);
    EXPECT_TRUE(DisplayBitmap);
    EXPECT_EQ(Entries(ImagePalette).size(), 8u);
    EXPECT_FALSE(OldPalette);
    // Turning on LTEGray and applying the setting again drops quick dithering for the gray header,
    // back to 8 bits and the full 30-entry palette.
    LTEGray = 1;
    ApplyQuickDitherSetting(1);
    EXPECT_FALSE(QuickDitherTable);
    EXPECT_TRUE(GrayInfo);
    EXPECT_EQ(bits(), 8);
    EXPECT_EQ(Entries(ImagePalette).size(), 30u);
}

TEST_F(ImagePalette_, APastedImageIsNeverQuickDithered) {
    // After a paste ImageDib and DisplayInfo are one block describing ImageDib's own 8-bit pixels.
    QuickDither = 1;
    ImageDib = MakePackedDib(6, 3, 8, Colors(40), [](int x, int) { return uint32_t(x); });
    // The same handle for both, as a paste leaves it, so changing the display header would change
    // the image's own header.
    DisplayInfo = ImageDib;
    ImageLoaded = 1;
    ImagePalette = PaletteFromDib(ImageDib);
    // Even with QuickDither on and 40 colours, the shared block gets no table and keeps all 40
    // colours.
    EXPECT_FALSE(QuickDitherTable);
    EXPECT_EQ(Entries(ImagePalette).size(), 40u);
    DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, ImageDib);
    ASSERT_TRUE(DisplayBitmap);
    // Both argument values are tried; neither turns on quick dithering for the shared block.
    for (int16_t force : {0, 1}) {
        ApplyQuickDitherSetting(force);
        EXPECT_FALSE(QuickDitherTable);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(ImageDib));
        EXPECT_EQ(h->biBitCount, 8) << "the shared header still describes the pixels";
        GlobalUnlock(ImageDib);
    }
    HDC dc = GetDC(HWND());
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, DisplayBitmap);
    // Pixel x has index x, so pixel 5 shows table colour 5.
    EXPECT_EQ(GetPixel(mem, 5, 0), Colors(40)[5]);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(HWND(), dc);
}

TEST_F(ImagePalette_, PaletteCopies) {
    HPALETTE p = CreatePalette(nullptr);
    // CreatePalette rejects a null record, and CopyPaletteHandle gives null for a null palette.
    EXPECT_FALSE(p);
    EXPECT_FALSE(CopyPaletteHandle(HPALETTE()));
    HGLOBAL dib = MakePackedDib(1, 1, 8, Colors(9), [](int, int) { return 0u; });
    p = PaletteFromDib(dib);
    HPALETTE copy = CopyPaletteHandle(p);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, p);
    std::vector<PALETTEENTRY> a = Entries(p), b = Entries(copy);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(Ref(a[i]), Ref(b[i]));
    HDC dc = GetDC(HWND());
    // For counts of 16 and 2 the call returns the stock default palette handle rather than a new
    // palette.
    EXPECT_EQ(SystemPaletteCopy(dc, 16), HPALETTE(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_EQ(SystemPaletteCopy(dc, 2), HPALETTE(GetStockObject(DEFAULT_PALETTE)));
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    // With 256 colours a new palette is made from the live system entries, which the realized
    // palette p has just set.
    HPALETTE sys = SystemPaletteCopy(dc, 256);
    std::vector<PALETTEENTRY> s = Entries(sys), live(256);
    GetSystemPaletteEntries(dc, 0, 256, live.data());
    ASSERT_EQ(s.size(), 256u);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(Ref(s[i]), Ref(live[i])) << i;
    // Restores the stock palette so that p is no longer selected when the DC is released and the
    // palettes are deleted.
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(HWND(), dc);
    // All three are separate objects, none stock, so each deletes successfully.
    for (HPALETTE h : {p, copy, sys}) EXPECT_TRUE(DeleteObject(h));
    GlobalFree(dib);
}

}  // namespace
