/*
 * ResizeDib scales a packed DIB to a new size by replicating and dropping source pixels. When it
 * is handed a colour table, it also dithers the result into that table, spreading each pixel's
 * error to the right and into the next row. Each test builds a source with MakeDib, resizes it,
 * and reads the result through DibReader, checking pixels against SourceOf, header fields, colour
 * tables and row padding. Several globals steer the resize: the dither options, StopRequested,
 * QuitRequested, SavedColorTable, the row sink and its screen probe. The fixture therefore resets
 * them around every test, and the refusal cases check that no memory block outlives a failed
 * resize.
 */
#include "transforms/resize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../fixtures/dib_testing.h"
#include "dialogs/settings.h"
#include "formats/row_sink.h"
#include "formats/row_sink_screen.h"
#include "platform_control.h"
#include "shell/document.h"
#include "transforms/dither_colors.h"
#include "windows.h"

namespace {

using dibtest::DibReader;
using dibtest::MakeDib;
using dibtest::Rgb;

// Each test starts with every dither option and the stop and quit flags off, so only the test's
// own settings affect the choices. TearDown sets CompensatedDither back to 1 and detaches any
// screen probe, so no callback from one test fires in the next.
class Resize : public ::testing::Test {
protected:
    void SetUp() override {
        CompensatedDither = 0;
        ShadowDither = 0;
        WinVGADither = 0;
        StopRequested = 0;
        QuitRequested = 0;
    }
    void TearDown() override {
        CompensatedDither = 1;
        ShadowDither = 0;
        WinVGADither = 0;
        StopRequested = 0;
        QuitRequested = 0;
        SetRowSinkScreenProbe(nullptr);
    }
};

// Gives a fixed but varied pixel value for (x, y) that fits the depth, so a moved or mixed-up
// pixel shows as a mismatch. Below 24 bits the value is reduced modulo 2^bits: at 4 bits, (2, 1)
// gives 14 + 3 + 10 = 27, and 27 % 16 = 11. At 24 bits, multiplying by the constant spreads the
// value over all three bytes before the mask keeps the low 24 bits.
uint32_t Value(int bits, int x, int y) {
    uint32_t v = uint32_t(x * 7 + y * 3 + x * y * 5);
    return bits == 24 ? (v * 2654435761u) & 0xFFFFFF : v % (1u << bits);
}

// Output position k of N takes source position ceil((k + 1) * S / N) - 1, counted in storage order.
int SourceOf(int k, int s, int n) { return ((k + 1) * s + n - 1) / n - 1; }

// Every depth is resized through shrinking, growing and mixed cases, including 1 x 1 pictures at
// either end.
TEST_F(Resize, ReplicatesAndDropsByTheScalingRule) {
    struct Size {
        int w, h;
    };
    const std::pair<Size, Size> cases[] = {
        {{4, 4}, {2, 2}}, {{2, 2}, {4, 4}},  {{2, 3}, {3, 2}}, {{5, 7}, {3, 11}},
        {{3, 1}, {7, 5}}, {{10, 9}, {1, 1}}, {{1, 1}, {5, 3}}, {{13, 6}, {9, 13}},
    };
    for (int bits : {1, 4, 8, 24}) {
        for (const auto& [src, dst] : cases) {
            SCOPED_TRACE(std::to_string(bits) + " bits " + std::to_string(src.w) + "x" + std::to_string(src.h) +
                         " to " + std::to_string(dst.w) + "x" + std::to_string(dst.h));
            // Palette depths get a table with one distinct colour per possible index, so an index
            // copied wrongly cannot match by chance; 24-bit sources get no table.
            auto colors = bits == 24 ? std::vector<RGBQUAD>{} : dibtest::DistinctColors(1 << bits);
            HGLOBAL dib = MakeDib(
                src.w, src.h, bits, colors, [&](int x, int y) { return Value(bits, x, y); }, 0xEE);
            // A null table with count 0 asks for a plain resize, which keeps the source depth and
            // colour table, as checked below.
            HGLOBAL out = ResizeDib(dib, int16_t(dst.w), int16_t(dst.h), nullptr, 0, HDC(), nullptr);
            ASSERT_TRUE(out);
            DibReader r(out);
            ASSERT_EQ(r.width(), dst.w);
            ASSERT_EQ(r.height(), dst.h);
            EXPECT_EQ(r.bits(), bits);
            // Rows are padded to whole four-byte words: a 24-bit row of width 3 needs 9 bytes and
            // is stored in 12.
            EXPECT_EQ(r.hdr.biSizeImage, dibtest::Stride(dst.w, bits) * DWORD(dst.h));
            if (!colors.empty()) {
                EXPECT_EQ(std::memcmp(r.colors(), colors.data(), colors.size() * 4), 0);
            }
            // Bytes past the last pixel of each row must be zero in the result.
            EXPECT_TRUE(r.paddingIsZero());
            // Rows are read from the top, but the rule is applied in storage order, which counts
            // from the bottom. So t is turned into a stored row, mapped through SourceOf, and
            // turned back. For 2 rows grown to 4, stored rows 0, 1, 2 and 3 take source rows 0, 0,
            // 1 and 1: for example (2·2 + 3) / 4 − 1 = 0 and (3·2 + 3) / 4 − 1 = 1.
            for (int t = 0; t < dst.h; ++t) {
                int storedSource = SourceOf(dst.h - 1 - t, src.h, dst.h);
                int sy = src.h - 1 - storedSource;
                for (int k = 0; k < dst.w; ++k)
                    ASSERT_EQ(r.pixel(k, t), Value(bits, SourceOf(k, src.w, dst.w), sy)) << k << "," << t;
            }
            GlobalFree(out);
            GlobalFree(dib);
        }
    }
}

// With the same size and no table, the header, colour table and pixel bytes come out byte for byte
// as they went in.
TEST_F(Resize, SameSizeWithoutTableIsACopy) {
    auto colors = dibtest::DistinctColors(256);
    HGLOBAL dib = MakeDib(11, 6, 8, colors, [](int x, int y) { return Value(8, x, y); });
    HGLOBAL out = ResizeDib(dib, 11, 6, nullptr, 0, HDC(), nullptr);
    EXPECT_EQ(DibReader(out).bytes, DibReader(dib).bytes);
    GlobalFree(out);
    GlobalFree(dib);
}

// The table's length picks the output depth: 2 entries give 1 bit, 3 to 16 give 4 bits, and 17 or
// more give 8 bits. biClrUsed records the count and only that many entries are stored. So for 3
// entries the block is 40 + 3·4 + 4·4 = 68 bytes, each 7-pixel row at 4 bits taking one word.
TEST_F(Resize, TargetTableSetsDepthAndColourTable) {
    struct Case {
        int count;
        int bits;
    } cases[] = {{2, 1}, {3, 4}, {16, 4}, {17, 8}, {40, 8}};
    auto targets = dibtest::DistinctColors(40);
    // Entries 0 and 1 are made black and white so that the two-entry case is a plain
    // black-and-white table.
    targets[0] = Rgb(0, 0, 0);
    targets[1] = Rgb(255, 255, 255);
    HGLOBAL dib = MakeDib(9, 5, 24, {}, [](int x, int y) { return Value(24, x, y); });
    for (const auto& c : cases) {
        HGLOBAL out = ResizeDib(dib, 7, 4, targets.data(), int16_t(c.count), HDC(), nullptr);
        ASSERT_TRUE(out);
        DibReader r(out);
        EXPECT_EQ(r.bits(), c.bits) << c.count;
        EXPECT_EQ(int(r.hdr.biClrUsed), c.count);
        EXPECT_EQ(std::memcmp(r.colors(), targets.data(), size_t(c.count) * 4), 0);
        EXPECT_EQ(GlobalSize(out), 40 + DWORD(c.count) * 4 + dibtest::Stride(7, c.bits) * 4);
        // No pixel may use an index at or past the count, even where the depth could hold more.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_LT(int(r.pixel(x, y)), c.count);
        GlobalFree(out);
    }
    GlobalFree(dib);
}

// The indices of a dithered picture in the order they were made: stored rows from the bottom, left to right.
std::vector<int> MadeOrder(const DibReader& r) {
    std::vector<int> v;
    for (int y = r.height() - 1; y >= 0; --y)
        for (int x = 0; x < r.width(); ++x) v.push_back(int(r.pixel(x, y)));
    return v;
}

TEST_F(Resize, MidGrayGoesWhiteAndCarriesItsError) {
    // (128,128,128) gives v = 1920 > 1913: white, e = -1905. Its 7/16 (-834) turns the next pixel black
    // (1086); below, -595 + the 3/16 of that black pixel (204) makes 1529: black; its carry (668) and the
    // shares from above (339 - 119) make the last one white.
    HGLOBAL dib = MakeDib(2, 2, 8, {Rgb(128, 128, 128)}, [](int, int) { return 0u; });
    HGLOBAL out = ResizeDib(dib, 2, 2, BlackWhiteColors, 2, HDC(), nullptr);
    // In made order the four pixels are bottom-left, bottom-right, top-left and top-right, which
    // gives white, black, black and white as traced above.
    EXPECT_EQ(MadeOrder(DibReader(out)), (std::vector<int>{1, 0, 0, 1}));
    GlobalFree(out);
    GlobalFree(dib);

    // Over a larger area mid-gray stays about half white.
    HGLOBAL wide = MakeDib(64, 64, 24, {}, [](int, int) { return 0x808080u; });
    HGLOBAL mono = ResizeDib(wide, 64, 64, BlackWhiteColors, 2, HDC(), nullptr);
    DibReader m(mono);
    int white = 0;
    for (int v : MadeOrder(m)) white += v;
    // Of 4096 pixels, 2048 ± 81 must be white, a tolerance of about two percent.
    EXPECT_NEAR(white, 64 * 64 / 2, 64 * 64 / 50);
    EXPECT_TRUE(m.paddingIsZero());
    GlobalFree(mono);
    GlobalFree(wide);
}

// Points the row sink at a one-row buffer of 8-bit indices, as the resize would for one row.
void SinkOneRow(std::vector<BYTE>& row, int width) {
    // The eight bytes start as 0xEE, so any byte DitherRow leaves unwritten stays visible. The
    // width is at most 8, since the stride covers one row of this buffer.
    row.assign(8, 0xEE);
    // The global RowSink is cleared before it is started, so no state from an earlier resize
    // carries into this row.
    RowSink = RowSinkRecord{};
    RowSinkSetup setup;
    setup.pixelArea = row.data();
    setup.pixelAreaBytes = DWORD(row.size());
    setup.rowStride = 8;
    setup.bitsPerPixel = 8;
    setup.width = width;
    setup.height = 1;
    setup.rowsStayAtBase = TRUE;
    setup.serveInterval = 1000;
    StartRowSink(RowSink, setup);
}

// DitherRow is called directly on one row of two pixels. The indices name source colours in gray,
// the chosen target indices go to out, and errors gathers the shares left for the row below.
TEST_F(Resize, ErrorSharesGoRightAndBelow) {
    std::vector<BYTE> out;
    // Two mid-gray pixels in black and white: white with e = -1905 (7/16 = -834 right, 1/16 = -119
    // below-right, 5/16 = -595 below, 3/16 = -357 below-left, dropped at the edge), then black with
    // e = 1086 (475 right, 68 below-right, 339 below, 204 below-left).
    const RGBQUAD gray[1] = {Rgb(128, 128, 128)};
    const BYTE indices[2] = {0, 0};
    int16_t errors[6] = {};
    SinkOneRow(out, 2);
    DitherRow(RowSink, indices, out.data(), 2, gray, BlackWhiteColors, 2, errors);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(errors[0], -595 + 204);
    // The first two error entries add up the shares landing under each pixel. Under the first
    // pixel: -595 from itself and 204 from the black one's below-left share. Under the second
    // pixel: 339 from itself and -119 from the white one's below-right share.
    EXPECT_EQ(errors[1], 339 - 119);

    // Colour: red 100 is nearer black (e = 100: 43 right, 31 below); then 143 is nearer red 255
    // (e = -112: -35 below, -21 below-left, -7 below-right of the first).
    const std::vector<RGBQUAD> table = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(255, 255, 255)};
    // Without a source palette the input is three bytes per pixel with red last, and the error row
    // carries three channels per pixel in the same order.
    const BYTE reds[6] = {0, 0, 100, 0, 0, 100};
    int16_t colorErrors[6] = {};
    SinkOneRow(out, 2);
    DitherRow(RowSink, reds, out.data(), 2, nullptr, table.data(), 3, colorErrors);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    // Entry 2 adds the first pixel's own below share of red to the second pixel's below-left
    // share. Entry 5 adds the second pixel's below share to the share the first pixel passed
    // below-right.
    EXPECT_EQ(std::vector<int16_t>(colorErrors, colorErrors + 6), (std::vector<int16_t>{0, 0, 31 - 21, 0, 0, -35 + 7}));
}

// Dithers one 24-bit pixel against a table and returns the chosen index. With a single pixel no
// carried error changes the pick, so this shows the plain nearest-colour search under whatever
// options are set.
int DitherOne(uint32_t rgb, const std::vector<RGBQUAD>& table) {
    HGLOBAL dib = MakeDib(1, 1, 24, {}, [&](int, int) { return rgb; });
    HGLOBAL out = ResizeDib(dib, 1, 1, table.data(), int16_t(table.size()), HDC(), nullptr);
    int v = int(DibReader(out).pixel(0, 0));
    GlobalFree(out);
    GlobalFree(dib);
    return v;
}

TEST_F(Resize, TieGoesToTheLowerIndex) {
    // (50,50,50) lies exactly between the grays 0 and 100.
    EXPECT_EQ(DitherOne(0x323232, {Rgb(0, 0, 0), Rgb(100, 100, 100), Rgb(200, 200, 200)}), 0);
    // Here index 0 is the gray 100, so the same answer now picks the other colour: on a tie the
    // lower index wins, whatever its colour.
    EXPECT_EQ(DitherOne(0x323232, {Rgb(100, 100, 100), Rgb(0, 0, 0), Rgb(200, 200, 200)}), 0);
}

TEST_F(Resize, LongTablesChooseAsShortOnesDo) {
    // Tables of up to 16 colours are searched four entries at a time, longer ones one by one. A 17th entry
    // repeating entry 0 can never win a tie, so both searches must pick the same indices everywhere.
    std::vector<RGBQUAD> seventeen(VgaDitherColors, VgaDitherColors + 16);
    seventeen.push_back(VgaDitherColors[0]);
    HGLOBAL dib = MakeDib(61, 47, 24, {}, [](int x, int y) { return Value(24, x, y); });
    HGLOBAL sixteen = ResizeDib(dib, 61, 47, VgaDitherColors, 16, HDC(), nullptr);
    HGLOBAL longer = ResizeDib(dib, 61, 47, seventeen.data(), 17, HDC(), nullptr);
    DibReader a(sixteen), b(longer);
    // Sixteen entries give a 4-bit result and seventeen an 8-bit one, so the two runs go through
    // the two search paths.
    EXPECT_EQ(a.bits(), 4);
    EXPECT_EQ(b.bits(), 8);
    EXPECT_EQ(MadeOrder(a), MadeOrder(b));
    GlobalFree(sixteen);
    GlobalFree(longer);
    GlobalFree(dib);
}

// With ShadowDither on, dark colours lose part of each channel before the search. The first case
// otherwise matches entry 4 exactly but turns black. For the second, 40 − 6, 60 − 6 and 90 − 6
// give (34, 54, 84), exactly entry 1. The third keeps entry 3.
TEST_F(Resize, ShadowDitherDeepensDarkColours) {
    const std::vector<RGBQUAD> table = {Rgb(0, 0, 0), Rgb(34, 54, 84), Rgb(40, 60, 90), Rgb(100, 40, 40),
                                        Rgb(10, 12, 15)};
    struct Case {
        uint32_t rgb;
        int plain;
        int shadowed;
    } cases[] = {
        {0x0A0C0F, 4, 0},  // (10,12,15): every channel below 16 turns black
        {0x283C5A, 2, 1},  // (40,60,90): loses min(40, 35, 6) = 6 from each channel
        {0x642828, 3, 3},  // (100,40,40): too bright to change
    };
    for (const auto& c : cases) {
        // The flag is set both ways for every case, so each colour is checked with and without
        // shadowing against the same table.
        ShadowDither = 0;
        EXPECT_EQ(DitherOne(c.rgb, table), c.plain) << std::hex << c.rgb;
        ShadowDither = 1;
        EXPECT_EQ(DitherOne(c.rgb, table), c.shadowed) << std::hex << c.rgb;
    }
}

TEST_F(Resize, WinVgaDitherSearchesItsOwnTable) {
    // (85,85,170) is entry 5 of the Windows VGA colours; among the VGA colours 128-gray (8) is nearest.
    EXPECT_EQ(DitherOne(0x5555AA, std::vector<RGBQUAD>(VgaDitherColors, VgaDitherColors + 16)), 8);
    // With WinVGADither on, the same colour gives index 5, yet the colour table written out is
    // still the one passed in.
    WinVGADither = 1;
    HGLOBAL dib = MakeDib(1, 1, 24, {}, [](int, int) { return 0x5555AAu; });
    HGLOBAL out = ResizeDib(dib, 1, 1, VgaDitherColors, 16, HDC(), nullptr);
    DibReader r(out);
    EXPECT_EQ(r.pixel(0, 0), 5u);
    EXPECT_EQ(std::memcmp(r.colors(), VgaDitherColors, 64), 0) << "the table passed is the one written";
    GlobalFree(out);
    GlobalFree(dib);
}

TEST_F(Resize, CompensationDarkensPaletteColoursOnly) {
    CompensatedDither = 1;
    ScreenGamma = 2.2f;
    // Gray 128 becomes 56 through 1 / 2.2: black. A 24-bit source is dithered without the mapping.
    HGLOBAL palette = MakeDib(1, 1, 8, {Rgb(128, 128, 128)}, [](int, int) { return 0u; });
    HGLOBAL out = ResizeDib(palette, 1, 1, BlackWhiteColors, 2, HDC(), nullptr);
    EXPECT_EQ(DibReader(out).pixel(0, 0), 0u);
    GlobalFree(out);
    GlobalFree(palette);
    HGLOBAL rgb = MakeDib(1, 1, 24, {}, [](int, int) { return 0x808080u; });
    out = ResizeDib(rgb, 1, 1, BlackWhiteColors, 2, HDC(), nullptr);
    // Without the darkening, gray 128 is past the black-and-white threshold and comes out white,
    // index 1.
    EXPECT_EQ(DibReader(out).pixel(0, 0), 1u);
    GlobalFree(out);
    GlobalFree(rgb);
}

// Every source depth is resized to widths 1 to 9, both plainly and dithered to black and white and
// to the VGA colours. This way the row ends fall on every position within a four-byte word.
TEST_F(Resize, PaddingIsZeroForEveryWidth) {
    for (int bits : {1, 4, 8, 24}) {
        auto colors = bits == 24 ? std::vector<RGBQUAD>{} : dibtest::DistinctColors(1 << bits);
        HGLOBAL dib = MakeDib(
            5, 3, bits, colors, [&](int x, int y) { return Value(bits, x, y); }, 0xFF);
        for (int width = 1; width <= 9; ++width) {
            for (int count : {0, 2, 16}) {
                const RGBQUAD* table = count == 2 ? BlackWhiteColors : count == 16 ? VgaDitherColors : nullptr;
                // Leave dirty memory behind for the result block to land on.
                HGLOBAL dirt = GlobalAlloc(GMEM_MOVEABLE, 40 + 64 + dibtest::Stride(width, 24) * 4);
                std::memset(GlobalLock(dirt), 0xFF, GlobalSize(dirt));
                GlobalUnlock(dirt);
                GlobalFree(dirt);
                HGLOBAL out = ResizeDib(dib, int16_t(width), 4, table, int16_t(count), HDC(), nullptr);
                ASSERT_TRUE(out);
                EXPECT_TRUE(DibReader(out).paddingIsZero()) << bits << " bits, width " << width << ", " << count;
                GlobalFree(out);
            }
        }
        GlobalFree(dib);
    }
}

// A probe that raises StopRequested at its first call acts as an early Escape. The resize still
// makes all 30 rows, but from some point on it writes index 0 only. So the all-white source shows
// a run of index 1 followed by nothing but 0.
TEST_F(Resize, StopFinishesThePictureInBlack) {
    for (int count : {2, 16}) {
        const RGBQUAD* table = count == 2 ? BlackWhiteColors : VgaDitherColors;
        RowSinkScreenProbe probe;
        probe.serveOne = [] {
            StopRequested = 1;  // Escape pressed while the first rows are made
            return FALSE;
        };
        SetRowSinkScreenProbe(&probe);
        HGLOBAL dib = MakeDib(37, 30, 24, {}, [](int, int) { return 0xFFFFFFu; });
        HGLOBAL out = ResizeDib(dib, 37, 30, table, int16_t(count), HDC(), nullptr);
        SetRowSinkScreenProbe(nullptr);
        ASSERT_TRUE(out);
        EXPECT_EQ(RowSink.rowsDone, 30) << "every row is still made";
        std::vector<int> made = MadeOrder(DibReader(out));
        size_t firstBlack = 0;
        while (firstBlack < made.size() && made[firstBlack] == 1) ++firstBlack;
        EXPECT_GT(firstBlack, 0u);
        EXPECT_LT(firstBlack, made.size());
        for (size_t i = firstBlack; i < made.size(); ++i) ASSERT_EQ(made[i], 0) << "pixel " << i << ", " << count;
        EXPECT_TRUE(DibReader(out).paddingIsZero());
        GlobalFree(out);
        GlobalFree(dib);
        // Cleared so that the second table starts unstopped.
        StopRequested = 0;
    }
}

// Unlike Stop, Quit ends the row loop early, yet a full-height picture is still returned.
TEST_F(Resize, QuitEndsEarlyWithThePartialResult) {
    RowSinkScreenProbe probe;
    probe.serveOne = [] {
        QuitRequested = 1;
        return FALSE;
    };
    SetRowSinkScreenProbe(&probe);
    HGLOBAL dib = MakeDib(50, 40, 24, {}, [](int x, int y) { return Value(24, x, y); });
    HGLOBAL out = ResizeDib(dib, 50, 40, VgaDitherColors, 16, HDC(), nullptr);
    ASSERT_TRUE(out);
    EXPECT_LT(RowSink.rowsDone, 40);
    EXPECT_EQ(DibReader(out).height(), 40);
    GlobalFree(out);
    GlobalFree(dib);
}

TEST_F(Resize, DrawsEachRowAtItsLineFromTheTop) {
    std::vector<int> lines;
    RowSinkScreenProbe probe;
    probe.drawRow = [&](const RowSinkRecord& sink) { lines.push_back(sink.currentRow); };
    SetRowSinkScreenProbe(&probe);
    HGLOBAL dib = MakeDib(3, 2, 24, {}, [](int, int) { return 0x102030u; });
    HGLOBAL out = ResizeDib(dib, 5, 4, VgaDitherColors, 16, HDC(7), nullptr);
    EXPECT_EQ(lines, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(RowSink.deviceContext, HDC()) << "the sink stops drawing when the resize ends";
    lines.clear();
    GlobalFree(out);
    out = ResizeDib(dib, 5, 4, nullptr, 0, HDC(7), nullptr);
    EXPECT_TRUE(lines.empty()) << "a plain resize draws nothing";
    GlobalFree(out);
    GlobalFree(dib);
}

// A plain resize leaves SavedColorTable alone, while a dithered one clears the handle, so the test
// does not free it.
TEST_F(Resize, DitheringDropsTheSavedColours) {
    HGLOBAL dib = MakeDib(2, 2, 24, {}, [](int, int) { return 0u; });
    SavedColorTable = GlobalAlloc(GHND, 64);
    HGLOBAL plain = ResizeDib(dib, 2, 2, nullptr, 0, HDC(), nullptr);
    EXPECT_TRUE(SavedColorTable);
    HGLOBAL dithered = ResizeDib(dib, 2, 2, BlackWhiteColors, 2, HDC(), nullptr);
    EXPECT_FALSE(SavedColorTable);
    GlobalFree(plain);
    GlobalFree(dithered);
    GlobalFree(dib);
}

// Zero and negative sizes, a null source and a 12-byte core header are all refused outright.
TEST_F(Resize, RefusesSizesAndHeadersItCannotHold) {
    HGLOBAL dib = MakeDib(4, 4, 8, dibtest::DistinctColors(4), [](int x, int) { return uint32_t(x); });
    EXPECT_FALSE(ResizeDib(dib, 0, 4, nullptr, 0, HDC(), nullptr));
    EXPECT_FALSE(ResizeDib(dib, 4, -3, nullptr, 0, HDC(), nullptr)) << "a size that wrapped negative";
    EXPECT_FALSE(ResizeDib(HGLOBAL(), 4, 4, nullptr, 0, HDC(), nullptr));

    HGLOBAL core = GlobalAlloc(GHND, 12 + 12 + 16);
    BITMAPCOREHEADER ch{12, 4, 4, 1, 8};
    std::memcpy(GlobalLock(core), &ch, 12);
    GlobalUnlock(core);
    EXPECT_FALSE(ResizeDib(core, 4, 4, nullptr, 0, HDC(), nullptr));
    GlobalFree(core);

    std::vector<BYTE> before = DibReader(dib).bytes;
    int blocks = PlatformLiveGlobalBlocks();
    // Each budget leaves room + 1 bytes above what is in use, never enough for a 20 x 20 result.
    // Each refusal must leave the same number of live blocks as before.
    for (uint64_t room : {0, 8, 40 + 16 + 20}) {
        PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + room + 1);
        EXPECT_FALSE(ResizeDib(dib, 20, 20, VgaDitherColors, 16, HDC(), nullptr)) << room;
        PlatformSetMemoryBudget(0);
        EXPECT_EQ(PlatformLiveGlobalBlocks(), blocks) << "work buffers are freed";
    }
    // With compensation on and only 40 bytes to spare, the resize fails again, and the source's
    // bytes must still equal the copy taken before the budgets.
    CompensatedDither = 1;
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 40);
    EXPECT_FALSE(ResizeDib(dib, 20, 20, BlackWhiteColors, 2, HDC(), nullptr));
    PlatformSetMemoryBudget(0);
    EXPECT_EQ(DibReader(dib).bytes, before) << "the colours are only mapped once every block was had";
    GlobalFree(dib);
}

}  // namespace
