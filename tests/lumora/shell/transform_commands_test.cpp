// The Edit menu on a loaded picture: resizes, dithering, trim, mirror, flip and rotate, with the display
// header, palette, display bitmap and window following the picture.
#include "../fixtures/edit_fixture.h"

namespace edittest {
namespace {

// Fixture for the Edit menu tests: Pattern4 builds an indexed picture to open, and
// ExpectDisplayFollowsPicture is the shared check run after each command, whether the command
// changed the picture or refused.
class EditCommands : public EditTest {
protected:
    // A 4-bit picture of 16 distinct colours in a diagonal pattern.
    HGLOBAL Pattern4(int width, int height) {
        // Index (x + 2y) mod 16, so neighbouring pixels differ and rows are offset from each
        // other; for example, pixel (3, 1) holds 5 and pixel (7, 6) holds 3.
        return dibtest::MakeDib(width, height, 4, Distinct(16),
                                [](int x, int y) { return uint32_t((x + 2 * y) % 16); });
    }

    // Every consistency the program relies on after a frame: the display header has the picture's size,
    // the display bitmap shows the picture in its colours, and the window fits it.
    void ExpectDisplayFollowsPicture() {
        // The display header must carry the picture's current size, so a command that changes the
        // size must rewrite both headers.
        BITMAPINFOHEADER image = Header(ImageDib), display = Header(DisplayInfo);
        EXPECT_EQ(display.biWidth, image.biWidth);
        EXPECT_EQ(display.biHeight, image.biHeight);
        ASSERT_TRUE(DisplayBitmap);
        // A 24-bit picture is shown through the colour cube, so its shown pixels are not the
        // picture's own and cannot be compared with Picture(); a freshly made display bitmap is
        // used as the reference instead.
        if (image.biBitCount == 24) {
            // Shown through the colour cube: the display bitmap is the one the picture makes now.
            HBITMAP fresh = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
            // Shown() reads DisplayBitmap, so the fresh bitmap is swapped in to be read and then
            // swapped back; deleting after the second swap removes the fresh one and leaves the
            // program's own bitmap in place.
            std::swap(fresh, DisplayBitmap);
            std::vector<uint8_t> want = Shown();
            std::swap(fresh, DisplayBitmap);
            DeleteObject(fresh);
            EXPECT_EQ(Shown(), want);
        } else {
            // With a colour table, each shown pixel must be exactly the picture's colour.
            EXPECT_EQ(Shown(), Picture());
        }
        EXPECT_EQ(ImageWidth, image.biWidth);
        EXPECT_EQ(ImageHeight, image.biHeight);
        // The selection must be empty after every command, including the refused trim below whose
        // rectangle lay wholly outside the picture.
        EXPECT_TRUE(IsRectEmpty(&SelectionRect));
        // Not busy and not on the busy menu: the command ran to its end and put the normal menu
        // back.
        EXPECT_FALSE(Busy);
        EXPECT_NE(GetMenu(window_), BusyMenu);
    }
};

// Fractions use integer division (100x50 by a third gives 33x16; 7x5 by half gives 3x2); with
// ResizeToScale, VGA, 800 and 1024 fit the picture in the target keeping its shape (800x200 gives
// 640 and 200*640/800 = 160; 10x30 gives 768 and 10*768/30 = 256), and without it VGA stretches to
// 640x480.
TEST_F(EditCommands, ResizeSizes) {
    struct SizeCase {
        UINT command;
        int16_t toScale;
        int width, height;
        int wantWidth, wantHeight;
    };
    const SizeCase cases[] = {
        {CMD_RESIZE_THIRD, 1, 100, 50, 33, 16},
        {CMD_RESIZE_HALF, 1, 7, 5, 3, 2},
        {CMD_RESIZE_X2, 1, 30, 20, 60, 40},
        {CMD_RESIZE_X3, 1, 30, 20, 90, 60},
        {CMD_RESIZE_VGA, 1, 800, 200, 640, 160},
        {CMD_RESIZE_VGA, 1, 200, 800, 120, 480},
        {CMD_RESIZE_VGA, 0, 200, 800, 640, 480},
        {CMD_RESIZE_800, 1, 40, 30, 800, 600},
        {CMD_RESIZE_1024, 1, 10, 30, 256, 768},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " of " << c.width << "x" << c.height);
        ResizeToScale = c.toScale;
        Open(Pattern4(c.width, c.height));
        // A selection of the top-left quarter, rounded up, so the test can see that the resize
        // drops it.
        SetRect(&SelectionRect, 0, 0, (c.width + 1) / 2, (c.height + 1) / 2);
        Command(c.command);
        EXPECT_TRUE(Grayed(CMD_TRIM)) << "the selection went with the resize";
        BITMAPINFOHEADER h = Header(ImageDib);
        EXPECT_EQ(h.biWidth, c.wantWidth);
        EXPECT_EQ(h.biHeight, c.wantHeight);
        EXPECT_EQ(h.biBitCount, 4);
        // Resizing keeps the depth and the colour table as they were; only the size changes.
        EXPECT_EQ(Colors(ImageDib), Distinct(16));
        ExpectDisplayFollowsPicture();
        // The caption's third number is the colour count, 16 for these 4-bit pictures.
        EXPECT_EQ(Caption(), "Lumora (TEST.BMP " + std::to_string(c.wantWidth) + "x" + std::to_string(c.wantHeight) +
                                 "x16 RGB)");
    }
}

// Each side of the result must be 1 to 32767: 16384 doubled is 32768, 20000 tripled is 60000, a
// third of 2 is 0, and 1 scaled by 640/2000 is 0.
TEST_F(EditCommands, SizesThatDoNotFitSixteenBitsAreRefused) {
    struct Refusal {
        UINT command;
        int width, height;
        const char* message;
    };
    const Refusal cases[] = {
        {CMD_RESIZE_X2, 16384, 2, "Cannot resize to 32768x4: a picture is 1 to 32767 pixels each way"},
        {CMD_RESIZE_X3, 20000, 1, "Cannot resize to 60000x3: a picture is 1 to 32767 pixels each way"},
        {CMD_RESIZE_THIRD, 2, 9, "Cannot resize to 0x3: a picture is 1 to 32767 pixels each way"},
        {CMD_RESIZE_VGA, 2000, 1, "Cannot resize to 640x0: a picture is 1 to 32767 pixels each way"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.message);
        Open(dibtest::MakeDib(c.width, c.height, 1, Grays({0, 255}), [](int x, int) { return uint32_t(x & 1); }));
        // Handles are kept so the test can check that the refusal left the very same blocks in
        // place, not equal copies.
        HGLOBAL image = ImageDib;
        HBITMAP bitmap = DisplayBitmap;
        // Opening may already have logged messages, so the log is cleared and only the refusal's
        // box is counted.
        boxes_.clear();
        Command(c.command);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], c.message);
        EXPECT_EQ(ImageDib, image);
        EXPECT_EQ(DisplayBitmap, bitmap) << "nothing was touched";
        // The display header still has the old width, so the refusal also left the display side
        // alone.
        EXPECT_EQ(Header(DisplayInfo).biWidth, c.width);
        EXPECT_TRUE(ImageLoaded);
    }
}

TEST_F(EditCommands, MirrorFlipRotateAndTrimOnEveryDepth) {
    // A picture whose every pixel tells where it came from: colour index from its position.
    struct DepthCase {
        int bits;
        int colors;
    };
    // 40 colours at 8 bits tests a table shorter than the depth allows; 24 bits has no table.
    for (DepthCase d : {DepthCase{1, 2}, DepthCase{4, 16}, DepthCase{8, 40}, DepthCase{24, 0}}) {
        SCOPED_TRACE(testing::Message() << d.bits << " bits");
        const int w = 7, h = 5;
        // At 24 bits, red steps with x and green with y, with a fixed blue of 0x40; indexed pixels
        // take (3x + y) mod the colour count, for example (6, 4) gives 22 at 8 bits and 6 at 4
        // bits.
        auto value = [d](int x, int y) {
            return d.bits == 24 ? uint32_t(0x0F0000 * (x + 1) + 0x000F00 * (y + 1) + 0x40)
                                : uint32_t((x * 3 + y) % d.colors);
        };
        std::vector<RGBQUAD> table = d.bits == 24 ? std::vector<RGBQUAD>{} : Distinct(d.colors);
        // 1-bit pictures use a black and white table rather than the distinct colours.
        if (d.bits == 1) table = Grays({0, 255});
        // Each expected picture is built as a fresh DIB from a coordinate map, then compared as
        // RGB through DibToRgb, so the check does not depend on how rows are padded or packed.
        auto expectPicture = [&](int width, int height, auto source) {
            RgbPicture want;
            HGLOBAL ref = dibtest::MakeDib(width, height, d.bits, table, source);
            std::string why;
            ASSERT_TRUE(DibToRgb(ref, want, why));
            GlobalFree(ref);
            EXPECT_EQ(Picture(), want.rgb);
            ExpectDisplayFollowsPicture();
        };

        Open(dibtest::MakeDib(w, h, d.bits, table, value));
        Command(CMD_MIRROR);
        // Mirror: the pixel at x now holds the original pixel from w-1-x.
        expectPicture(w, h, [&](int x, int y) { return value(w - 1 - x, y); });
        Command(CMD_FLIP);
        // The flip works on the mirrored picture, so both axes end up reversed.
        expectPicture(w, h, [&](int x, int y) { return value(w - 1 - x, h - 1 - y); });
        Command(CMD_ROTATE);
        // Turned clockwise: the new row y is the old column y read from the bottom up.
        expectPicture(h, w, [&](int x, int y) { return value(w - 1 - y, x); });

        EXPECT_TRUE(Grayed(CMD_TRIM)) << "no selection yet";
        // The rotated picture is 5 wide and 7 high, so this 3x4 rectangle starting at (1, 2) lies
        // inside it; Trim becomes available once a selection exists.
        SetRect(&SelectionRect, 1, 2, 4, 6);
        EXPECT_FALSE(Grayed(CMD_TRIM));
        Command(CMD_TRIM);
        // The rotated map value(w-1-Y, X), taken with X = x+1 and Y = y+2, gives the trimmed
        // pixels.
        expectPicture(3, 4, [&](int x, int y) { return value(w - 1 - (y + 2), x + 1); });
        EXPECT_TRUE(Grayed(CMD_TRIM)) << "the selection went with the trim";
    }
}

// The selection starts at x 25 in a 20-wide picture, so the trim is refused with a message and the
// pixels stay as they were.
TEST_F(EditCommands, TrimOutsideThePictureSaysSoAndChangesNothing) {
    Open(Pattern4(20, 10));
    std::vector<uint8_t> before = Picture();
    SetRect(&SelectionRect, 25, 0, 30, 5);
    Command(CMD_TRIM);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Clip Range Out of Bounds");
    EXPECT_EQ(Picture(), before);
    ExpectDisplayFollowsPicture();
}

// Mirroring a run-length picture first expands it to plain BI_RGB at the same depth; the result is
// compared with a plain DIB built from the mirrored values (5-x).
TEST_F(EditCommands, RlePicturesAreExpandedBeforeATransform) {
    auto value = [](int x, int y) { return uint32_t((x + 3 * y) % 9); };
    for (int bits : {8, 4}) {
        SCOPED_TRACE(testing::Message() << "RLE" << bits);
        // The RLE4 picture holds VGA colours, which the display keeps when it expands 4-bit runs, though in
        // an order of its own: the display header must follow the new numbers.
        std::vector<RGBQUAD> colors = bits == 8 ? Distinct(9)
                                                : std::vector<RGBQUAD>{{128, 128, 128, 0}, {192, 192, 192, 0},
                                                                       {128, 128, 0, 0},   {128, 0, 128, 0},
                                                                       {128, 0, 0, 0},     {0, 128, 128, 0},
                                                                       {0, 128, 0, 0},     {0, 0, 128, 0},
                                                                       {0, 0, 0, 0}};
        // The opened picture must really be compressed, or the test would not exercise the
        // expansion.
        Open(MakeRleDib(6, 4, bits, colors, value));
        ASSERT_TRUE(ImageDibCompressed);
        HGLOBAL plain = dibtest::MakeDib(6, 4, bits, colors, [&](int x, int y) { return value(5 - x, y); });
        RgbPicture want;
        std::string why;
        ASSERT_TRUE(DibToRgb(plain, want, why));
        GlobalFree(plain);

        Command(CMD_MIRROR);
        BITMAPINFOHEADER h = Header(ImageDib);
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(h.biBitCount, bits);
        EXPECT_FALSE(ImageDibCompressed);
        EXPECT_EQ(Header(DisplayInfo).biCompression, DWORD(BI_RGB));
        EXPECT_EQ(Picture(), want.rgb);
        ExpectDisplayFollowsPicture();
    }
}

// A 24-bit gradient dithered to 16 VGA colours at 4 bits, or to 2 colours at 1 bit; the header,
// display header, palette and caption must all take the new colour count.
TEST_F(EditCommands, DitheringReducesToTheTableAndStartsAfresh) {
    struct DitherCase {
        UINT command;
        int bits;
        int colors;
    };
    for (DitherCase c : {DitherCase{CMD_VGA_DITHER, 4, 16}, DitherCase{CMD_MONO_DITHER, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        Open(dibtest::MakeDib(40, 30, 24, {},
                              [](int x, int y) { return uint32_t(x * 0x060000 + y * 0x000800 + 0x30); }));
        Command(CMD_GRAYS_4);  // nothing on 24 bits, but the channel choice goes back to all
        // AdjustChannels is set to something other than 7 so the test can see the dither reset it.
        AdjustChannels = 2;
        Command(c.command);
        BITMAPINFOHEADER h = Header(ImageDib);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biClrUsed, DWORD(c.colors));
        EXPECT_EQ(h.biWidth, 40);
        EXPECT_EQ(Header(DisplayInfo).biClrUsed, DWORD(c.colors));
        EXPECT_EQ(PaletteColors(ImagePalette).size(), size_t(c.colors));
        EXPECT_EQ(AdjustChannels, 7);
        EXPECT_TRUE(ImageLoaded);
        ExpectDisplayFollowsPicture();
        EXPECT_EQ(Caption(), "Lumora (TEST.BMP 40x30x" + std::to_string(c.colors) + " RGB)");
    }
}

// With DecodeToScreen, the dither only records its parameters in DeferredDither and marks the
// window for painting; the pixels are replaced when the paint runs.
TEST_F(EditCommands, ADitherWithDecodeToScreenWaitsForThePaint) {
    DecodeToScreen = 1;
    Open(Pattern4(300, 200));
    HGLOBAL image = ImageDib;
    // Sent directly, so no paint runs before the checks below.
    SendMessage(window_, WM_COMMAND, CMD_MONO_DITHER, 0);
    EXPECT_EQ(DeferredDither.count, 2);
    EXPECT_EQ(DeferredDither.width, 300);
    EXPECT_EQ(DeferredDither.height, 200);
    // Entry 1 of the two-colour table has red at 255.
    EXPECT_EQ(DeferredDither.colors[1].rgbRed, 255);
    EXPECT_EQ(ImageDib, image) << "the pixels wait for the paint";
    EXPECT_TRUE(ImageLoaded);
    // The old display bitmap is dropped at once, and the display header already describes the
    // 1-bit result.
    EXPECT_FALSE(DisplayBitmap);
    EXPECT_EQ(Header(DisplayInfo).biBitCount, 1) << "the display header is already the dither's";
    RECT update;
    EXPECT_TRUE(GetUpdateRect(window_, &update, FALSE));
}

// Half of 64x40 is 32x20; the dither is left pending, and the triple resize must first finish it,
// giving 96x60 at 1 bit rather than a resize of the undithered 4-bit rows.
TEST_F(EditCommands, APendingDitherIsFinishedBeforeTheNextCommand) {
    DecodeToScreen = 1;
    Open(Pattern4(64, 40));
    SendMessage(window_, WM_COMMAND, CMD_RESIZE_HALF, 0);
    SendMessage(window_, WM_COMMAND, CMD_MONO_DITHER, 0);
    ASSERT_EQ(DeferredDither.count, 2);
    // No paint in between: the resize must work on the dithered rows, not beside them.
    SendMessage(window_, WM_COMMAND, CMD_RESIZE_X3, 0);
    // UpdateWindow runs any paint still due; a count of 0 shows that no dither is left over for
    // it.
    UpdateWindow(window_);
    EXPECT_EQ(DeferredDither.count, 0);
    BITMAPINFOHEADER image = Header(ImageDib), display = Header(DisplayInfo);
    EXPECT_EQ(image.biBitCount, 1);
    EXPECT_EQ(image.biWidth, 96);
    EXPECT_EQ(image.biHeight, 60);
    EXPECT_EQ(display.biWidth, 96);
    EXPECT_EQ(display.biHeight, 60);
}

// Stripes alternating between two light grays are dithered to VGA colours, with an Escape already
// waiting; the picture stays loaded with whatever rows were done, and index 0 fills the rest.
TEST_F(EditCommands, EscapeDuringADitherFinishesThePictureInBlack) {
    Open(dibtest::MakeDib(60, 40, 8, Grays({255, 200}), [](int x, int) { return uint32_t(x & 1); }));
    // Press and release are queued before the command, so the dither finds the key during its
    // first check.
    PlatformKeyEvent(VK_ESCAPE, true);
    PlatformKeyEvent(VK_ESCAPE, false);
    Command(CMD_VGA_DITHER);
    EXPECT_EQ(StopRequested, 1);
    EXPECT_TRUE(ImageLoaded);
    BITMAPINFOHEADER h = Header(ImageDib);
    ASSERT_EQ(h.biBitCount, 4);
    ASSERT_EQ(h.biWidth, 60);
    // The rows are made bottom first: the bottom row was dithered before the key was seen, the top is black.
    dibtest::DibReader r(ImageDib);
    int lit = 0;
    // Reader row 39 is the bottom row.
    for (int x = 0; x < 60; ++x) lit += r.pixel(x, 39) != 0;
    EXPECT_GT(lit, 0);
    // The top half, rows 0 to 19, must be all index 0; only this half is checked.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(r.pixel(x, y), 0u) << x << "," << y;
    ExpectDisplayFollowsPicture();
}

TEST_F(EditCommands, YesToExitDuringADitherEndsWithoutShowingTheResult) {
    Open(dibtest::MakeDib(60, 40, 8, Grays({255, 200}), [](int x, int) { return uint32_t(x & 1); }));
    // The posted close waits in the queue until the dither looks at messages; the dither then asks
    // whether to exit, and the test answers yes.
    answer_ = IDYES;
    PostMessage(window_, WM_CLOSE, 0, 0);
    SendMessage(window_, WM_COMMAND, CMD_VGA_DITHER, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Exit Lumora?");
    EXPECT_EQ(QuitRequested, 1);
    // Agreeing to exit frees the picture and the display bitmap instead of showing the dither's
    // result.
    EXPECT_FALSE(ImageDib);
    EXPECT_FALSE(ImageLoaded);
    EXPECT_FALSE(DisplayBitmap);
    EXPECT_TRUE(IsWindow(window_)) << "the window goes at its next paint";
    // Handling the queued messages lets the window close.
    Pump();
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(EditCommands, APastedPictureKeepsItsOwnDepthWhenResized) {
    // 16 colours in 8-bit pixels, and 24 bits without a table: a display header made from the colour count
    // alone would describe other pixels.
    for (int bits : {8, 24}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        std::vector<RGBQUAD> table = bits == 8 ? Distinct(16) : std::vector<RGBQUAD>{};
        Paste(dibtest::MakeDib(10, 6, bits, table, [bits](int x, int y) {
            return bits == 8 ? uint32_t((x + y) % 16) : uint32_t(0x203040 * ((x + y) % 4 + 1));
        }));
        Command(CMD_RESIZE_X2);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        // The display header is a block of its own, not the picture's header reused.
        EXPECT_NE(DisplayInfo, ImageDib);
        EXPECT_EQ(Header(DisplayInfo).biBitCount, bits);
        EXPECT_EQ(Header(ImageDib).biWidth, 20);
        ExpectDisplayFollowsPicture();
    }
}

// Triple of 300x200 at 4 bits is 900x600, rows of 452 bytes, about 271200 bytes, which is far more
// than the 100000 allowed.
TEST_F(EditCommands, AResizeWithoutMemoryLeavesThePictureAsItWas) {
    Open(Pattern4(300, 200));
    std::vector<uint8_t> before = Picture();
    HGLOBAL image = ImageDib;
    // Room for the work buffers but not for the 9 times larger picture.
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 100000);
    Command(CMD_RESIZE_X3);
    // The budget is lifted before any ASSERT, so a failing assertion does not leave the limit in
    // place for later tests.
    PlatformSetMemoryBudget(0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "No Memory Available!");
    EXPECT_EQ(ImageDib, image);
    EXPECT_EQ(Picture(), before);
    EXPECT_TRUE(ImageLoaded);
    // The caption still shows the old size and colour count.
    EXPECT_EQ(Caption(), "Lumora (TEST.BMP 300x200x16 RGB)");
    ExpectDisplayFollowsPicture();
}

// Commands that need pixels in memory are grayed before any picture is open, enabled once one is,
// and grayed again when the pixels are freed.
TEST_F(EditCommands, GrayedWithoutPixels) {
    const UINT needPixels[] = {CMD_RESIZE_X2, CMD_RESIZE_THIRD, CMD_VGA_DITHER, CMD_MONO_DITHER,
                               CMD_MIRROR,    CMD_FLIP,         CMD_ROTATE,     CMD_GRAYS_256,
                               CMD_CONTRAST_UP, CMD_GAMMA_DOWN};
    for (UINT id : needPixels) EXPECT_TRUE(Grayed(id)) << id;
    Open(Pattern4(8, 8));
    for (UINT id : needPixels) EXPECT_FALSE(Grayed(id)) << id;
    // A picture drawn from its file has no pixels in memory.
    FreeDocumentBlock(ImageDib);
    DeleteObject(DisplayBitmap);
    DisplayBitmap = 0;
    for (UINT id : needPixels) EXPECT_TRUE(Grayed(id)) << id;
    // The commands are sent even though grayed; they must neither create pixels nor save a colour
    // table.
    Command(CMD_MIRROR);
    Command(CMD_CONTRAST_UP);
    EXPECT_FALSE(ImageDib);
    EXPECT_FALSE(SavedColorTable);
}

}  // namespace
}  // namespace edittest
