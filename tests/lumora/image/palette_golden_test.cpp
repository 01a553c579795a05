// Golden pictures of the display: 8-, 4- and 24-bit images shown through their display bitmaps on the
// 256-colour and the 16-colour device, plainly, in LTE gray and quick-dithered. Each tile is captured from
// the screen right after its own palette was realized in the foreground. LUMORA_UPDATE_GOLDEN=1 writes the
// files under tests/lumora/image/golden that are missing or differ.
#include <cstdlib>
#include <filesystem>

#include "gdi_internal.h"
#include "golden.h"
#include "palette_fixture.h"
#include "shell/gdi_objects.h"
#include "test_support.h"

using namespace paltest;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 96, kH = 64;

struct Picture {
    int bits;
    std::vector<COLORREF> colors;
    std::function<uint32_t(int, int)> value;
};

std::vector<Picture> Pictures() {
    std::vector<COLORREF> c256;
    for (int i = 0; i < 256; ++i) c256.push_back(RGB(BYTE(i), BYTE((i * 3) & 255), BYTE(255 - i)));
    std::vector<COLORREF> c16;
    for (int i = 0; i < 16; ++i) c16.push_back(i < 8 ? RGB(BYTE(i * 36), BYTE(i * 36), BYTE(i * 36))
                                                     : RGB(BYTE(255 - (i - 8) * 20), BYTE((i - 8) * 30), BYTE(60 + (i - 8) * 24)));
    return {
        {8, c256, [](int x, int y) { return uint32_t((x * 8 / 3 + y) & 255); }},
        {4, c16, [](int x, int y) { return uint32_t((x / 6 + (y / 16) * 4) % 16); }},
        {24, {}, [](int x, int y) { return uint32_t(RGB(BYTE(x * 255 / (kW - 1)), BYTE(y * 255 / (kH - 1)), 128)); }},
    };
}

// Shows the picture as an opened file would be shown and returns the screen's pixels of it.
std::vector<uint8_t> ShowTile(const Picture& pic) {
    DiscardDocument();
    ImageDib = MakePackedDib(kW, kH, pic.bits, pic.colors, pic.value);
    // The display header: the same header and colours, turned into palette indices.
    DisplayInfo = MakePackedDib(kW, kH, pic.bits, pic.colors, [](int, int) { return 0u; });
    ImagePalette = PaletteFromDib(DisplayInfo);
    EXPECT_TRUE(ImagePalette);
    auto* info = static_cast<BYTE*>(GlobalLock(DisplayInfo));
    if (pic.bits != 24) {
        DibPalColors = 1;
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info);
        for (uint16_t i = 0; i < h->biClrUsed; ++i) std::memcpy(info + 40 + 2 * i, &i, 2);
    }
    GlobalUnlock(DisplayInfo);
    ImageLoaded = 1;
    DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    EXPECT_TRUE(DisplayBitmap);
    // Paint it as the window does: palette selected and realized, the bitmap blitted at (0, 0).
    HDC dc = GetDC(HWND());
    RECT r{0, 0, kW, kH};
    FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
    HPALETTE old = SelectPalette(dc, ImagePalette, FALSE);
    RealizePalette(dc);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP prev = SelectObject(mem, DisplayBitmap);
    BITMAP bm;
    GetObject(DisplayBitmap, 14, &bm);
    EXPECT_TRUE(BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY));
    SelectObject(mem, prev);
    DeleteDC(mem);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(HWND(), dc);
    std::vector<uint8_t> rgb;
    int w, h;
    GdiScreenRgb(rgb, w, h);
    std::vector<uint8_t> tile(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y) std::memcpy(&tile[size_t(y) * kW * 3], &rgb[size_t(y) * size_t(w) * 3], size_t(kW) * 3);
    DiscardDocument();
    return tile;
}

class Golden : public PaletteTest, public ::testing::WithParamInterface<int> {};

TEST_P(Golden, DisplayOfEachDepthAndMode) {
    const int device = GetParam();
    PlatformConfig().displayBits = device;
    GdiResetDisplay();
    testsupport::RgbImage sheet;
    sheet.width = 3 * kW;
    sheet.height = 3 * kH;
    sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 0);
    std::vector<Picture> pictures = Pictures();
    for (int mode = 0; mode < 3; ++mode) {  // plain, LTE gray, quick dither
        LTEGray = mode == 1;
        QuickDither = mode == 2;
        CompensatedDither = 1;
        for (size_t p = 0; p < pictures.size(); ++p) {
            std::vector<uint8_t> tile = ShowTile(pictures[p]);
            for (int y = 0; y < kH; ++y)
                std::memcpy(&sheet.rgb[(size_t(mode * kH + y) * size_t(sheet.width) + p * kW) * 3],
                            &tile[size_t(y) * kW * 3], size_t(kW) * 3);
        }
    }
    EXPECT_TRUE(testsupport::MatchesGolden(sheet, fs::path(LUMORA_SOURCE_DIR) / "tests/lumora/image/golden" /
                                                      ("display" + std::to_string(device) + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Devices, Golden, ::testing::Values(8, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 8 ? "Palette256" : "Vga16"; });

}  // namespace
