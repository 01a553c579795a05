// Document set-up for the palette and display-bitmap tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../fixtures/dib_testing.h"
#include "dialogs/settings.h"
#include "gdi_control.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "platform_control.h"
#include "../fixtures/program_fixture.h"
#include "shell/document.h"
#include "windows.h"

namespace paltest {

// A PackedDib in a movable block; `value(x, y)` gives the pixel (y from the top): an index, or for 24 bits
// a COLORREF.
inline HGLOBAL MakePackedDib(int width, int height, int bits, const std::vector<COLORREF>& colors,
                             const std::function<uint32_t(int, int)>& value) {
    std::vector<RGBQUAD> table;
    for (COLORREF c : colors) table.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    return dibtest::MakeDib(width, height, bits, table, [&](int x, int y) {
        uint32_t v = value(x, y);
        if (bits == 24) return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
        return bits == 1 ? uint32_t(v != 0) : v;
    });
}

inline std::vector<PALETTEENTRY> Entries(HPALETTE p) {
    WORD n = 0;
    GetObject(p, 2, &n);
    std::vector<PALETTEENTRY> e(n);
    GetPaletteEntries(p, 0, n, e.data());
    return e;
}

inline COLORREF Ref(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// No window: the palette tests work on the document and the display directly.
class PaletteTest : public programtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        QuickDither = 0;
        LTEGray = 0;
        CompensatedDither = 0;
        ScreenGamma = 2.2f;
        GammaCompensationValid = 0;
        UseDisplayBitmaps = 1;
        DIBOnly = 0;
    }
};

// Colours that are not gray and all different.
inline std::vector<COLORREF> Colors(int n) {
    std::vector<COLORREF> c;
    for (int i = 0; i < n; ++i) c.push_back(RGB(BYTE(10 * i), BYTE(255 - 9 * i), BYTE((i * 53) & 255)));
    return c;
}

}  // namespace paltest
