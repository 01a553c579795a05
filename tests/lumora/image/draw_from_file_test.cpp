// Drawing the picture from its file in bands: the band search under a memory budget, bands outside the
// paint region, top-down files, quick dithering of the file's rows, GIF files and GDI refusals.
#include <set>

#include "formats/gif_writer.h"
#include "formats/row_sink_screen.h"
#include "image/packed_dib.h"
#include "../fixtures/viewer_fixture.h"

namespace viewertest {
namespace {

using dibtest::MakeDib;

class DrawFromFileTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        UseDisplayBitmaps = 0;  // real mode: bitmap files stay in their files
    }

    // A 100 x rows picture, one colour per row, opened from its file.
    void OpenStripes(int rows, bool topDown = false) {
        HGLOBAL dib = RowStripes(100, rows, 8, 101);
        for (int y = 0; y < rows; ++y) rowColors.push_back(ColorOf(dib, y));
        std::string path = WriteBmp("stripes.bmp", dib);
        if (topDown) TurnFileOver(path, rows);
        ASSERT_EQ(Open(path), 1);
        ASSERT_FALSE(ImageDib);
    }

    static Rgb24 ColorOf(HGLOBAL dib, int y) {
        dibtest::DibReader r(dib);
        const RGBQUAD& c = r.colors()[r.pixel(0, y)];
        return Rgb24{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }

    // Stores the rows top-down, as a negative height says.
    static void TurnFileOver(const std::string& path, int rows) {
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
        uint32_t offset = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (uint32_t(bytes[13]) << 24);
        int32_t h = -rows;
        std::memcpy(&bytes[22], &h, 4);
        std::vector<uint8_t> pixels(bytes.begin() + offset, bytes.end());
        const size_t stride = 100;
        for (int r = 0; r < rows; ++r)
            std::memcpy(&bytes[offset + size_t(r) * stride], &pixels[size_t(rows - 1 - r) * stride], stride);
        testsupport::WriteFileBytes(path, bytes);
    }

    void ExpectRows(int first, int last) {
        for (int y = first; y <= last; ++y) ASSERT_EQ(ClientPixel(50, y), rowColors[size_t(y)]) << "row " << y;
    }

    std::vector<Rgb24> rowColors;
};

TEST_F(DrawFromFileTest, BandsShrinkBy20RowsDownTo50AndThenMemoryRunsOut) {
    OpenStripes(100);
    PlatformTakeRefusedAllocations();
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 5000);
    SetFocus(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(PlatformTakeRefusedAllocations(), (std::vector<DWORD>{10000, 8000, 6000})) << "no band of 40 rows";
    EXPECT_EQ(boxes, std::vector<std::string>{"No memory available!"});
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the paint is not asked for again";

    // Without the focus only a beep.
    SetFocus(HWND());
    boxes.clear();
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(PlatformHeadlessHost().Beeps(), std::vector<UINT>{0});

    // With room for 60 rows (the band's buffer and its device bitmap) the picture is drawn whole, in two bands.
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 13000);
    PlatformTakeRefusedAllocations();
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(PlatformTakeRefusedAllocations(), (std::vector<DWORD>{10000, 8000}));
    ExpectRows(0, 99);
}

TEST_F(DrawFromFileTest, ALowPictureGetsOneTry) {
    OpenStripes(30);
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 2000);
    PlatformTakeRefusedAllocations();
    SetFocus(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(PlatformTakeRefusedAllocations(), std::vector<DWORD>{3000});
    EXPECT_EQ(boxes, std::vector<std::string>{"No memory available!"});
}

// Only the top of the picture is to be painted: the bands below are passed over in the file, and the rows
// drawn are the right ones, whichever way the file stores them.
TEST_F(DrawFromFileTest, APaintOfTheTopDrawsTheTopRowsWhateverTheRowOrder) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        rowColors.clear();
        OpenStripes(100, topDown);
        UpdateWindow(window);
        Pump();
        HDC dc = GetDC(window);
        RECT all{0, 0, 100, 100};
        FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
        PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 13000);  // bands of 60 rows
        RECT top{0, 0, 100, 10};
        InvalidateRect(window, &top, FALSE);
        UpdateWindow(window);
        PlatformSetMemoryBudget(0);
        EXPECT_TRUE(boxes.empty());
        ExpectRows(0, 9);
        EXPECT_EQ(ClientPixel(50, 60), (Rgb24{0, 0, 0})) << "outside the paint region";
    }
}

TEST_F(DrawFromFileTest, BypassBitmapSendsTheBandsToTheDeviceAtTheGivenPlace) {
    OpenStripes(40);
    int before = GdiLiveObjects();
    for (int16_t bypass : {0, 1}) {
        BypassBitmap = bypass;
        HDC dc = GetDC(window);
        HPALETTE old = SelectPalette(dc, ImagePalette, FALSE);
        RealizePalette(dc);
        RECT all{0, 0, 200, 200};
        FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
        DrawFromFile(window, dc, 7, 5);
        SelectPalette(dc, old, FALSE);
        ReleaseDC(window, dc);
        // The bitmap path places its bands with the same offset.
        for (int y : {0, 20, 39}) EXPECT_EQ(ClientPixel(57, y + 5), rowColors[size_t(y)]) << bypass << " row " << y;
        EXPECT_EQ(ClientPixel(3, 10), (Rgb24{0, 0, 0}));
    }
    EXPECT_EQ(GdiLiveObjects(), before) << "the band bitmap and memory context go";
}

// The rows of the file are quick-dithered band by band: the screen shows what the picture loaded in
// memory shows.
TEST_F(DrawFromFileTest, QuickDitheredBandsMatchThePictureInMemory) {
    QuickDither = 1;
    std::vector<RGBQUAD> colors = dibtest::DistinctColors(60);
    std::string path =
        WriteBmp("pic.bmp", MakeDib(37, 80, 8, colors, [](int x, int y) { return uint32_t((x * 3 + y * 7) % 60); }));
    UseDisplayBitmaps = 1;
    OpenAndShow(path);
    ASSERT_TRUE(QuickDitherTable);
    const std::vector<Rgb24> inMemory = ClientPixels(37, 80);
    UseDisplayBitmaps = 0;
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 3300);  // bands of 50 rows and the rest: odd band edges
    OpenAndShow(path);
    PlatformSetMemoryBudget(0);
    ASSERT_FALSE(ImageDib);
    EXPECT_EQ(ClientPixels(37, 80), inMemory);
}

TEST_F(DrawFromFileTest, AGifIsDecodedFromItsFileWithScrollingHeldOff) {
    HGLOBAL dib = RowStripes(100, 900, 8, 101);
    for (int y = 0; y < 900; ++y) rowColors.push_back(ColorOf(dib, y));
    std::string path = (dir / "tall.gif").string();
    ASSERT_TRUE(WriteGifFile(path.c_str(), dib));
    GlobalFree(dib);
    ASSERT_EQ(Open(path), 1);
    ASSERT_FALSE(ImageDib);
    Pump();
    ASSERT_EQ(GetScrollPos(window, SB_VERT), 0);
    int scrollsTried = 0;
    RowSinkScreenProbe probe;
    probe.serveOne = [&]() -> BOOL {
        if (BandDrawing && scrollsTried++ == 0) SendMessage(window, WM_VSCROLL, SB_LINEDOWN, 0);
        return FALSE;
    };
    SetRowSinkScreenProbe(&probe);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    SetRowSinkScreenProbe(nullptr);
    EXPECT_GT(scrollsTried, 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0) << "no scrolling while the GIF is drawn";
    EXPECT_EQ(BandDrawing, 0);
    EXPECT_FALSE(Busy);
    ExpectRows(0, 5);
    ExpectRows(300, 305);
    EXPECT_NE(Caption().find("tall.gif"), std::string::npos) << "the progress leaves the caption: " << Caption();
    // Scrolling works again once the picture is drawn.
    SendMessage(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(GetScrollPos(window, SB_VERT), 0);
}

// GDI refusing a band: the message, and the header's height back as it was.
TEST_F(DrawFromFileTest, GdiRefusalsAreReported) {
    OpenStripes(20);
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
    info->biBitCount = 2;  // no DIB that GDI takes
    GlobalUnlock(DisplayInfo);
    struct Case {
        int16_t bypass;
        const char* message;
    };
    for (const Case& c : {Case{1, "Could not draw DIB scans to device!"}, Case{0, "Could not draw DIB scans!"}}) {
        BypassBitmap = c.bypass;
        boxes.clear();
        HDC dc = GetDC(window);
        DrawFromFile(window, dc, 0, 0);
        ReleaseDC(window, dc);
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
        EXPECT_EQ(dibtest::DibReader(DisplayInfo).hdr.biHeight, 20);
    }
}

TEST_F(DrawFromFileTest, AMissingFileDrawsNothingAndSaysNothing) {
    OpenStripes(20);
    std::filesystem::remove(PlatformDosToHost(CurrentFileName));
    HDC dc = GetDC(window);
    RECT all{0, 0, 100, 20};
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(DrawFromFile(window, dc, 0, 0), HFILE_ERROR);
    ReleaseDC(window, dc);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ClientPixel(50, 5), (Rgb24{0, 0, 0}));
}

}  // namespace
}  // namespace viewertest
