// Document set-up for the palette and display-bitmap tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dialogs/settings.h"
#include "gdi_control.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "platform_control.h"
#include "shell/document.h"
#include "windows.h"

namespace paltest {

// A PackedDib in a movable block; `value(x, y)` gives the pixel (y from the top): an index, or for 24 bits
// a COLORREF.
inline HGLOBAL MakePackedDib(int width, int height, int bits, const std::vector<COLORREF>& colors,
                             const std::function<uint32_t(int, int)>& value) {
    DWORD stride = RowStride(DWORD(width), DWORD(bits));
    DWORD size = 40 + DWORD(colors.size()) * 4 + stride * DWORD(height);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(p);
    hdr->biSize = 40;
    hdr->biWidth = width;
    hdr->biHeight = height;
    hdr->biPlanes = 1;
    hdr->biBitCount = WORD(bits);
    hdr->biSizeImage = stride * DWORD(height);
    hdr->biClrUsed = DWORD(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        RGBQUAD q{GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
        std::memcpy(p + 40 + 4 * i, &q, 4);
    }
    BYTE* pixels = DibPixels(p);
    for (int y = 0; y < height; ++y) {
        BYTE* row = pixels + DWORD(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t v = value(x, y);
            if (bits == 24) {
                row[3 * x] = GetBValue(v);
                row[3 * x + 1] = GetGValue(v);
                row[3 * x + 2] = GetRValue(v);
            } else if (bits == 8) {
                row[x] = BYTE(v);
            } else if (bits == 4) {
                row[x / 2] |= BYTE(x & 1 ? v : v << 4);
            } else if (v) {
                row[x / 8] |= BYTE(0x80 >> (x & 7));
            }
        }
    }
    GlobalUnlock(h);
    return h;
}

inline std::vector<PALETTEENTRY> Entries(HPALETTE p) {
    WORD n = 0;
    GetObject(p, 2, &n);
    std::vector<PALETTEENTRY> e(n);
    GetPaletteEntries(p, 0, n, e.data());
    return e;
}

inline COLORREF Ref(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        PlatformConfig().displayBits = 8;
        GdiResetDisplay();
        DiscardDocument();
        QuickDither = 0;
        LTEGray = 0;
        CompensatedDither = 0;
        ScreenGamma = 2.2f;
        GammaCompensationValid = 0;
        UseDisplayBitmaps = 1;
        DIBOnly = 0;
    }
    void TearDown() override {
        DiscardDocument();
        // The gamma table lives as long as the program; each test starts without one.
        if (GammaCompensationTable) LocalFree(GammaCompensationTable);
        GammaCompensationTable = 0;
        PlatformConfig().displayBits = 8;
        GdiResetDisplay();
    }
};

// Colours that are not gray and all different.
inline std::vector<COLORREF> Colors(int n) {
    std::vector<COLORREF> c;
    for (int i = 0; i < n; ++i) c.push_back(RGB(BYTE(10 * i), BYTE(255 - 9 * i), BYTE((i * 53) & 255)));
    return c;
}

}  // namespace paltest
