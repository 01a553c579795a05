// Painting the document: the GIF decoded onto the screen row by row, quick dithering, the paths around the
// display bitmap, full-screen centring, and the selection outline.
#include <set>
#include <tuple>

#include "formats/gif_writer.h"
#include "formats/row_sink.h"
#include "formats/row_sink_screen.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "transforms/dither_colors.h"
#include "../fixtures/viewer_fixture.h"

namespace viewertest {
namespace {

using dibtest::MakeDib;

std::string WriteGif(ViewerTest& t, const std::string& name, HGLOBAL dib) {
    std::string path = (t.dir / name).string();
    EXPECT_TRUE(WriteGifFile(path.c_str(), dib));
    GlobalFree(dib);
    return path;
}

// The colour a picture row shows when its palette is realized: its table entry.
Rgb24 RowColor(HGLOBAL dib, int y) {
    dibtest::DibReader r(dib);
    const RGBQUAD& c = r.colors()[r.pixel(0, y)];
    return Rgb24{c.rgbRed, c.rgbGreen, c.rgbBlue};
}

TEST_F(ViewerTest, GifRowsAppearAsTheyAreDecodedWithTheProgressInTheCaption) {
    HGLOBAL stripes = RowStripes(64, 100, 8, 101);
    std::vector<Rgb24> rowColors;
    for (int y = 0; y < 100; ++y) rowColors.push_back(RowColor(stripes, y));
    std::string gif = WriteGif(*this, "stripes.gif", stripes);
    ASSERT_EQ(Open(gif), 1);
    ASSERT_EQ(GifDecodePending, 1);

    // At every service of the queue during the decode: the rows done are on the screen, the next ones not yet.
    int services = 0;
    std::vector<std::string> problems;
    RowSinkScreenProbe probe;
    probe.serveOne = [&]() -> BOOL {
        ++services;
        int done = RowSink.rowsDone;
        if (!Busy) problems.push_back("not busy while decoding");
        char caption[32];
        std::snprintf(caption, sizeof caption, "Lumora (%d%%)", done * 100 / 100);
        if (done > 0 && Caption() != caption) problems.push_back("caption " + Caption() + " at row " + std::to_string(done));
        if (done > 0 && !(ClientPixel(5, done - 1) == rowColors[size_t(done - 1)]))
            problems.push_back("row " + std::to_string(done - 1) + " not drawn");
        if (done < 99 && !(ClientPixel(5, done + 1) == Rgb24{0, 0, 0}))
            problems.push_back("row " + std::to_string(done + 1) + " drawn early");
        return FALSE;
    };
    SetRowSinkScreenProbe(&probe);
    UpdateWindow(window);
    SetRowSinkScreenProbe(nullptr);
    EXPECT_GT(services, 10);
    EXPECT_EQ(problems, std::vector<std::string>{});

    // Afterwards: the normal caption, the bitmap for later paints, the whole picture.
    EXPECT_EQ(GifDecodePending, 0);
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(DisplayBitmap);
    EXPECT_NE(Caption().find("(stripes.gif 64x100x"), std::string::npos) << Caption();
    for (int y : {0, 50, 99}) EXPECT_EQ(ClientPixel(20, y), rowColors[size_t(y)]) << "row " << y;
}

TEST_F(ViewerTest, AMinimizedWindowStillDecodesThePicture) {
    std::string gif = WriteGif(*this, "stripes.gif", RowStripes(64, 40, 8, 41));
    ASSERT_EQ(Open(gif), 1);
    ShowWindow(window, SW_SHOWMINIMIZED);
    HDC dc = GetDC(window);
    PaintImage(window, dc, 0, 0);
    ReleaseDC(window, dc);
    EXPECT_EQ(GifDecodePending, 0);
    dibtest::DibReader image(ImageDib);
    for (int y : {0, 20, 39}) EXPECT_EQ(image.pixel(3, y), uint32_t(1 + y)) << "row " << y;
}

TEST_F(ViewerTest, NothingIsPaintedWhileBusy) {
    OpenAndShow(WriteBmp("pic.bmp", RowStripes(32, 16, 8, 17)));
    HDC dc = GetDC(window);
    RECT all{0, 0, 32, 16};
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Busy = 1;
    PaintImage(window, dc, 0, 0);
    Busy = 0;
    EXPECT_EQ(ClientPixel(3, 3), (Rgb24{0, 0, 0}));
    PaintImage(window, dc, 0, 0);
    ReleaseDC(window, dc);
    EXPECT_NE(ClientPixel(3, 3), (Rgb24{0, 0, 0}));
}

// Quick dithering drawn row by row from ImageDib gives the very picture its display bitmap gives.
TEST_F(ViewerTest, QuickDitheredRowsMatchTheDisplayBitmap) {
    QuickDither = 1;
    std::vector<RGBQUAD> colors = dibtest::DistinctColors(60);
    OpenAndShow(WriteBmp("pic.bmp", MakeDib(37, 21, 8, colors, [](int x, int y) { return uint32_t((x * 3 + y) % 60); })));
    ASSERT_TRUE(QuickDitherTable);
    ASSERT_TRUE(DisplayBitmap);
    const std::vector<Rgb24> fromBitmap = ClientPixels(37, 21);
    BypassBitmap = 1;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(ClientPixels(37, 21), fromBitmap);
    std::set<std::tuple<BYTE, BYTE, BYTE>> shown;
    for (const Rgb24& p : fromBitmap) shown.insert({p.r, p.g, p.b});
    EXPECT_LE(shown.size(), 8u) << "the eight quick-dither colours at most";
    EXPECT_GE(shown.size(), 3u);
}

TEST_F(ViewerTest, BypassBitmapDrawsFromImageDib) {
    OpenAndShow(WriteBmp("pic.bmp", RowStripes(16, 8, 8, 9)));
    const Rgb24 picture = ClientPixel(2, 2);
    // The display bitmap now holds something else: only a paint through ImageDib shows the picture.
    HDC memory = CreateCompatibleDC(HDC());
    HBITMAP old = SelectObject(memory, DisplayBitmap);
    PatBlt(memory, 0, 0, 16, 8, WHITENESS);
    SelectObject(memory, old);
    DeleteDC(memory);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(ClientPixel(2, 2), (Rgb24{255, 255, 255}));
    BypassBitmap = 1;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(ClientPixel(2, 2), picture);
}

// A block that holds fewer rows than its header counts (a foreign picture, say) shows the rows it holds and
// nothing is read past its end.
TEST_F(ViewerTest, ABlockShorterThanItsHeaderShowsTheRowsItHolds) {
    HGLOBAL full = RowStripes(8, 10, 8, 11);
    const DWORD held = 40 + 11 * 4 + 8 * 4;  // header, colours, 4 of the 10 rows
    HGLOBAL cut = GlobalAlloc(GHND, held);
    std::memcpy(GlobalLock(cut), GlobalLock(full), held);
    GlobalUnlock(cut);
    GlobalUnlock(full);
    const Rgb24 bottom = RowColor(full, 9), top = RowColor(full, 0);
    GlobalFree(full);
    ImageDib = cut;
    DisplayInfo = cut;
    ImagePalette = PaletteFromDib(cut);
    ImageLoaded = 1;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(ClientPixel(2, 9), bottom) << "the rows stored first are the bottom of the picture";
    EXPECT_FALSE(ClientPixel(2, 0) == top);
}

// The view centres the picture in its own window: the screen when maximized, or the main window's place.
TEST_F(ViewerTest, FullScreenCentresThePicture) {
    struct Case {
        int pictureWidth, pictureHeight, viewWidth, viewHeight;
        int16_t originX, originY;
    };
    const Case cases[] = {
        {640, 480, 1024, 768, -192, -144},
        {640, 480, 649, 527, -4, -23},    // over the main window; a half pixel goes to the left and top
        {2000, 1500, 1024, 768, 488, 366},  // larger than the screen: its middle shows
    };
    for (const Case& c : cases) {
        HGLOBAL dib = RowStripes(c.pictureWidth, c.pictureHeight, 8, 17);
        DiscardDocument();
        ImageDib = dib;
        DisplayInfo = dib;
        ImageLoaded = 1;
        HWND view = CreateWindow("LumoraZ", "", WS_POPUP, 0, 0, c.viewWidth, c.viewHeight, HWND(), HMENU(),
                                 HINSTANCE(), nullptr);
        ASSERT_TRUE(view);
        FullScreenActive = 1;
        FullScreenWindow = view;
        HDC dc = GetWindowDC(view);
        PaintImage(view, dc, 0, 0);
        DWORD origin = GetWindowOrg(dc);
        ReleaseDC(view, dc);
        FullScreenActive = 0;
        FullScreenWindow = 0;
        DestroyWindow(view);
        EXPECT_EQ(int16_t(LOWORD(origin)), c.originX) << c.viewWidth << "x" << c.viewHeight;
        EXPECT_EQ(int16_t(HIWORD(origin)), c.originY) << c.viewWidth << "x" << c.viewHeight;
    }
}

TEST_F(ViewerTest, SelectionOutlineInvertsAndComesOffWithoutATrace) {
    OpenAndShow(WriteBmp("pic.bmp", RowStripes(120, 80, 8, 81)));
    const std::vector<Rgb24> clean = ClientPixels(120, 80);
    SetRect(&SelectionRect, 10, 10, 90, 60);
    HDC dc = GetDC(window);
    ShowSelectionOutline(dc, 1);
    EXPECT_EQ(SelectionShown, 1);
    const std::vector<Rgb24> outlined = ClientPixels(120, 80);
    auto at = [](const std::vector<Rgb24>& v, int x, int y) { return v[size_t(y * 120 + x)]; };
    EXPECT_FALSE(at(outlined, 40, 10) == at(clean, 40, 10)) << "top edge";
    EXPECT_FALSE(at(outlined, 10, 30) == at(clean, 10, 30)) << "left edge";
    EXPECT_FALSE(at(outlined, 89, 30) == at(clean, 89, 30)) << "right edge";
    EXPECT_FALSE(at(outlined, 40, 59) == at(clean, 40, 59)) << "bottom edge";
    EXPECT_TRUE(at(outlined, 30, 20) == at(clean, 30, 20)) << "inside, away from the label";
    int label = 0;  // "80x50", centred
    for (int y = 27; y < 43; ++y)
        for (int x = 30; x < 70; ++x) label += !(at(outlined, x, y) == at(clean, x, y));
    EXPECT_GT(label, 20);
    ShowSelectionOutline(dc, 1);  // already shown: nothing changes
    EXPECT_EQ(ClientPixels(120, 80), outlined);
    ShowSelectionOutline(dc, 0);
    ReleaseDC(window, dc);
    EXPECT_EQ(ClientPixels(120, 80), clean);
}

TEST_F(ViewerTest, ARepaintKeepsTheOutline) {
    OpenAndShow(WriteBmp("pic.bmp", RowStripes(120, 80, 8, 81)));
    SetRect(&SelectionRect, 10, 10, 90, 60);
    HDC dc = GetDC(window);
    ShowSelectionOutline(dc, 1);
    ReleaseDC(window, dc);
    const std::vector<Rgb24> outlined = ClientPixels(120, 80);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(ClientPixels(120, 80), outlined);
    EXPECT_EQ(SelectionShown, 1);
}

// A dithering resize postponed to the paint, set up as the resize frame leaves it: the paint runs it,
// drawing its rows as it makes them, and the dithered picture becomes the document.
class DeferredDitherTest : public ViewerTest {
public:
    void SetUp() override {
        ViewerTest::SetUp();
        OpenAndShow(WriteBmp("pic.bmp", MakeDib(48, 30, 8, dibtest::DistinctColors(200),
                                                [](int x, int y) { return uint32_t((x * 5 + y * 3) % 200); })));
        DeleteObject(DisplayBitmap);
        DisplayBitmap = 0;
        HGLOBAL header = MakeDibHeader(48, 30, VgaDitherColors, 16);
        OldPalette = ImagePalette;
        ImagePalette = PaletteFromDib(header);
        GlobalFree(DisplayInfo);
        DisplayInfo = header;
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(header));
        auto* words = reinterpret_cast<WORD*>(h + 1);
        for (WORD i = 0; i < 16; ++i) words[i] = i;
        GlobalUnlock(header);
        DeferredDither = DeferredDitherRecord{VgaDitherColors, 16, 48, 30};
        PaletteHandover(window);
        InvalidateRect(window, nullptr, FALSE);
    }
};

TEST_F(DeferredDitherTest, ThePaintDithersDrawingEachRow) {
    int rowsDrawn = 0;
    RowSinkScreenProbe probe;
    probe.drawRow = [&](const RowSinkRecord&) { ++rowsDrawn; };
    SetRowSinkScreenProbe(&probe);
    UpdateWindow(window);
    SetRowSinkScreenProbe(nullptr);
    EXPECT_EQ(rowsDrawn, 30);
    EXPECT_EQ(DeferredDither.count, 0);
    EXPECT_FALSE(Busy);
    dibtest::DibReader image(ImageDib);
    EXPECT_EQ(image.bits(), 4);
    EXPECT_TRUE(DisplayBitmap);
    EXPECT_EQ(DocumentInvariantViolations(), "");
    std::set<std::tuple<BYTE, BYTE, BYTE>> vga;
    for (const RGBQUAD& c : VgaDitherColors) vga.insert({c.rgbRed, c.rgbGreen, c.rgbBlue});
    for (const Rgb24& p : ClientPixels(48, 30)) ASSERT_TRUE(vga.count({p.r, p.g, p.b})) << int(p.r) << "," << int(p.g) << "," << int(p.b);
}

TEST_F(DeferredDitherTest, AQuitDuringTheDitherDiscardsTheDocument) {
    RowSinkScreenProbe probe;
    probe.serveOne = []() -> BOOL {
        QuitRequested = 1;
        return FALSE;
    };
    SetRowSinkScreenProbe(&probe);
    UpdateWindow(window);
    SetRowSinkScreenProbe(nullptr);
    EXPECT_EQ(ImageLoaded, 0);
    EXPECT_FALSE(ImageDib);
    EXPECT_FALSE(DisplayInfo);
    EXPECT_EQ(DeferredDither.count, 0);
    EXPECT_FALSE(IsWindow(window)) << "the paint that saw the quit ends the window";
}

TEST(OrderRectCorners, SwapsWhatIsBackToFront) {
    RECT r{10, 10, 2, 3};
    OrderRectCorners(r);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
}

}  // namespace
}  // namespace viewertest
