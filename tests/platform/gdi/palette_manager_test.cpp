// The palette manager: foreground and background realization, exact reuse, static colours, UpdateColors,
// and the 16-colour device without a palette.
#include <array>

#include "gdi_fixture.h"
#include "gdi_internal.h"

using namespace gditest;

namespace {

std::vector<PALETTEENTRY> SystemEntries(HDC dc) {
    // Exactly 256 entries are expected, so this is only meaningful on the 8-bit display.
    std::vector<PALETTEENTRY> e(256);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, e.data()), 256u);
    return e;
}

COLORREF Ref(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// Distinct colours that are not among the static ones.
std::vector<COLORREF> Fresh(int n, int seed = 0) {
    // Red runs 3, 4, 5 and so on, so the colours within one call all differ. Green 100 + seed
    // separates calls made with different seeds. For example, Fresh(2, 1) gives RGB(3, 101, 7) and
    // RGB(4, 101, 14).
    std::vector<COLORREF> c;
    for (int i = 0; i < n; ++i) c.push_back(RGB(BYTE(3 + i), BYTE(100 + seed), BYTE(7 + (i * 7) % 200)));
    return c;
}

class PaletteManager : public DisplayTest {};

TEST_F(PaletteManager, StaticColoursSitAtBothEndsAndInvertByIndex) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The system palette always holds black at 0 and white at 255.
    auto sys = SystemEntries(dc);
    EXPECT_EQ(Ref(sys[0]), RGB(0, 0, 0));
    EXPECT_EQ(Ref(sys[255]), RGB(255, 255, 255));
    // The VGA colours are all there, and XOR 255 turns each into its complement (dark ones into the light
    // complement of their pure colour).
    const std::array<std::pair<int, COLORREF>, 8> pairs = {{{0, RGB(255, 255, 255)}, {1, RGB(0, 255, 255)},
                                                            {2, RGB(255, 0, 255)}, {3, RGB(0, 0, 255)},
                                                            {4, RGB(255, 255, 0)}, {5, RGB(0, 255, 0)},
                                                            {6, RGB(255, 0, 0)}, {7, RGB(128, 128, 128)}}};
    // Entry 255 - low holds the complement of entry low, so inverting an index by XOR with 255
    // yields the complementary colour.
    for (auto [low, high] : pairs) EXPECT_EQ(Ref(sys[size_t(255 - low)]), high) << low;
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_DIBTODEV);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 8);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    DeleteDC(dc);
}

TEST_F(PaletteManager, ForegroundTakesFreeEntriesAndReusesExactColours) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // There are seven entries, of which only five are new: the static red and the copy of entry 0
    // reuse entries already there. So realization takes exactly five, placed in order at entries
    // 10–14.
    std::vector<COLORREF> colors = Fresh(5);
    colors.insert(colors.begin() + 2, RGB(255, 0, 0));  // a static colour: reused, not copied
    colors.push_back(colors[0]);                        // a duplicate: reused
    HPALETTE p = MakePalette(colors);
    SelectPalette(dc, p, FALSE);
    EXPECT_EQ(RealizePalette(dc), 5u);
    auto sys = SystemEntries(dc);
    std::vector<COLORREF> fresh = Fresh(5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Ref(sys[size_t(10 + i)]), fresh[size_t(i)]);
    EXPECT_EQ(Ref(sys[15]), RGB(0, 0, 0)) << "nothing taken beyond what was new";
    // Realizing again changes nothing.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // Drawing with palette indices lands on the realized entries.
    for (int i = 0; i < int(colors.size()); ++i) {
        // Each of the seven palette indices, including the reused ones, must draw its own colour.
        SetPixel(dc, i, 0, PALETTEINDEX(WORD(i)));
        EXPECT_EQ(ScreenColor(i, 0), colors[size_t(i)]) << i;
    }
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(p));
}

TEST_F(PaletteManager, BackgroundMapsToNearestWhenNothingIsFree) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // 236 colours fill every free entry, which is 256 minus the 20 reserved.
    HPALETTE full = MakePalette(Fresh(236, 1));
    SelectPalette(dc, full, FALSE);
    EXPECT_EQ(RealizePalette(dc), 236u);
    HDC other = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const std::vector<COLORREF> wanted = {RGB(250, 2, 3), RGB(1, 2, 120), RGB(5, 101, 30), RGB(200, 200, 200)};
    HPALETTE bg = MakePalette(wanted);
    // A background palette may not evict anything, so it takes no entries. Each of its indices
    // then maps to the nearest system colour.
    SelectPalette(other, bg, TRUE);
    EXPECT_EQ(RealizePalette(other), 0u);
    auto sys = SystemEntries(dc);
    for (size_t i = 0; i < wanted.size(); ++i) {
        // The nearest colour the system palette holds, found here by brute force.
        uint32_t best = UINT32_MAX;
        // Distance is the squared RGB difference. Because the comparison is strictly less than, a
        // tie keeps the first entry found.
        COLORREF nearest = 0;
        for (const PALETTEENTRY& e : sys) {
            int dr = e.peRed - GetRValue(wanted[i]), dg = e.peGreen - GetGValue(wanted[i]),
                db = e.peBlue - GetBValue(wanted[i]);
            uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
            if (d < best) {
                best = d;
                nearest = Ref(e);
            }
        }
        SetPixel(other, int(i), 5, PALETTEINDEX(WORD(i)));
        EXPECT_EQ(ScreenColor(int(i), 5), nearest) << i;
    }
    DeleteDC(other);
    DeleteDC(dc);
    DeleteObject(bg);
    DeleteObject(full);
}

TEST_F(PaletteManager, BackgroundTakesWhatTheForegroundLeftFree) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE fg = MakePalette(Fresh(10, 2));
    SelectPalette(dc, fg, FALSE);
    RealizePalette(dc);
    // The foreground palette took 10 entries, so the background palette finds 3 free entries and
    // takes them.
    HDC other = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE bg = MakePalette(Fresh(3, 3));
    SelectPalette(other, bg, TRUE);
    EXPECT_EQ(RealizePalette(other), 3u);
    // A new foreground realization takes the whole palette back for itself.
    HPALETTE fg2 = MakePalette(Fresh(236, 4));
    // All 236 entries return to the foreground, including the 3 the background palette held.
    SelectPalette(dc, fg2, FALSE);
    EXPECT_EQ(RealizePalette(dc), 236u);
    DeleteDC(other);
    DeleteDC(dc);
    for (HPALETTE p : {fg, bg, fg2}) DeleteObject(p);
}

TEST_F(PaletteManager, NoStaticLeavesBlackAndWhiteAnd254FreeEntries) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // SetSystemPaletteUse returns the previous setting.
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_STATIC);
    EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_NOSTATIC);
    // With NOSTATIC, only black at 0 and white at 255 stay reserved. So 254 fresh colours fill
    // entries 1–254 in order.
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 2);
    HPALETTE p = MakePalette(Fresh(254, 5));
    SelectPalette(dc, p, FALSE);
    EXPECT_EQ(RealizePalette(dc), 254u);
    auto sys = SystemEntries(dc);
    EXPECT_EQ(Ref(sys[0]), RGB(0, 0, 0));
    EXPECT_EQ(Ref(sys[255]), RGB(255, 255, 255));
    std::vector<COLORREF> fresh = Fresh(254, 5);
    for (int i = 1; i < 255; ++i) EXPECT_EQ(Ref(sys[size_t(i)]), fresh[size_t(i - 1)]);
    // Back to static use: the static colours return at their places.
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_STATIC), SYSPAL_NOSTATIC);
    // Static colours overwrite the palette's entries at their places, for example dark red at 1
    // and cyan at 254.
    sys = SystemEntries(dc);
    EXPECT_EQ(Ref(sys[1]), RGB(128, 0, 0));
    EXPECT_EQ(Ref(sys[254]), RGB(0, 255, 255));
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(p);
}

TEST_F(PaletteManager, UpdateColorsRemapsTheScreenToTheNewPalette) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const std::vector<COLORREF> before = {RGB(10, 20, 30), RGB(200, 10, 10), RGB(40, 200, 40), RGB(5, 5, 250)};
    HPALETTE a = MakePalette(before);
    SelectPalette(dc, a, FALSE);
    RealizePalette(dc);
    for (int i = 0; i < 4; ++i) {
        // The squares are 10 pixels wide at x 0, 10, 20 and 30, each painted with the matching
        // index of palette a.
        RECT r{int16_t(10 * i), 0, int16_t(10 * i + 10), 10};
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(WORD(i)));
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // A new foreground palette takes the same entries with other colours; one colour survives.
    const std::vector<COLORREF> after = {RGB(200, 10, 10), RGB(12, 22, 33), RGB(90, 90, 90), RGB(250, 250, 5)};
    HPALETTE b = MakePalette(after);
    SelectPalette(dc, b, FALSE);
    // Until UpdateColors runs, the screen pixels keep their old indices and so show whatever
    // colours palette b put there.
    EXPECT_GT(RealizePalette(dc), 0u);
    EXPECT_NE(ScreenColor(5, 5), before[0]) << "the screen shows the new colours of the old indices";
    // UpdateColors maps each pixel to the nearest colour in the new system palette. (10, 20, 30)
    // becomes (12, 22, 33), red matches exactly, and the last two fall to static green and static
    // blue.
    EXPECT_EQ(UpdateColors(dc), 1);
    const std::array<COLORREF, 4> expected = {RGB(12, 22, 33), RGB(200, 10, 10), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ScreenColor(10 * i + 5, 5), expected[size_t(i)]) << i;
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(PaletteManager, HandingOverDeletesTheOldPaletteWhileSelected) {
    // New palette in the foreground, the old one in the background, UpdateColors, then the old one goes
    // while the context still holds it.
    int baseline = GdiLiveObjects();
    // baseline lets the final check confirm that both palettes are freed.
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE old = MakePalette({RGB(10, 20, 30), RGB(40, 50, 60)});
    SelectPalette(dc, old, FALSE);
    RealizePalette(dc);
    // Index 1 of old is RGB(40, 50, 60). next also contains that colour, so the pixel keeps it
    // through UpdateColors.
    SetPixel(dc, 0, 0, PALETTEINDEX(1));
    HPALETTE next = MakePalette({RGB(40, 50, 60), RGB(200, 100, 0)});
    SelectPalette(dc, next, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    RealizePalette(dc);
    UpdateColors(dc);
    EXPECT_EQ(ScreenColor(0, 0), RGB(40, 50, 60));
    EXPECT_TRUE(DeleteObject(old));
    // After the selected palette is deleted, the context uses the default palette. SetPixel
    // returns the colour it actually set, which is the default palette's index 1, RGB(128, 0, 0).
    EXPECT_EQ(SetPixel(dc, 1, 0, PALETTEINDEX(1)), RGB(128, 0, 0)) << "the context fell back to the default palette";
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(next));
    EXPECT_EQ(GdiLiveObjects(), baseline);
}

TEST_F(PaletteManager, ChangesAreReportedThroughTheHookWithTheRealizingWindow) {
    std::vector<HWND> changed, changing;
    GdiSetPaletteChangedHook([&](HWND w) { changed.push_back(w); });
    GdiSetPaletteChangingHook([&](HWND w) { changing.push_back(w); });
    // Window 77 is the handle both hooks must receive.
    HDC dc = GdiCreateWindowDC(HWND(uint16_t(77)), POINT{0, 0}, {RECT{0, 0, 100, 100}});
    HPALETTE p = MakePalette(Fresh(3, 6));
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    // Only a realization that changes the system palette calls the hooks, so each is called once.
    RealizePalette(dc);  // nothing changes the second time
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], HWND(uint16_t(77)));
    EXPECT_EQ(changing.size(), 1u);
    // A window that may not realize in the foreground maps to what is there.
    GdiSetForegroundQuery([](HWND) { return false; });
    // The forced background realization gets 236 minus the 3 entries p still holds, which is 233.
    HPALETTE q = MakePalette(Fresh(236, 7));
    SelectPalette(dc, q, FALSE);
    EXPECT_EQ(RealizePalette(dc), 233u) << "background: only the free entries";
    // The query and both hooks are cleared again, so later tests run without them.
    GdiSetForegroundQuery(nullptr);
    GdiSetPaletteChangedHook(nullptr);
    GdiSetPaletteChangingHook(nullptr);
    GdiReleaseDC(dc);
    DeleteObject(p);
    DeleteObject(q);
}

TEST_F(PaletteManager, PaletteObjectsCountEntriesAndRefuseBadInput) {
    HPALETTE p = MakePalette(Fresh(7));
    WORD count = 0;
    // GetObject on a palette with a 2-byte buffer writes its entry count as a WORD.
    EXPECT_EQ(GetObject(p, 2, &count), 2);
    EXPECT_EQ(count, 7);
    std::vector<PALETTEENTRY> e(7);
    // Starting at entry 2 of 7, only 5 entries exist, however many are asked for.
    EXPECT_EQ(GetPaletteEntries(p, 2, 10, e.data()), 5u);
    EXPECT_EQ(RGB(e[0].peRed, e[0].peGreen, e[0].peBlue), Fresh(7)[2]);
    LOGPALETTE bad{0x300, 0, {}};
    // A palette with zero entries is refused, and so is one whose version is not 0x300.
    EXPECT_FALSE(CreatePalette(&bad));
    bad.palVersion = 0x200;
    bad.palNumEntries = 1;
    EXPECT_FALSE(CreatePalette(&bad));
    EXPECT_TRUE(DeleteObject(p));
    // A deleted handle is dead, as is the stock palette to DeleteObject.
    EXPECT_EQ(GetObject(p, 2, &count), 0);
    EXPECT_FALSE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
}

class SixteenColourDevice : public DisplayTest {
protected:
    // The 4-bit display is built by UseDisplay(4). The inherited TearDown then puts back 8 bits.
    void SetUp() override { UseDisplay(4); }
};

TEST_F(SixteenColourDevice, HasNoPaletteAndReportsSixteenColours) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The 4-bit device has 4 planes of 1 bit and no palette capability. It reports 16 system
    // entries even when 22 are asked for, refuses NOSTATIC, and realizes nothing.
    EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 4);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    std::vector<PALETTEENTRY> e(22);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 22, e.data()), 16u);
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_ERROR);
    HPALETTE p = MakePalette(Fresh(40));
    SelectPalette(dc, p, FALSE);
    EXPECT_EQ(RealizePalette(dc), 0u);
    HBITMAP bm = CreateCompatibleBitmap(dc, 8, 8);
    BITMAP rec;
    // GetObject fills 14 bytes for a bitmap.
    ASSERT_EQ(GetObject(bm, sizeof rec, &rec), 14);
    EXPECT_EQ(rec.bmPlanes * rec.bmBitsPixel, 4);
    // Colours become the nearest of the 16 VGA colours.
    const std::array<std::pair<COLORREF, COLORREF>, 4> cases = {{{RGB(250, 10, 10), RGB(255, 0, 0)},
                                                                 {RGB(100, 100, 110), RGB(128, 128, 128)},
                                                                 {RGB(0, 0, 100), RGB(0, 0, 128)},
                                                                 {RGB(180, 190, 200), RGB(192, 192, 192)}}};
    // Each colour lands on its nearest VGA colour. For example, (100, 100, 110) becomes grey (128,
    // 128, 128), and (0, 0, 100) becomes dark blue (0, 0, 128).
    for (size_t i = 0; i < cases.size(); ++i) {
        SetPixel(dc, int(i), 0, cases[i].first);
        EXPECT_EQ(ScreenColor(int(i), 0), cases[i].second) << i;
    }
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(p);
}

}  // namespace
