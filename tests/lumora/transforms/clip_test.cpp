/*
 * Checks that ClipDib copies a rectangle out of a DIB at 1, 4, 8 and 24 bits, clamping the
 * rectangle in place to the picture's bounds. Source pictures are made with 0xFF row padding, and
 * every pixel is compared with its source position, so carried-over padding or misaligned bits
 * show up. The result must have tight rows, zero padding and a block holding exactly header, table
 * and pixels. An empty rectangle and a failed allocation give no result silently; a rectangle
 * outside the picture gives no result and one message box.
 */
#include "transforms/clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "../fixtures/dib_testing.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "windows.h"

namespace {

using dibtest::DibReader;
using dibtest::MakeDib;

uint32_t Value(int bits, int x, int y) {
    // A value that varies with position; for example, (2, 1) at 4 bits gives 10+11+6 = 27, then 27
    // mod 16 = 11. At 24 bits the product is masked to 24 bits.
    uint32_t v = uint32_t(x * 5 + y * 11 + x * y * 3);
    return bits == 24 ? (v * 2654435761u) & 0xFFFFFF : v % (1u << bits);
}

// 0xFF padding means any padding byte copied into the result would break the zero-padding check.
HGLOBAL Make(int bits, int w, int h) {
    std::vector<RGBQUAD> colors = bits == 24 ? std::vector<RGBQUAD>{} : dibtest::DistinctColors(1 << bits);
    return MakeDib(
        w, h, bits, colors, [&](int x, int y) { return Value(bits, x, y); }, 0xFF);
}

// Each coordinate is cast to int16_t so the RECT can be built with braces.
RECT Rect(int l, int t, int r, int b) { return RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

class Clip : public ::testing::Test {
protected:
    // The message box log is cleared so each test counts only its own boxes.
    void SetUp() override { PlatformMessageBoxLog().clear(); }
};

// Rectangles are clamped to the 19x7 picture: (-4,-2,100,50) becomes (0,0,19,7), and (12,4,30,20)
// becomes (12,4,19,7).
TEST_F(Clip, CutsTheRectangleAtEveryDepth) {
    struct Case {
        int bits;
        RECT rect;
        RECT clamped;
    } cases[] = {
        {1, Rect(3, 1, 14, 6), Rect(3, 1, 14, 6)},  // starts at bit 4 of byte 0
        {1, Rect(8, 0, 9, 7), Rect(8, 0, 9, 7)},    // one pixel wide
        {4, Rect(3, 2, 10, 5), Rect(3, 2, 10, 5)},  // starts with the low nibble of byte 1
        {4, Rect(4, 0, 7, 3), Rect(4, 0, 7, 3)},
        {8, Rect(2, 3, 17, 7), Rect(2, 3, 17, 7)},
        {24, Rect(5, 1, 8, 2), Rect(5, 1, 8, 2)},
        {8, Rect(-4, -2, 100, 50), Rect(0, 0, 19, 7)},  // larger than the image
        {4, Rect(12, 4, 30, 20), Rect(12, 4, 19, 7)},   // beyond the right and bottom edges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, left " + std::to_string(c.rect.left));
        HGLOBAL dib = Make(c.bits, 19, 7);
        RECT r = c.rect;
        HGLOBAL cut = ClipDib(dib, &r);
        ASSERT_TRUE(cut);
        EXPECT_EQ(r.left, c.clamped.left);
        EXPECT_EQ(r.right, c.clamped.right);
        EXPECT_EQ(r.top, c.clamped.top);
        EXPECT_EQ(r.bottom, c.clamped.bottom);
        DibReader out(cut);
        int w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.height(), h);
        // The pixel size is stride times height; for example, 11 pixels at 1 bit need 2 bytes,
        // padded to a stride of 4, and 5 rows make 20.
        EXPECT_EQ(out.hdr.biSizeImage, dibtest::Stride(w, c.bits) * DWORD(h));
        // 40 header bytes, 4 per table entry, then the pixels: the block holds nothing more.
        EXPECT_EQ(GlobalSize(cut), 40 + DWORD(out.colorCount()) * 4 + out.hdr.biSizeImage);
        EXPECT_TRUE(out.paddingIsZero());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out.pixel(x, y), Value(c.bits, r.left + x, r.top + y)) << x << "," << y;
        GlobalFree(cut);
        GlobalFree(dib);
    }
    EXPECT_TRUE(PlatformMessageBoxLog().empty());
}

// A single 1-bit column still needs 4-byte rows, and pixel 5 of the source must land in bit 7 of
// byte 0, the leftmost position.
TEST_F(Clip, OneBitColumnGivesFourByteRows) {
    HGLOBAL dib =
        MakeDib(12, 2, 1, dibtest::DistinctColors(2), [](int x, int y) { return uint32_t(x == 5 && y == 0); });
    RECT r = Rect(5, 0, 6, 2);
    HGLOBAL cut = ClipDib(dib, &r);
    DibReader out(cut);
    EXPECT_EQ(out.stride(), 4u);
    EXPECT_EQ(std::vector<BYTE>(out.row(0), out.row(0) + 4), (std::vector<BYTE>{0x80, 0, 0, 0}));
    EXPECT_EQ(std::vector<BYTE>(out.row(1), out.row(1) + 4), (std::vector<BYTE>{0x00, 0, 0, 0}));
    GlobalFree(cut);
    GlobalFree(dib);
}

TEST_F(Clip, EmptyOrOutsideSelectionsGiveNothing) {
    HGLOBAL dib = Make(8, 10, 10);
    // left equals right, so this selection has zero width.
    RECT empty = Rect(4, 4, 4, 9);
    EXPECT_FALSE(ClipDib(dib, &empty));
    EXPECT_TRUE(PlatformMessageBoxLog().empty()) << "an empty selection is silent";
    // left 10 equals the width, so no column is inside the picture.
    RECT outside = Rect(10, 2, 15, 5);
    EXPECT_FALSE(ClipDib(dib, &outside));
    ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
    EXPECT_EQ(PlatformMessageBoxLog()[0].text, "Clip Range Out of Bounds");
    // 0x30 in the icon bits is the exclamation icon.
    EXPECT_EQ(PlatformMessageBoxLog()[0].type & 0xF0, 0x30u);
    {
        // Only 16 bytes are allowed beyond what is in use, too few for any result.
        testsupport::ScopedMemoryBudget budget(PlatformGlobalBytesInUse() + 16);
        RECT fine = Rect(0, 0, 5, 5);
        EXPECT_FALSE(ClipDib(dib, &fine)) << "no memory: no result, no message";
    }
    EXPECT_EQ(PlatformMessageBoxLog().size(), 1u);
    GlobalFree(dib);
}

}  // namespace
