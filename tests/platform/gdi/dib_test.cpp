// Device bitmaps and the DIB conversions: CreateDIBitmap, SetDIBits, GetDIBits at every depth, the size
// query, DIB_PAL_COLORS, SetDIBitsToDevice as progressive drawing uses it, StretchDIBits.
#include <array>

#include "gdi_fixture.h"

using namespace gditest;

namespace {

class Dibs : public DisplayTest {};

// Eight distinct colours, black and white first, used for both palettes and colour tables.
const std::vector<COLORREF> kEight = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(200, 30, 40), RGB(20, 180, 60),
                                      RGB(10, 20, 200), RGB(250, 240, 10),  RGB(90, 90, 90),  RGB(160, 100, 220)};

// Fills index (x + 3y) mod 8, so neighbouring pixels and rows differ: (2, 1) gets 5.
Dib Pattern8(int w, int h) {
    Dib d = MakeDib(w, h, 8, kEight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.set(x, y, uint8_t((x + 3 * y) % 8));
    return d;
}

// With these eight colours realized into the display palette, a bitmap made from the DIB reads
// back with exact colours.
TEST_F(Dibs, ColoursTheDisplayHoldsComeBackExactly) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE p = MakePalette(kEight);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    Dib d = Pattern8(13, 5);
    HBITMAP bm = CreateDIBitmap(dc, d.header(), CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
    ASSERT_TRUE(bm);
    std::vector<COLORREF> rgb = BitmapColors(dc, bm, 13, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(rgb[size_t(y * 13 + x)], kEight[size_t((x + 3 * y) % 8)]);
    // At 8 bits the table starts with the realized palette in its order, so the indices survive too.
    Dib back = MakeDib(13, 5, 8, std::vector<COLORREF>(256));
    // With biClrUsed set to 0, an 8-bit header asks for the full 256-entry table.
    back.header()->biClrUsed = 0;
    ASSERT_EQ(GetDIBits(dc, bm, 0, 5, back.bits(), back.info(), DIB_RGB_COLORS), 5);
    EXPECT_EQ(std::memcmp(back.bits(), d.bits(), d.stride() * 5), 0);
    for (size_t i = 0; i < kEight.size(); ++i) {
        const RGBQUAD& q = back.info()->bmiColors[i];
        EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), kEight[i]);
    }
    // The stock palette is selected back so the custom one is no longer in a DC when it is deleted
    // below.
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(p);
}

// Reading one bitmap back at lower depths maps each colour into that depth's fixed table. At 4
// bits each colour becomes the nearest VGA colour, and at 1 bit black or white, with only the 240
// gray going white. At 24 bits the colours come back exact.
TEST_F(Dibs, LowerDepthsGiveVgaColoursAndBlackAndWhite) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const std::vector<COLORREF> colors = {RGB(250, 5, 5), RGB(100, 100, 110), RGB(240, 240, 240), RGB(0, 0, 90),
                                          RGB(130, 120, 0)};
    HPALETTE p = MakePalette(colors);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    Dib d = MakeDib(5, 1, 8, colors);
    for (int x = 0; x < 5; ++x) d.set(x, 0, uint8_t(x));
    HBITMAP bm = CreateDIBitmap(dc, d.header(), CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
    struct Case {
        int bits;
        std::array<COLORREF, 5> expected;
    };
    const Case cases[] = {
        {4, {RGB(255, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), RGB(0, 0, 128), RGB(128, 128, 0)}},
        {1, {RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)}},
        {24, {RGB(250, 5, 5), RGB(100, 100, 110), RGB(240, 240, 240), RGB(0, 0, 90), RGB(130, 120, 0)}},
    };
    for (const Case& c : cases) {
        Dib out = MakeDib(5, 1, c.bits, std::vector<COLORREF>(c.bits == 24 ? 0 : 1u << c.bits));
        ASSERT_EQ(GetDIBits(dc, bm, 0, 1, out.bits(), out.info(), DIB_RGB_COLORS), 1) << c.bits;
        for (int x = 0; x < 5; ++x) {
            COLORREF got;
            const uint8_t* row = out.bits();
            if (c.bits == 24) {
                got = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            } else {
                // At 4 bits the high nibble holds the left pixel, so pixel 1 is the low nibble of
                // byte 0. At 1 bit, pixel 0 is bit 7 of the first byte.
                int v = c.bits == 4 ? (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4) : (row[0] >> (7 - x)) & 1;
                const RGBQUAD& q = out.info()->bmiColors[v];
                got = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
            EXPECT_EQ(got, c.expected[size_t(x)]) << c.bits << " bits, pixel " << x;
        }
    }
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(p);
}

// A bitmap filled white is queried with no bits buffer, so GetDIBits only fills in biSizeImage and
// the colour table.
TEST_F(Dibs, SizeQueryCompletesTheHeaderAndColourTable) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 100, 10);
    RECT r{0, 0, 100, 10};
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bm);
    FillRect(mem, &r, GetStockObject(WHITE_BRUSH));
    SelectObject(mem, old);
    DeleteDC(mem);
    struct Case {
        int bits;
        DWORD compression;
        DWORD size;
    };
    // Plain rows: stride × height. RLE: the length of the stream (each row one run of 100, an end of line or
    // of bitmap).
    const Case cases[] = {{24, BI_RGB, 300 * 10}, {8, BI_RGB, 100 * 10}, {4, BI_RGB, 52 * 10},
                          {1, BI_RGB, 16 * 10},   {8, BI_RLE8, 40},      {4, BI_RLE4, 40}};
    // Plain strides round up to four bytes: 100 pixels at 4 bits need 50 bytes, stored in 52, and
    // at 1 bit 13 bytes, stored in 16. For RLE each row is one 2-byte run plus a 2-byte end code,
    // so 10 rows make 40 bytes.
    for (const Case& c : cases) {
        Dib d = MakeDib(100, 10, c.bits, std::vector<COLORREF>(c.bits == 24 ? 0 : 1u << c.bits), c.compression);
        // Both fields are cleared so that the values checked can only have come from the query.
        d.header()->biSizeImage = 0;
        d.header()->biClrUsed = 0;
        ASSERT_NE(GetDIBits(dc, bm, 0, 10, nullptr, d.info(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(d.header()->biSizeImage, c.size) << c.bits << "/" << c.compression;
        if (c.bits <= 8) {
            // The last entry of each table is white.
            const RGBQUAD& last = d.info()->bmiColors[(1u << c.bits) - 1];
            EXPECT_EQ(RGB(last.rgbRed, last.rgbGreen, last.rgbBlue), RGB(255, 255, 255)) << c.bits;
        }
    }
    DeleteDC(dc);
    DeleteObject(bm);
}

// The first call, with no buffer, reports the stream length. A stated capacity one byte short
// makes the capture fail without writing, and a larger one succeeds and sets biSizeImage back to
// the length used.
TEST_F(Dibs, RleCaptureRespectsTheCapacityGiven) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    Dib src = Pattern8(40, 6);
    HBITMAP bm = CreateDIBitmap(dc, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    Dib q = MakeDib(40, 6, 8, std::vector<COLORREF>(256), BI_RLE8);
    ASSERT_EQ(GetDIBits(dc, bm, 0, 6, nullptr, q.info(), DIB_RGB_COLORS), 6);
    DWORD need = q.header()->biSizeImage;
    ASSERT_GT(need, 0u);
    std::vector<uint8_t> stream(need + 16, 0xEE);
    q.header()->biSizeImage = need - 1;
    EXPECT_EQ(GetDIBits(dc, bm, 0, 6, stream.data(), q.info(), DIB_RGB_COLORS), 0) << "one byte short";
    EXPECT_EQ(stream[0], 0xEE) << "nothing written on failure";
    q.header()->biSizeImage = need + 16;
    EXPECT_EQ(GetDIBits(dc, bm, 0, 6, stream.data(), q.info(), DIB_RGB_COLORS), 6);
    EXPECT_EQ(q.header()->biSizeImage, need);
    EXPECT_EQ(stream[need], 0xEE) << "nothing past the stream";
    DeleteDC(dc);
    DeleteObject(bm);
}

// With DIB_PAL_COLORS, the table after the 40-byte header holds 16-bit indices into the selected
// palette instead of RGB entries. Pixel i uses entry i, which points to palette colour 7 − i.
TEST_F(Dibs, PaletteIndexColourTablesDrawThroughTheSelectedPalette) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE p = MakePalette(kEight);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    // Colour table entries are 16-bit palette indices, here reversed.
    Dib d = MakeDib(8, 1, 8, std::vector<COLORREF>(8));
    for (int i = 0; i < 8; ++i) {
        uint16_t index = uint16_t(7 - i);
        std::memcpy(d.bytes.data() + 40 + 2 * i, &index, 2);
        d.set(i, 0, uint8_t(i));
    }
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 8, 1, 0, 0, 0, 1, d.bits(), d.info(), DIB_PAL_COLORS), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ScreenColor(i, 0), kEight[size_t(7 - i)]) << i;
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(p);
}

// Scans count from the bottom, so in the full 6 x 8 rectangle picture row y is scan h − y − 1: row
// 0 is scan 7, the top line. The window origin at (−100, −50) moves both ways of drawing to screen
// (100, 50).
TEST_F(Dibs, ProgressiveDrawingPlacesEachScanOnItsLine) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE p = MakePalette(kEight);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    const int w = 6, h = 8;
    Dib header = MakeDib(w, h, 8, kEight);
    Dib row = MakeDib(w, 1, 8, kEight);
    SetWindowOrg(dc, -100, -50);  // the picture sits at screen (100, 50)
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row.set(x, 0, uint8_t(y % 8));
        // Alternately: one scan of the full-height rectangle, and a one-row image at its own line.
        int drawn = y % 2 == 0
                        ? SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, UINT(h - y - 1), 1, row.bits(), header.info(), DIB_RGB_COLORS)
                        : SetDIBitsToDevice(dc, 0, y, w, 1, 0, 0, 0, 1, row.bits(), header.info(), DIB_RGB_COLORS);
        EXPECT_EQ(drawn, 1);
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(ScreenColor(100, 50 + y), kEight[size_t(y % 8)]) << y;
        EXPECT_EQ(ScreenColor(100 + w - 1, 50 + y), kEight[size_t(y % 8)]) << y;
    }
    EXPECT_EQ(ScreenColor(100 + w, 50), RGB(0, 0, 0)) << "nothing beyond the rectangle";
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(p);
}

// The first call, starting at scan 0 for 4 lines, fills the bottom four rows. The second starts at
// scan 4 with the bits moved on by four strides and asks for 10, but only 5 rows remain, so it
// returns 5. The result must match a bitmap made in one call.
TEST_F(Dibs, SetDIBitsFillsBandsOfABitmapFromTheBottom) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    Dib d = Pattern8(7, 9);
    HBITMAP bm = CreateCompatibleBitmap(dc, 7, 9);
    // The lower four rows, then the upper five, as separate scans.
    EXPECT_EQ(SetDIBits(dc, bm, 0, 4, d.bits(), d.info(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(SetDIBits(dc, bm, 4, 10, d.bits() + 4 * d.stride(), d.info(), DIB_RGB_COLORS), 5);
    std::vector<COLORREF> rgb = BitmapColors(dc, bm, 7, 9);
    HBITMAP whole = CreateDIBitmap(dc, d.header(), CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
    EXPECT_EQ(rgb, BitmapColors(dc, whole, 7, 9));
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(whole);
}

TEST_F(Dibs, StretchDIBitsScalesAndPicksTheSourceRectangle) {
    // On a 24-bit printer page the colours are exact.
    HDC pr = CreateDC("PRINTER", "Page", "LPT1:", nullptr);
    ASSERT_TRUE(pr);
    EXPECT_EQ(GetDeviceCaps(pr, LOGPIXELSX), 300);
    EXPECT_TRUE(GetDeviceCaps(pr, RASTERCAPS) & RC_DIBTODEV);
    // A page does not touch the display's system palette.
    HPALETTE p = MakePalette({RGB(1, 2, 3), RGB(4, 5, 6)});
    SelectPalette(pr, p, FALSE);
    // On the page RealizePalette maps nothing, and the system palette entry read back stays black.
    EXPECT_EQ(RealizePalette(pr), 0u);
    PALETTEENTRY e10;
    GetSystemPaletteEntries(pr, 10, 1, &e10);
    EXPECT_EQ(RGB(e10.peRed, e10.peGreen, e10.peBlue), RGB(0, 0, 0));
    Dib d = MakeDib(4, 4, 24, {});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) d.setRgb(x, y, RGB(BYTE(x * 60), BYTE(y * 60), 7));
    SetStretchBltMode(pr, COLORONCOLOR);
    // Source x 1, y 1 (from the bottom), 2 × 2: picture columns 1-2, rows 1-2 from the top.
    EXPECT_NE(StretchDIBits(pr, 10, 10, 8, 8, 1, 1, 2, 2, d.bits(), d.info(), DIB_RGB_COLORS, SRCCOPY), 0);
    // A 2 x 2 source drawn at 8 x 8 is scaled by 4. Destination columns 0 to 3 show source column
    // 1 (red 60) and columns 4 to 7 show column 2 (red 120); rows work the same way for green.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(GetPixel(pr, 10 + x, 10 + y), RGB(BYTE((1 + x / 4) * 60), BYTE((1 + y / 4) * 60), 7)) << x << "," << y;
    EXPECT_EQ(GetPixel(pr, 18, 10), RGB(255, 255, 255)) << "the page around stays white";
    DeleteDC(pr);
    DeleteObject(p);
}

// Each pair of plane count and bit count is reported back unchanged, including the 4-plane 1-bit
// form.
TEST_F(Dibs, DeviceBitmapsReportTheirFormat) {
    struct Case {
        UINT planes, bits;
    };
    const Case cases[] = {{1, 1}, {1, 4}, {4, 1}, {1, 8}, {1, 16}, {1, 24}};
    for (const Case& c : cases) {
        HBITMAP bm = CreateBitmap(3, 2, c.planes, c.bits, nullptr);
        ASSERT_TRUE(bm);
        BITMAP rec;
        ASSERT_EQ(GetObject(bm, 14, &rec), 14);
        EXPECT_EQ(rec.bmWidth, 3);
        EXPECT_EQ(rec.bmHeight, 2);
        EXPECT_EQ(rec.bmPlanes, c.planes);
        EXPECT_EQ(rec.bmBitsPixel, c.bits);
        DeleteObject(bm);
    }
}

// Row 0 is 0xA0 0x40, bits 1010 0000 0100 0000. That makes pixel 0 white, pixel 1 black, and pixel
// 9 (bit 6 of byte 1) white. In row 1, 0x80 leaves pixel 9 black.
TEST_F(Dibs, MonochromeBitsAndBlitsUseTextAndBackgroundColours) {
    // Rows of bmWidthBytes (even): 10 pixels need 2 bytes.
    const uint8_t bits[4] = {0xA0, 0x40, 0xFF, 0x80};
    HBITMAP mono = CreateBitmap(10, 2, 1, 1, bits);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    SelectObject(mem, mono);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, 9, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 9, 1), RGB(0, 0, 0));
    // Onto colour: 0 takes the destination's text colour, 1 its background colour.
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 10, 2, mem, 0, 0, SRCCOPY));
    // Pixel 0 is set, so it takes the background blue; pixel 1 is clear and takes the text red.
    EXPECT_EQ(ScreenColor(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(ScreenColor(1, 0), RGB(255, 0, 0));
    uint8_t out[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, 4, out), 4);
    // The blit leaves the monochrome bits as they were.
    EXPECT_EQ(std::memcmp(out, bits, 4), 0);
    DeleteDC(mem);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(mono));
}

// Each spoiled copy of a good 4 x 4 header must be refused both when making a bitmap and when
// drawing. A deleted bitmap's handle must fail in both SetDIBits and GetDIBits.
TEST_F(Dibs, BadHeadersAndHandlesFailCleanly) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    Dib d = Pattern8(4, 4);
    struct Case {
        const char* what;
        void (*spoil)(BITMAPINFOHEADER*);
    };
    const Case cases[] = {
        {"bit count 3", [](BITMAPINFOHEADER* h) { h->biBitCount = 3; }},
        {"zero width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
        {"negative height", [](BITMAPINFOHEADER* h) { h->biHeight = -4; }},
        {"RLE4 on 8 bits", [](BITMAPINFOHEADER* h) { h->biCompression = BI_RLE4; }},
        {"RLE without a length", [](BITMAPINFOHEADER* h) { h->biCompression = BI_RLE8; h->biSizeImage = 0; }},
        {"header size 20", [](BITMAPINFOHEADER* h) { h->biSize = 20; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so only one field is spoiled at a time.
        Dib bad = d;
        c.spoil(bad.header());
        EXPECT_FALSE(CreateDIBitmap(dc, bad.header(), CBM_INIT, bad.bits(), bad.info(), DIB_RGB_COLORS)) << c.what;
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, bad.bits(), bad.info(), DIB_RGB_COLORS), 0) << c.what;
    }
    HBITMAP bm = CreateDIBitmap(dc, d.header(), CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
    ASSERT_TRUE(DeleteObject(bm));
    EXPECT_EQ(SetDIBits(dc, bm, 0, 4, d.bits(), d.info(), DIB_RGB_COLORS), 0) << "stale handle";
    EXPECT_EQ(GetDIBits(dc, bm, 0, 4, nullptr, d.info(), DIB_RGB_COLORS), 0);
    DeleteDC(dc);
}

}  // namespace
