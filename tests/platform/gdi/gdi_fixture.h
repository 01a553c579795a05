// Shared set-up for the GDI tests: a fresh display of the wanted depth, and small DIBs built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dib_builder.h"
#include "gdi_internal.h"
#include "gdi_control.h"
#include "platform_control.h"
#include "windows.h"

namespace gditest {

// A DIB in one buffer: 40-byte header, colour table, rows (bottom-up) or an RLE stream.
struct Dib {
    // bytes holds the 40-byte header, then tableBytes of colour table, then the pixels. info() and
    // header() point into this buffer, so resizing it invalidates them.
    std::vector<uint8_t> bytes;
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    size_t tableBytes = 0;
    uint8_t* bits() { return bytes.data() + 40 + tableBytes; }
    // Rows are padded to 32 bits. For example, width 5 at 4 bits is 20 bits, which rounds up to 32
    // bits, a stride of 4 bytes.
    DWORD stride() const { return ((DWORD(width) * DWORD(bitCount) + 31) & ~31u) >> 3; }
    int width = 0, height = 0, bitCount = 0;

    // Pixel value at (x, y) with y counted from the top, for BI_RGB DIBs of 1, 4 or 8 bits.
    void set(int x, int y, uint8_t v) {
        // DIB rows are stored bottom-up, so top-down row y lives at stored row height - 1 - y. At
        // 4 bits an even x uses the high nibble and an odd x the low one, and at 1 bit bit 7 is
        // the leftmost pixel. v is not masked, so it must fit the depth.
        uint8_t* row = bits() + size_t(height - 1 - y) * stride();
        if (bitCount == 8) row[x] = v;
        else if (bitCount == 4) row[x / 2] = uint8_t(x & 1 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4));
        else if (v) row[x / 8] |= uint8_t(0x80 >> (x & 7));
        else row[x / 8] &= uint8_t(~(0x80 >> (x & 7)));
    }
    void setRgb(int x, int y, COLORREF c) {
        // 24-bit pixels are stored in the order blue, green, red.
        uint8_t* p = bits() + size_t(height - 1 - y) * stride() + size_t(x) * 3;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

// The buffer is zero-filled, so every pixel starts at index 0. For BI_RGB the pixel area is stride
// times height; any other compression takes rleBytes from the caller. The table is written as
// RGBQUADs in blue, green, red order.
inline Dib MakeDib(int width, int height, int bits, const std::vector<COLORREF>& colors, DWORD compression = BI_RGB,
                   size_t rleBytes = 0) {
    Dib d;
    d.width = width;
    d.height = height;
    d.bitCount = bits;
    d.tableBytes = colors.size() * 4;
    size_t pixels = compression == BI_RGB ? size_t(d.stride()) * size_t(height) : rleBytes;
    d.bytes.assign(40 + d.tableBytes + pixels, 0);
    BITMAPINFOHEADER* h = d.header();
    *h = testsupport::DibHeader(width, height, bits, compression, DWORD(colors.size()));
    h->biSizeImage = DWORD(pixels);
    for (size_t i = 0; i < colors.size(); ++i) {
        RGBQUAD q{GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
        std::memcpy(d.bytes.data() + 40 + 4 * i, &q, 4);
    }
    return d;
}

inline HPALETTE MakePalette(const std::vector<COLORREF>& colors) {
    // Version 0x300 and flag 0 are set for each entry before CreatePalette.
    std::vector<uint8_t> rec(8 + 4 * colors.size());
    auto* lp = reinterpret_cast<LOGPALETTE*>(rec.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
        lp->palPalEntry[i] = PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
    return CreatePalette(lp);
}

// Screen colours as COLORREF, through the system palette.
inline COLORREF ScreenColor(int x, int y) {
    // Each screen pixel is one byte, read at y × stride + x. The byte is taken modulo the size of
    // the colour table, so it always indexes within GdiSystemColors.
    GdiScreenInfo s = GdiScreen();
    std::vector<RGBQUAD> colors = GdiSystemColors();
    const RGBQUAD& q = colors[s.pixels[size_t(y) * size_t(s.stride) + size_t(x)] % colors.size()];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Reads a device bitmap back as 24-bit RGB rows, top-down.
inline std::vector<COLORREF> BitmapColors(HDC dc, HBITMAP bitmap, int width, int height) {
    // GetDIBits returns the number of scan lines copied, which must equal height. The 24-bit rows
    // are then unpacked top-down, so colour (x, y) lands at y × width + x.
    Dib d = MakeDib(width, height, 24, {});
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), d.bits(), d.info(), DIB_RGB_COLORS), height);
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = d.bits() + size_t(height - 1 - y) * d.stride() + size_t(x) * 3;
            out.push_back(RGB(p[2], p[1], p[0]));
        }
    return out;
}

class DisplayTest : public ::testing::Test {
protected:
    // The configuration must be set before GdiResetDisplay, which builds the display at that depth
    // and size.
    void UseDisplay(int bits) {
        PlatformInit();
        PlatformConfig().displayBits = bits;
        PlatformConfig().displayWidth = 1024;
        PlatformConfig().displayHeight = 768;
        GdiResetDisplay();
    }
    void SetUp() override { UseDisplay(8); }
    // TearDown puts the depth back to 8, so a 4-bit test does not leave its display for the next
    // test.
    void TearDown() override {
        PlatformConfig().displayBits = 8;
        GdiResetDisplay();
    }
};

}  // namespace gditest
