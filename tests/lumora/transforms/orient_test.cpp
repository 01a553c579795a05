/*
 * Checks the three orientation transforms on 1-, 4-, 8- and 24-bit pictures of many widths.
 * MirrorDib and FlipDib change the DIB in place; RotateDib returns a new DIB turned clockwise and
 * leaves the source alone. Pictures are built with a marked padding byte, so the tests can see
 * that the transforms leave zero padding. Applying mirror or flip twice, or rotate four times,
 * must give back the original bytes. Under a memory budget, a transform that cannot get its buffer
 * does nothing.
 */
#include "transforms/orient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../fixtures/dib_testing.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "windows.h"

namespace {

using dibtest::DibReader;
using dibtest::MakeDib;

struct Shape {
    int bits;
    int width;
    int height;
};
// Odd widths put the last pixel inside a byte (1 and 4 bits) and leave padding in every row.
const Shape kShapes[] = {{1, 1, 1}, {1, 10, 3}, {1, 13, 7}, {1, 33, 2}, {4, 1, 2},  {4, 3, 5},  {4, 6, 4},
                         {4, 9, 3}, {8, 1, 1},  {8, 5, 4},  {8, 7, 9},  {24, 1, 3}, {24, 3, 2}, {24, 5, 5}};

uint32_t Value(int bits, int x, int y) {
    // For example, (2, 3) at 4 bits gives 14+39+6 = 59, then 59 mod 16 = 11; 24-bit values are
    // masked to 24 bits.
    uint32_t v = uint32_t(x * 7 + y * 13 + x * y);
    if (bits == 24) return (v * 2654435761u) & 0xFFFFFF;
    return v % (1u << bits);
}

// The padding byte fills the unused end of each row, so a test can tell whether a transform zeroes
// it or copies it along.
HGLOBAL MakeShape(const Shape& s, BYTE padding) {
    std::vector<RGBQUAD> colors = s.bits == 24 ? std::vector<RGBQUAD>{} : dibtest::DistinctColors(1 << s.bits);
    return MakeDib(
        s.width, s.height, s.bits, colors, [&](int x, int y) { return Value(s.bits, x, y); }, padding);
}

std::string Name(const Shape& s) {
    return std::to_string(s.bits) + " bits " + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Starting with 0xA5 padding, one mirror must reverse each row and zero the padding, and a second
// mirror must match, byte for byte, a picture freshly built with zero padding.
TEST(Mirror, ReversesEveryRowAndZeroesThePadding) {
    for (const auto& s : kShapes) {
        SCOPED_TRACE(Name(s));
        HGLOBAL dib = MakeShape(s, 0xA5);
        MirrorDib(dib);
        DibReader once(dib);
        EXPECT_TRUE(once.paddingIsZero());
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ(once.pixel(x, y), Value(s.bits, s.width - 1 - x, y)) << x << "," << y;
        MirrorDib(dib);
        HGLOBAL clean = MakeShape(s, 0);
        EXPECT_EQ(DibReader(dib).bytes, DibReader(clean).bytes) << "mirroring twice is the identity, with zero padding";
        GlobalFree(dib);
        GlobalFree(clean);
    }
}

TEST(Mirror, PacksNibblesAndBitsFromTheLeft) {
    // Width 3 at 4 bits: pixel 2 (high nibble of byte 1) becomes the high nibble of byte 0.
    HGLOBAL four = MakeDib(3, 1, 4, dibtest::DistinctColors(16), [](int x, int) { return uint32_t(x + 1); });
    MirrorDib(four);
    DibReader f(four);
    // Pixels 1, 2, 3 were stored as bytes 0x12, 0x30; mirrored, they read 3, 2, 1, stored as 0x32,
    // 0x10.
    EXPECT_EQ(f.row(0)[0], 0x32);
    EXPECT_EQ(f.row(0)[1], 0x10);
    // Width 10 at 1 bit: pixel 9 moves to position 0 and pixel 0 to position 9.
    HGLOBAL one = MakeDib(10, 1, 1, dibtest::DistinctColors(2), [](int x, int) { return uint32_t(x == 9); });
    MirrorDib(one);
    DibReader o(one);
    // Bit 7 of byte 0 is pixel 0, so 0x80 means the set pixel moved from position 9 to the left
    // end.
    EXPECT_EQ(o.row(0)[0], 0x80);
    EXPECT_EQ(o.row(0)[1], 0x00);
    GlobalFree(four);
    GlobalFree(one);
}

TEST(Mirror, KeepsTheByteOrderOfEachColourPixel) {
    // Red, green, blue becomes blue, green, red, each pixel's bytes unchanged.
    HGLOBAL dib = MakeDib(3, 1, 24, {}, [](int x, int) { return 0xFF0000u >> (8 * x); });
    MirrorDib(dib);
    DibReader r(dib);
    EXPECT_EQ(r.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(r.pixel(1, 0), 0x00FF00u);
    EXPECT_EQ(r.pixel(2, 0), 0xFF0000u);
    GlobalFree(dib);
}

// Flipping swaps rows top for bottom; twice must give back the original bytes exactly.
TEST(Flip, ReversesTheRowsAndTwiceIsTheIdentity) {
    for (const auto& s : kShapes) {
        SCOPED_TRACE(Name(s));
        HGLOBAL dib = MakeShape(s, 0);
        HGLOBAL original = MakeShape(s, 0);
        FlipDib(dib);
        DibReader once(dib);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) ASSERT_EQ(once.pixel(x, y), Value(s.bits, x, s.height - 1 - y));
        FlipDib(dib);
        EXPECT_EQ(DibReader(dib).bytes, DibReader(original).bytes);
        GlobalFree(dib);
        GlobalFree(original);
    }
}

TEST(Rotate, TurnsClockwiseAndFourTurnsAreTheIdentity) {
    for (const auto& s : kShapes) {
        SCOPED_TRACE(Name(s));
        // The 0x5A padding must not reach the new picture, whose rows have their own padding.
        HGLOBAL dib = MakeShape(s, 0x5A);
        HGLOBAL turned = RotateDib(dib);
        ASSERT_TRUE(turned);
        DibReader r(turned);
        ASSERT_EQ(r.width(), s.height);
        ASSERT_EQ(r.height(), s.width);
        // Rows are now as long as the old height, so biSizeImage is the stride of that width times
        // the old width.
        EXPECT_EQ(r.hdr.biSizeImage, dibtest::Stride(s.height, s.bits) * DWORD(s.width));
        // The colour table is copied unchanged.
        EXPECT_EQ(std::memcmp(r.colors(), DibReader(dib).colors(), size_t(r.colorCount()) * 4), 0);
        EXPECT_TRUE(r.paddingIsZero());
        // Source pixel (x, y) lands at (H - 1 - y, x).
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) ASSERT_EQ(r.pixel(s.height - 1 - y, x), Value(s.bits, x, y));
        // Three more turns complete a full circle; each step's input is freed once the next
        // picture exists.
        HGLOBAL h = turned;
        for (int i = 0; i < 3; ++i) {
            HGLOBAL next = RotateDib(h);
            ASSERT_TRUE(next);
            GlobalFree(h);
            h = next;
        }
        HGLOBAL clean = MakeShape(s, 0);
        EXPECT_EQ(DibReader(h).bytes, DibReader(clean).bytes);
        GlobalFree(h);
        GlobalFree(clean);
        GlobalFree(dib);
    }
}

TEST(Rotate, LeftColumnReadUpwardsBecomesTheTopRow) {
    // Width 2, height 3: rows from the top (1 2), (3 4), (5 6).
    HGLOBAL dib = MakeDib(2, 3, 8, dibtest::DistinctColors(8), [](int x, int y) { return uint32_t(1 + x + 2 * y); });
    HGLOBAL r = RotateDib(dib);
    DibReader t(r);
    // Left column read upwards, 5 3 1, becomes the top row; the right column, 6 4 2, becomes the
    // second.
    EXPECT_EQ(std::vector<uint32_t>({t.pixel(0, 0), t.pixel(1, 0), t.pixel(2, 0)}), (std::vector<uint32_t>{5, 3, 1}));
    EXPECT_EQ(std::vector<uint32_t>({t.pixel(0, 1), t.pixel(1, 1), t.pixel(2, 1)}), (std::vector<uint32_t>{6, 4, 2}));
    GlobalFree(dib);
    GlobalFree(r);
}

TEST(Rotate, ShortOfMemoryLeavesTheImage) {
    HGLOBAL dib = MakeShape({8, 50, 40}, 0);
    std::vector<BYTE> before = DibReader(dib).bytes;
    {
        // 100 spare bytes: too few for a whole rotated picture, enough for a mirror's row buffer
        // of 52 bytes.
        testsupport::ScopedMemoryBudget budget(PlatformGlobalBytesInUse() + 100);
        EXPECT_FALSE(RotateDib(dib));
        EXPECT_TRUE(MirrorDib(dib));  // its row buffer fits in 100 bytes
        budget.Set(PlatformGlobalBytesInUse() + 10);
        EXPECT_FALSE(MirrorDib(dib));  // no room for the row buffer: nothing happens
    }
    // Only the one successful mirror shows: the refused rotate and the refused mirror left the
    // pixels as they were.
    HGLOBAL mirrored =
        MakeDib(50, 40, 8, dibtest::DistinctColors(256), [](int x, int y) { return Value(8, 49 - x, y); });
    EXPECT_EQ(DibReader(dib).bytes, DibReader(mirrored).bytes);
    GlobalFree(mirrored);
    GlobalFree(dib);
}

}  // namespace
