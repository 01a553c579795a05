// Bitmap conversions and the re-capture of the document's picture through the display.
#include "../fixtures/edit_fixture.h"
#include "image/palette_adjust.h"
#include "scoped_state.h"

namespace edittest {
namespace {

class Conversions : public EditTest {
protected:
    // Twelve indices stepping by one across and two down, e.g. (3, 4) gives 11.
    static uint32_t Value(int x, int y) { return uint32_t((x + 2 * y) % 12); }
    void OpenPattern(int width, int height) { Open(dibtest::MakeDib(width, height, 8, Distinct(12), Value)); }
};

TEST_F(Conversions, CropAndCopyTakeTheirPartOfTheBitmap) {
    OpenPattern(200, 100);
    RECT part{10, 20, 110, 70};
    // The rectangle covers x 10-109 and y 20-69, giving a 100×50 bitmap.
    HBITMAP crop = CropBitmap(DisplayBitmap, &part);
    ASSERT_TRUE(crop);
    BITMAP bm{};
    GetObject(crop, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 50);
    HGLOBAL dib = CaptureDibFromBitmap(crop, BI_RGB, 0, ImagePalette);
    ASSERT_TRUE(dib);
    EXPECT_EQ(Header(dib).biBitCount, 8) << "0 bits: the bitmap's own depth";
    dibtest::DibReader r(dib);
    const std::vector<RGBQUAD> colors = Distinct(12);
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 9) {
            const RGBQUAD& c = r.colors()[r.pixel(x, y)];
            // Crop pixel (x, y) is picture pixel (x + 10, y + 20).
            ASSERT_EQ(c, colors[Value(x + 10, y + 20)]) << x << "," << y;
        }
    GlobalFree(dib);
    DeleteObject(crop);

    HBITMAP copy = CopyBitmap(DisplayBitmap);
    HGLOBAL whole = CaptureDibFromBitmap(copy, BI_RGB, 8, ImagePalette);
    std::swap(copy, DisplayBitmap);
    HGLOBAL original = CaptureDibFromBitmap(DisplayBitmap, BI_RGB, 8, ImagePalette);
    std::swap(copy, DisplayBitmap);
    EXPECT_EQ(dibtest::DibReader(whole).bytes, dibtest::DibReader(original).bytes);
    GlobalFree(whole);
    GlobalFree(original);
    DeleteObject(copy);

    // A rectangle of zero width yields no bitmap.
    RECT empty{5, 5, 5, 9};
    EXPECT_FALSE(CropBitmap(DisplayBitmap, &empty));
    EXPECT_FALSE(CaptureDibFromBitmap(HBITMAP(), BI_RGB, 8, HPALETTE()));
}

TEST_F(Conversions, ARecaptureWhileASelectionExistsHoldsTheWholePicture) {
    for (int16_t keepBitmaps : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "UseDisplayBitmaps " << keepBitmaps);
        OpenPattern(60, 40);
        std::vector<uint8_t> before = Picture();
        UseDisplayBitmaps = keepBitmaps;
        // Without a display bitmap, the recapture must make one of its own.
        if (!keepBitmaps) DeleteObject(DisplayBitmap), DisplayBitmap = 0;
        SetRect(&SelectionRect, 5, 5, 20, 15);
        // Even with a selection set, the recapture covers the whole 60×40 picture, not the 15×10
        // part.
        ASSERT_TRUE(RecaptureImageDib(BI_RLE8, 8));
        BITMAPINFOHEADER h = Header(ImageDib);
        EXPECT_EQ(h.biCompression, DWORD(BI_RLE8));
        EXPECT_EQ(h.biWidth, 60);
        EXPECT_EQ(h.biHeight, 40);
        EXPECT_TRUE(ImageDibCompressed);
        EXPECT_EQ(Header(DisplayInfo).biCompression, DWORD(BI_RLE8));
        // A bitmap made only for the capture is kept only while UseDisplayBitmaps is set.
        EXPECT_EQ(bool(DisplayBitmap), bool(keepBitmaps)) << "a bitmap made for the capture is kept only by the rule";
        // Back to plain rows: the same picture.
        ASSERT_TRUE(RecaptureImageDib(BI_RGB, 8));
        EXPECT_FALSE(ImageDibCompressed);
        EXPECT_EQ(Picture(), before);
        EXPECT_EQ(SelectionRect.right, 20) << "the selection is left alone";
    }
}

TEST_F(Conversions, ADepthChangeBringsTheDisplayAlong) {
    OpenPattern(30, 20);
    // Graying to 16 levels saves the former colour table.
    GrayPalette(window_, ImageDib, 16);
    ASSERT_TRUE(SavedColorTable);
    ASSERT_TRUE(RecaptureImageDib(BI_RGB, 4));
    BITMAPINFOHEADER h = Header(ImageDib);
    EXPECT_EQ(h.biBitCount, 4);
    BITMAPINFOHEADER d = Header(DisplayInfo);
    EXPECT_EQ(d.biBitCount, 4);
    EXPECT_EQ(d.biClrUsed, 16u);
    // The palette, the display header and the displayed pixels all follow the new 4-bit colour
    // table.
    EXPECT_EQ(PaletteColors(ImagePalette), Colors(ImageDib));
    ASSERT_TRUE(DisplayBitmap);
    EXPECT_EQ(Shown(), Picture());
    EXPECT_FALSE(SavedColorTable) << "the saved colours belonged to the former picture";
}

TEST_F(Conversions, AQuickDitheredPictureIsCapturedAtTheDepthAskedFor) {
    // While it is quick-dithered the display header reads 4 bits; the picture itself has 8.
    testsupport::ScopedValue quick(QuickDither, 1);
    Open(dibtest::MakeDib(30, 20, 8, Distinct(40), [](int x, int y) { return uint32_t((x + y) % 40); }));
    ASSERT_TRUE(QuickDitherTable);
    ASSERT_EQ(Header(DisplayInfo).biBitCount, 4);
    ASSERT_TRUE(RecaptureImageDib(BI_RGB, 4));
    EXPECT_EQ(Header(ImageDib).biBitCount, 4);
    // At 16 colours the picture is below the 17 at which quick dithering starts.
    EXPECT_FALSE(QuickDitherTable) << "16 colours are shown as they are";
    EXPECT_EQ(Shown(), Picture());
}

TEST_F(Conversions, NothingToRecapture) {
    EXPECT_FALSE(RecaptureImageDib(BI_RGB, 8)) << "no picture";
    OpenPattern(10, 10);
    HGLOBAL image = ImageDib;
    // A picture already in the requested form returns its own handle without a new capture.
    EXPECT_EQ(RecaptureImageDib(BI_RGB, 8), image) << "already in that form";
    // The capture cannot be had: the picture stays as it was.
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 64);
    EXPECT_FALSE(RecaptureImageDib(BI_RGB, 24));
    PlatformSetMemoryBudget(0);
    EXPECT_EQ(ImageDib, image);
    // After the failure both the image and its display header keep their 8-bit form.
    EXPECT_EQ(Header(DisplayInfo).biBitCount, 8);
}

}  // namespace
}  // namespace edittest
