// Drawing: raster operations, clipping and window contexts, coordinates, text, and the screenshot.
#include <cstring>

#include "gdi_internal.h"
#include "gdi_fixture.h"
#include "scoped_state.h"
#include "test_support.h"

using namespace gditest;

namespace {

// Every Drawing test starts from DisplayTest::SetUp, so it draws on a freshly reset 8-bit display
// of 1024 by 768 pixels.
class Drawing : public DisplayTest {};

// A 4x1 memory bitmap holds white with one red pixel at x = 1. Each case first paints the screen
// row with its destination colour, then blits with its raster operation and reads back screen
// pixel (1, 0). For example, SRCINVERT of red onto red gives black, and onto black it gives red.
TEST_F(Drawing, RasterOperationsCombinePatternSourceAndDestination) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 1);
    SelectObject(mem, bm);
    RECT whole{0, 0, 4, 1};
    FillRect(mem, &whole, GetStockObject(WHITE_BRUSH));
    SetPixel(mem, 1, 0, RGB(255, 0, 0));
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF destination;  // what the screen held
        COLORREF expected;     // at the source's red pixel
    };
    // Inverting an index gives the opposite colour: black <-> white, red <-> dark cyan.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, RGB(0, 0, 0), RGB(255, 0, 0)},
        {"SRCINVERT on black", SRCINVERT, RGB(0, 0, 0), RGB(255, 0, 0)},
        {"SRCINVERT on red", SRCINVERT, RGB(255, 0, 0), RGB(0, 0, 0)},
        {"DSTINVERT", DSTINVERT, RGB(255, 0, 0), RGB(0, 128, 128)},
        {"PATCOPY", PATCOPY, RGB(0, 0, 0), RGB(128, 128, 128)},
        {"BLACKNESS", BLACKNESS, RGB(255, 255, 0), RGB(0, 0, 0)},
        {"WHITENESS", WHITENESS, RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    // PATCOPY paints with the brush selected into the destination context, so the grey brush goes
    // into dc, not mem. The returned brush is kept so it can be put back before gray is deleted.
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    HBRUSH old = SelectObject(dc, gray);
    for (const Case& c : cases) {
        // Each case repaints the row with its own brush, so no case sees what the previous raster
        // operation left behind.
        HBRUSH b = CreateSolidBrush(c.destination);
        RECT r{0, 0, 4, 1};
        FillRect(dc, &r, b);
        DeleteObject(b);
        EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 1, mem, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(ScreenColor(1, 0), c.expected) << c.name;
    }
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(gray));
    EXPECT_FALSE(DeleteObject(bm)) << "selected into a context";
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(dc);
}

// The window context maps logical (0, 0) to screen (100, 100). Drawing reaches only the two
// visible rectangles, screen x 100–140 and 160–200.
TEST_F(Drawing, WindowContextsDrawOnlyInsideTheirVisibleArea) {
    // A window at (100, 100) whose visible part is two rectangles (another window covers the middle).
    HDC dc = GdiCreateWindowDC(HWND(uint16_t(5)), POINT{100, 100},
                               {RECT{100, 100, 140, 120}, RECT{160, 100, 200, 120}});
    // GdiDCWindow hands back the window the context was created for.
    EXPECT_EQ(GdiDCWindow(dc), HWND(uint16_t(5)));
    RECT r{0, 0, 100, 20};
    // The fill spans logical x 0–100, which is screen 100–200. Screen x 150 lies in the covered
    // gap and stays black, and x 99 lies left of the window and also stays black.
    FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(ScreenColor(100, 100), RGB(255, 255, 255));
    EXPECT_EQ(ScreenColor(150, 110), RGB(0, 0, 0));
    EXPECT_EQ(ScreenColor(199, 119), RGB(255, 255, 255));
    EXPECT_EQ(ScreenColor(99, 100), RGB(0, 0, 0));
    // Logical 45–55 becomes screen 145–155, inside the 140–160 gap, so it is not visible. Logical
    // 70–80 becomes screen 170–180, inside the right rectangle.
    RECT inGap{45, 0, 55, 5}, inRight{70, 0, 80, 5};
    EXPECT_FALSE(RectVisible(dc, &inGap));
    EXPECT_TRUE(RectVisible(dc, &inRight));
    // Clip rectangles of the program's own narrow it further; the window origin moves logical points.
    EXPECT_EQ(IntersectClipRect(dc, 70, 0, 100, 20), SIMPLEREGION);
    // The clip rectangle from IntersectClipRect is logical 70–100, which is screen 170–200. After
    // the window origin moves to 10, device x 70–100 reads back as logical 80–110.
    SetWindowOrg(dc, 10, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 80);
    EXPECT_EQ(box.right, 110);
    // Logical x 10 is screen 100, but clipping keeps only screen 170–200. So x 169 keeps the
    // earlier white and x 170 turns black.
    EXPECT_EQ(PatBlt(dc, 10, 0, 200, 20, BLACKNESS), TRUE);
    EXPECT_EQ(ScreenColor(169, 110), RGB(255, 255, 255));
    EXPECT_EQ(ScreenColor(170, 110), RGB(0, 0, 0));
    // GdiReleaseDC is the counterpart of GdiCreateWindowDC, in place of DeleteDC.
    EXPECT_TRUE(GdiReleaseDC(dc));
}

// SetMapMode returns the previous mode, so a new printer context reports MM_TEXT.
TEST_F(Drawing, AnisotropicMappingScalesLogicalUnits) {
    HDC pr = CreateDC("PRINTER", "Page", "LPT1:", nullptr);
    EXPECT_EQ(SetMapMode(pr, MM_ANISOTROPIC), MM_TEXT);
    // Without extents set, one unit is one dot, as the band drawing of a print relies on.
    RECT r{0, 0, 2, 2};
    // The right and bottom edges are exclusive: rectangle 0–2 paints dots 0 and 1, so (1, 1) is
    // black and (2, 2) stays white.
    FillRect(pr, &r, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetPixel(pr, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(pr, 2, 2), RGB(255, 255, 255));
    // With a window extent of 1, a viewport extent of 3 and a viewport origin of 100, logical x
    // maps to 100 + 3x. Rectangle 1–2 therefore covers device 103–105 on each axis, which is why
    // 102 and 106 stay white.
    SetWindowExt(pr, 1, 1);
    SetViewportExt(pr, 3, 3);
    SetViewportOrg(pr, 100, 0);
    RECT s{1, 1, 2, 2};
    FillRect(pr, &s, GetStockObject(BLACK_BRUSH));
    // The viewport origin still applies in MM_TEXT, so it is reset as well. The GetPixel calls
    // below then read plain device dots.
    SetMapMode(pr, MM_TEXT);
    SetViewportOrg(pr, 0, 0);
    EXPECT_EQ(GetPixel(pr, 103, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(pr, 105, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(pr, 106, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(pr, 102, 2), RGB(255, 255, 255));
    DeleteDC(pr);
}

// This checks that the text extent is the sum of the extents of its pieces, so the label's width
// can be measured in parts, and that its height is 16.
TEST_F(Drawing, SelectionLabelInvertsThePictureUnderTheDigits) {
    // As the selection outline does it: text into a monochrome bitmap, combined with SRCINVERT.
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    RECT r{0, 0, 200, 40};
    FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
    DWORD extent = GetTextExtent(dc, "100x50", 6);
    EXPECT_EQ(LOWORD(extent), LOWORD(GetTextExtent(dc, "100", 3)) + LOWORD(GetTextExtent(dc, "x50", 3)));
    EXPECT_EQ(HIWORD(extent), 16);
    // right is the first screen column past the label, which starts at x = 10.
    const int right = 10 + LOWORD(extent);
    HDC mem = CreateCompatibleDC(dc);
    // In the one-bit bitmap, white text on a black background leaves glyph pixels set and
    // everything else clear. With SRCINVERT, only the glyph pixels then flip the white screen to
    // black.
    HBITMAP mono = CreateBitmap(LOWORD(extent), HIWORD(extent), 1, 1, nullptr);
    HBITMAP old = SelectObject(mem, mono);
    SetTextColor(mem, RGB(255, 255, 255));
    SetBkColor(mem, RGB(0, 0, 0));
    ExtTextOut(mem, 0, 0, 0, nullptr, "100x50", 6, nullptr);
    BitBlt(dc, 10, 10, LOWORD(extent), HIWORD(extent), mem, 0, 0, SRCINVERT);
    // These loops count black and white pixels over the label's 16 rows, from x = 10 up to right.
    int black = 0, white = 0;
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < right; ++x) (ScreenColor(x, y) == RGB(0, 0, 0) ? black : white)++;
    EXPECT_GT(black, 40) << "the digits show inverted";
    EXPECT_GT(white, black) << "the background stays";
    EXPECT_EQ(ScreenColor(10, 10), RGB(255, 255, 255)) << "the cell's top rows are empty";
    // Twice gives the picture back.
    BitBlt(dc, 10, 10, LOWORD(extent), HIWORD(extent), mem, 0, 0, SRCINVERT);
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < right; ++x) ASSERT_EQ(ScreenColor(x, y), RGB(255, 255, 255));
    // The original bitmap goes back into mem before mono is deleted, because a selected bitmap
    // cannot be deleted.
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteDC(mem);
    DeleteDC(dc);
}

TEST_F(Drawing, TextHonoursBackgroundModeAndOpaqueRectangles) {
    // A fresh screen is black, so any pixel that nothing paints reads RGB(0, 0, 0).
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 0, 0, " ", 1);
    // A space draws no foreground pixels, so only the background mode decides whether its cell is
    // painted.
    EXPECT_EQ(ScreenColor(3, 8), RGB(0, 0, 0)) << "transparent: the space leaves the screen";
    SetBkMode(dc, OPAQUE);
    TextOut(dc, 0, 0, " ", 1);
    EXPECT_EQ(ScreenColor(3, 8), RGB(0, 0, 255));
    RECT box{20, 0, 60, 30};
    // ETO_OPAQUE fills the whole box with the background colour. ETO_CLIPPED stops the eight W's
    // at x = 60, even though they would run further.
    ExtTextOut(dc, 20, 0, ETO_OPAQUE | ETO_CLIPPED, &box, "WWWWWWWW", 8, nullptr);
    EXPECT_EQ(ScreenColor(50, 25), RGB(0, 0, 255)) << "the whole rectangle is filled";
    EXPECT_EQ(ScreenColor(61, 8), RGB(0, 0, 0)) << "text clipped to the rectangle";
    DeleteDC(dc);
}

// What a logical font gets on the display, and what the context then reports.
TEST_F(Drawing, FontsFollowTheirRequest) {
    // The height field follows the font request: negative asks for an em height, positive for a
    // cell height, and 0 for the default. The got fields give what the context reports. For
    // example, -11 gives a 13-pixel cell and -13 gives 16. Face lookup ignores case, as "helv"
    // shows, and an unknown face falls back to Helv. Fixed pitch, or the Courier face, gives
    // Fixedsys.
    struct Case {
        const char* what;
        int height, weight;
        BYTE pitch;
        const char* face;
        const char* gotFace;
        int gotHeight, gotWeight;
        bool proportional;
    };
    const Case cases[] = {
        {"the dialog font, 8 points", -11, FW_BOLD, 0, "Helv", "Helv", 13, FW_BOLD, true},
        {"8 points, normal weight", -11, FW_NORMAL, 0, "helv", "Helv", 13, FW_NORMAL, true},
        {"10 points by em height", -13, FW_NORMAL, 0, "Helv", "Helv", 16, FW_NORMAL, true},
        {"by cell height", 18, FW_BOLD, 0, "Helv", "Helv", 18, FW_BOLD, true},
        {"an unknown face takes Helv", -11, FW_NORMAL, 0, "Tms Rmn", "Helv", 13, FW_NORMAL, true},
        {"the system font by name", 0, FW_DONTCARE, 0, "System", "System", 16, FW_BOLD, true},
        {"no face and no height", 0, FW_DONTCARE, 0, "", "System", 16, FW_BOLD, true},
        {"a fixed pitch", 0, FW_NORMAL, FIXED_PITCH, "", "Fixedsys", 16, FW_NORMAL, false},
        {"a fixed face", -11, FW_NORMAL, 0, "Courier", "Fixedsys", 16, FW_NORMAL, false},
    };
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        // The arguments are height, width, escapement, orientation and weight, then the italic,
        // underline and strikeout flags, the charset, precision and quality bytes, then the pitch
        // and the face name.
        HFONT font = CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, c.pitch, c.face);
        ASSERT_TRUE(font) << c.what;
        HFONT old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        char face[LF_FACESIZE] = {};
        GetTextFace(dc, sizeof face, face);
        EXPECT_STREQ(face, c.gotFace) << c.what;
        EXPECT_EQ(tm.tmHeight, c.gotHeight) << c.what;
        EXPECT_EQ(tm.tmWeight, c.gotWeight) << c.what;
        // These checks hold for every case: ascent plus descent equals the cell height, and
        // extents add up across characters. The font counts as proportional exactly when W is
        // wider than i and bit 0 of tmPitchAndFamily is set.
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << c.what;
        EXPECT_EQ(HIWORD(GetTextExtent(dc, "Wi", 2)), tm.tmHeight) << c.what;
        int wide = LOWORD(GetTextExtent(dc, "W", 1)), narrow = LOWORD(GetTextExtent(dc, "i", 1));
        EXPECT_EQ(wide > narrow, c.proportional) << c.what;
        EXPECT_EQ((tm.tmPitchAndFamily & 1) != 0, c.proportional) << c.what;
        EXPECT_LE(wide, tm.tmMaxCharWidth) << c.what;
        EXPECT_EQ(LOWORD(GetTextExtent(dc, "Wi", 2)), wide + narrow) << c.what;
        // The previous font goes back first, so the new font is no longer selected when
        // DeleteObject runs.
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(font)) << c.what;
    }
    DeleteDC(dc);
}

TEST_F(Drawing, StockFontsAndTheDefaultOfAContext) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    TEXTMETRIC tm{};
    // A new display context starts with the system font: 16 pixels high, bold and proportional,
    // and its average width equals the width of "x".
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16) << "the system font keeps the display's 16 pixels";
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmAveCharWidth, LOWORD(GetTextExtent(dc, "x", 1)));
    EXPECT_NE(LOWORD(GetTextExtent(dc, "i", 1)), LOWORD(GetTextExtent(dc, "M", 1))) << "proportional";
    // SelectObject returns the font it replaces, which proves the default was the stock
    // SYSTEM_FONT.
    EXPECT_EQ(SelectObject(dc, HFONT(GetStockObject(SYSTEM_FIXED_FONT))), HFONT(GetStockObject(SYSTEM_FONT)));
    // With SYSTEM_FIXED_FONT, every character is 8 pixels wide: "Hello, world" has 12 characters
    // and measures 96.
    for (const char* s : {"i", "M", "iiii", "Hello, world"})
        EXPECT_EQ(LOWORD(GetTextExtent(dc, s, int(std::strlen(s)))), 8 * int(std::strlen(s))) << s;
    EXPECT_EQ(HIWORD(GetTextExtent(dc, "M", 1)), 16);
    // A byte the font has no glyph for shows the default character's box, whatever the font.
    for (int stock : {SYSTEM_FIXED_FONT, SYSTEM_FONT, ANSI_VAR_FONT}) {
        SelectObject(dc, HFONT(GetStockObject(stock)));
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        // Bytes 0x81 and 0x01 have no glyph in these stock fonts. They must measure the same as
        // the font's own tmDefaultChar, and that width must not be zero.
        char unknown[] = {char(0x81), char(0x01), char(tm.tmDefaultChar)};
        DWORD one = GetTextExtent(dc, unknown, 1);
        EXPECT_EQ(GetTextExtent(dc, unknown + 1, 1), one) << stock;
        EXPECT_EQ(GetTextExtent(dc, unknown + 2, 1), one) << stock;
        EXPECT_GT(LOWORD(one), 0) << stock;
    }
    DeleteDC(dc);
}

TEST_F(Drawing, UnderlinedFontsDrawALineBelowTheBaseline) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetTextColor(dc, RGB(255, 255, 255));
    // Transparent mode with spaces leaves the underline as the only thing painted.
    SetBkMode(dc, TRANSPARENT);
    // The seventh argument, 1, asks for underlining.
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Helv");
    HFONT old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmUnderlined, 1);
    TextOut(dc, 0, 0, "  ", 2);
    int width = LOWORD(GetTextExtent(dc, "  ", 2));
    // The underline sits on row tmAscent + 1 and covers exactly the text width, from x = 0 to
    // width - 1. Column width and row tmAscent stay black.
    for (int x = 0; x < width; ++x) EXPECT_EQ(ScreenColor(x, tm.tmAscent + 1), RGB(255, 255, 255)) << x;
    EXPECT_EQ(ScreenColor(width, tm.tmAscent + 1), RGB(0, 0, 0));
    EXPECT_EQ(ScreenColor(0, tm.tmAscent), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST_F(Drawing, StretchBltReplicatesAndMirrors) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    // The source is two pixels, red then blue.
    HBITMAP bm = CreateCompatibleBitmap(dc, 2, 1);
    SelectObject(mem, bm);
    SetPixel(mem, 0, 0, RGB(255, 0, 0));
    SetPixel(mem, 1, 0, RGB(0, 0, 255));
    // The 2x1 source stretched to 6x2 repeats each pixel three times across and twice down: R R R
    // B B B on both rows.
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 6, 2, mem, 0, 0, 2, 1, SRCCOPY));
    // A destination width of -4 from x = 3 mirrors the image into columns 0–3. The same happens
    // with the source origin 1 and width -2 on the next line, so rows 5 and 6 both read B B R R.
    EXPECT_TRUE(StretchBlt(dc, 3, 5, -4, 1, mem, 0, 0, 2, 1, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dc, 0, 6, 4, 1, mem, 1, 0, -2, 1, SRCCOPY));
    const COLORREF R = RGB(255, 0, 0), B = RGB(0, 0, 255);
    const COLORREF row[6] = {R, R, R, B, B, B};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(ScreenColor(x, 0), row[x]) << x;
        EXPECT_EQ(ScreenColor(x, 1), row[x]) << x;
    }
    for (int y : {5, 6}) {
        EXPECT_EQ(ScreenColor(0, y), B);
        EXPECT_EQ(ScreenColor(1, y), B);
        EXPECT_EQ(ScreenColor(2, y), R);
        EXPECT_EQ(ScreenColor(3, y), R);
    }
    // The context goes before the bitmap, so the bitmap is no longer selected when it is deleted.
    DeleteDC(mem);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST_F(Drawing, ObjectsAndContextsDoNotLeakOrOutliveTheirHandles) {
    // Counting live objects before and after shows that both contexts and the brush are freed by
    // the end.
    int before = GdiLiveObjects();
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH prev = SelectObject(mem, b);
    // A new memory context starts with the stock white brush selected.
    EXPECT_EQ(prev, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_FALSE(DeleteObject(b)) << "still selected";
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b)) << "already gone";
    // Stock objects refuse deletion.
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    DeleteDC(dc);
    EXPECT_EQ(PatBlt(dc, 0, 0, 1, 1, BLACKNESS), FALSE) << "a released context is dead";
    EXPECT_EQ(GdiLiveObjects(), before);
}

TEST_F(Drawing, ScreenshotIsThePngOfTheScreen) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    RECT r{0, 0, 3, 2};
    // The light grey fill and the red pixel must survive DeleteDC, because the PNG is taken from
    // the screen itself and not from a context.
    FillRect(dc, &r, GetStockObject(LTGRAY_BRUSH));
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    DeleteDC(dc);
    testsupport::TempDir dir;
    ASSERT_TRUE(GdiSaveScreenPng((dir / "screen.png").string()));
    testsupport::RgbImage img;
    ASSERT_TRUE(testsupport::ReadPng(dir / "screen.png", img));
    EXPECT_EQ(img.width, 1024);
    EXPECT_EQ(img.height, 768);
    EXPECT_EQ(RGB(img.rgb[0], img.rgb[1], img.rgb[2]), RGB(192, 192, 192));
    // PNG rows run top-down with three bytes per pixel, so pixel (1, 1) starts at byte (1 × 1024 +
    // 1) × 3.
    const uint8_t* red = &img.rgb[(1024 + 1) * 3];
    EXPECT_EQ(RGB(red[0], red[1], red[2]), RGB(255, 0, 0));
}

}  // namespace

namespace {

// KeepPrinting returns TRUE on its first call and FALSE from the second call on. It reaches Escape
// as a plain function pointer, so its count lives in this variable, which is reset before use.
int abortCalls = 0;
BOOL KeepPrinting(HDC, int) { return ++abortCalls < 2; }

TEST_F(Drawing, PrinterPagesGoToTheSinkUntilTheJobIsAborted) {
    std::vector<GdiPrintedPage> pages;
    // The sink keeps a reference to pages, so it is cleared through noSink. noSink is declared
    // after pages and is therefore destroyed first.
    GdiSetPrinterSink([&](const GdiPrintedPage& p) { pages.push_back(p); });
    testsupport::OnScopeExit noSink([] { GdiSetPrinterSink(nullptr); });
    HDC pr = CreateDC("PSCRIPT", "Page Printer", "LPT1:", nullptr);
    ASSERT_TRUE(pr);
    // ENDDOC before STARTDOC reports SP_ERROR.
    EXPECT_EQ(Escape(pr, ENDDOC, 0, nullptr, nullptr), SP_ERROR) << "no document yet";
    abortCalls = 0;
    // SETABORTPROC takes the procedure's address through the input pointer.
    EXPECT_GT(Escape(pr, SETABORTPROC, 0, reinterpret_cast<const void*>(&KeepPrinting), nullptr), 0);
    EXPECT_GT(Escape(pr, STARTDOC, 5, "Title", nullptr), 0);
    RECT r{150, 300, 160, 310};
    FillRect(pr, &r, GetStockObject(BLACK_BRUSH));
    // NEWFRAME finishes the page and passes it to the sink as a 2400 by 3150 RGB image named after
    // the STARTDOC title.
    EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].document, "Title");
    EXPECT_EQ(pages[0].width, 2400);
    EXPECT_EQ(pages[0].height, 3150);
    // at returns the red byte of pixel (x, y), in rows of 2400 pixels with 3 bytes each. The
    // filled rectangle covers x 150–159, so x 155 reads 0 and x 149 reads 255.
    auto at = [&](int x, int y) { return pages[0].rgb[(size_t(y) * 2400 + size_t(x)) * 3]; };
    EXPECT_EQ(at(155, 305), 0);
    EXPECT_EQ(at(149, 305), 255);
    // The abort procedure says stop at the next page.
    EXPECT_EQ(Escape(pr, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
    EXPECT_EQ(pages.size(), 1u);
    // ABORTDOC still succeeds after the refused page.
    EXPECT_GT(Escape(pr, ABORTDOC, 0, nullptr, nullptr), 0);
    DeleteDC(pr);
}

}  // namespace
