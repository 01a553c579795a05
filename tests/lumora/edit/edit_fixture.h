// A main window as start-up makes it, with a picture opened into the document the way opening a file
// leaves it, for the Edit and Palette menu tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../dib_testing.h"
#include "dialogs/settings.h"
#include "gdi_control.h"
#include "host/host.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "output/bitmap_conversions.h"
#include "platform_control.h"
#include "resources/resources.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/shell.h"

namespace edittest {

constexpr HINSTANCE kInstance{uint16_t(1)};

inline std::vector<RGBQUAD> Grays(std::initializer_list<int> levels) {
    std::vector<RGBQUAD> out;
    for (int v : levels) out.push_back(RGBQUAD{BYTE(v), BYTE(v), BYTE(v), 0});
    return out;
}

// `n` colours that differ clearly from each other and from the static colours.
inline std::vector<RGBQUAD> Distinct(int n) {
    std::vector<RGBQUAD> out;
    for (int i = 0; i < n; ++i) out.push_back(RGBQUAD{BYTE(20 + 13 * i), BYTE(200 - 11 * i), BYTE(60 + 7 * i), 0});
    return out;
}

// An RLE stream of the pixels, one encoded run per pixel: what a bitmap file of that kind holds.
inline HGLOBAL MakeRleDib(int width, int height, int bits, const std::vector<RGBQUAD>& colors,
                          const dibtest::PixelFn& pixel) {
    std::vector<BYTE> stream;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            BYTE v = BYTE(pixel(x, y));
            stream.push_back(1);
            stream.push_back(bits == 8 ? v : BYTE(v << 4));
        }
        stream.push_back(0);
        stream.push_back(y == 0 ? 1 : 0);
    }
    DWORD tableBytes = DWORD(colors.size()) * 4;
    HGLOBAL h = GlobalAlloc(GHND, 40 + tableBytes + DWORD(stream.size()));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    BITMAPINFOHEADER hdr{};
    hdr.biSize = 40;
    hdr.biWidth = width;
    hdr.biHeight = height;
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(bits);
    hdr.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
    hdr.biSizeImage = DWORD(stream.size());
    hdr.biClrUsed = DWORD(colors.size());
    std::memcpy(p, &hdr, 40);
    std::memcpy(p + 40, colors.data(), tableBytes);
    std::memcpy(p + 40 + tableBytes, stream.data(), stream.size());
    GlobalUnlock(h);
    return h;
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        PlatformSetHost(nullptr);
        PlatformConfig().displayBits = 8;
        GdiResetDisplay();
        PlatformMessageBoxLog().clear();
        PlatformSetMessageBoxAnswerer([this](const MessageBoxRecord& box) {
            boxes_.push_back(box.text);
            return answer_;
        });
        RegisterLumoraResources();
        AppInstance = kInstance;
        WNDCLASS wc;
        if (!GetClassInfo(kInstance, "Lumora", &wc)) {
            ASSERT_TRUE(RegisterLumoraClasses(kInstance));
        }
        CurrentFileName[0] = 0;
        StopRequested = 0;
        QuitRequested = 0;
        ScreenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
        ScreenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));
        BusyMenu = LoadMenu(kInstance, "bgMenu");
        window_ = CreateWindow("Lumora", "Lumora", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, ScreenWidth / 2,
                               ScreenHeight / 2, HWND(), HMENU(), kInstance, nullptr);
        ASSERT_TRUE(window_);
        MainWindow = window_;
        // The window loaded the settings as it was made; the tests choose their own.
        UseDisplayBitmaps = 1;
        DIBOnly = 0;
        DecodeToScreen = 0;
        ResizeToScale = 1;
        QuickDither = 0;
        LTEGray = 0;
        WinVGADither = 0;
        WinVGAPalette = 0;
        AltDitherPalette = 0;
        ShadowDither = 0;
        CompensatedDither = 0;
        ScreenGamma = 2.2f;
        AdjustChannels = 7;
        ShowWindow(window_, SW_SHOWNORMAL);
        Pump();
    }

    void TearDown() override {
        PlatformSetMemoryBudget(0);
        if (IsWindow(window_)) DestroyWindow(window_);
        Pump();
        MainWindow = 0;
        DiscardDocument();
        DeferredDither = DeferredDitherRecord{};
        Busy = 0;
        SavedMenu = 0;
        StopRequested = 0;
        QuitRequested = 0;
        PlatformSetMessageBoxAnswerer(nullptr);
        // Kept for the program's life; a test's life is shorter.
        if (GammaCompensationTable) LocalFree(GammaCompensationTable);
        GammaCompensationTable = 0;
        GammaCompensationValid = 0;
        EXPECT_EQ(DocumentInvariantViolations(), "");
    }

    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // The picture becomes the document as opening its file leaves it: a display header of its own whose
    // colour table holds palette indices, the palette, and the display bitmap.
    void Open(HGLOBAL dib, const char* name = "C:\\PICS\\TEST.BMP") {
        DiscardDocument();
        ImageDib = dib;
        BITMAPINFOHEADER h{};
        GetDibHeader(dib, &h);
        ImageDibCompressed = h.biCompression != BI_RGB;
        UINT tableBytes = ColorTableBytes(&h);
        DisplayInfo = GlobalAlloc(GHND, 40 + tableBytes);
        auto* d = static_cast<BYTE*>(GlobalLock(DisplayInfo));
        const auto* s = static_cast<const BYTE*>(GlobalLock(dib));
        std::memcpy(d, &h, 40);
        std::memcpy(d + 40, s + 40, tableBytes);
        GlobalUnlock(dib);
        GlobalUnlock(DisplayInfo);
        ImagePalette = PaletteFromDib(DisplayInfo);
        if (h.biBitCount != 24) {
            DibPalColors = 1;
            auto* index = reinterpret_cast<WORD*>(static_cast<BYTE*>(GlobalLock(DisplayInfo)) + 40);
            for (WORD i = 0; i < WORD(h.biClrUsed); ++i) index[i] = i;
            GlobalUnlock(DisplayInfo);
        }
        ImageLoaded = 1;
        DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
        std::strcpy(CurrentFileName, name);
        FitWindowToImage(window_);
        Pump();
    }

    // The picture as a paste leaves it: one block for ImageDib and DisplayInfo, no display bitmap.
    void Paste(HGLOBAL dib) {
        DiscardDocument();
        ImageDib = dib;
        DisplayInfo = dib;
        ImagePalette = PaletteFromDib(dib);
        ImageLoaded = 1;
        std::strcpy(CurrentFileName, "<Clipboard>");
        FitWindowToImage(window_);
        Pump();
    }

    void Command(UINT id) {
        SendMessage(window_, WM_COMMAND, id, 0);
        Pump();
    }

    bool Grayed(UINT id) {
        SendMessage(window_, WM_INITMENU, WPARAM(GetMenu(window_).value), 0);
        return (GetMenuState(GetMenu(window_), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    std::string Caption() {
        char text[80] = "";
        GetWindowText(window_, text, sizeof text);
        return text;
    }

    static BITMAPINFOHEADER Header(HGLOBAL block) {
        BITMAPINFOHEADER h{};
        GetDibHeader(block, &h);
        return h;
    }

    static std::vector<RGBQUAD> Colors(HGLOBAL block) {
        auto* p = static_cast<const BYTE*>(GlobalLock(block));
        std::vector<RGBQUAD> out(ColorCount(p));
        std::memcpy(out.data(), p + 40, out.size() * 4);
        GlobalUnlock(block);
        return out;
    }

    static std::vector<RGBQUAD> PaletteColors(HPALETTE palette) {
        WORD n = 0;
        GetObject(palette, 2, &n);
        std::vector<PALETTEENTRY> e(n);
        GetPaletteEntries(palette, 0, n, e.data());
        std::vector<RGBQUAD> out;
        for (const PALETTEENTRY& p : e) out.push_back(RGBQUAD{p.peBlue, p.peGreen, p.peRed, 0});
        return out;
    }

    // ImageDib's picture, rows top-down, RGB.
    static std::vector<uint8_t> Picture() {
        RgbPicture p;
        std::string why;
        EXPECT_TRUE(DibToRgb(ImageDib, p, why)) << why;
        return p.rgb;
    }

    // What the display bitmap shows, read back through the display in 24 bits.
    static std::vector<uint8_t> Shown() {
        HGLOBAL shot = CaptureDibFromBitmap(DisplayBitmap, BI_RGB, 24, ImagePalette);
        EXPECT_TRUE(shot);
        RgbPicture p;
        std::string why;
        if (shot) {
            EXPECT_TRUE(DibToRgb(shot, p, why)) << why;
            GlobalFree(shot);
        }
        return p.rgb;
    }

    HWND window_;
    int answer_ = IDNO;
    std::vector<std::string> boxes_;
};

}  // namespace edittest

// Colours compare by blue, green and red; the reserved byte carries nothing.
inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}
