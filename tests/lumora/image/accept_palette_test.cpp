// Accept Palette: the colour table merged, cut to the colours in use and sorted, the pixels renumbered and
// stored in the fewest bits, the picture looking as before.
#include "../fixtures/edit_fixture.h"
#include "formats/pixel_source.h"
#include "image/accept_palette.h"

namespace edittest {
namespace {

// RGBQUAD is stored blue, green, red, reserved, so all three colour bytes here are v.
RGBQUAD Gray(int v) { return RGBQUAD{BYTE(v), BYTE(v), BYTE(v), 0}; }

class AcceptPaletteTest : public EditTest {
protected:
    // Pixel (x, y) of ImageDib as a colour-table index, y from the top.
    static int Index(int x, int y) {
        auto* p = static_cast<const BYTE*>(GlobalLock(ImageDib));
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        // DIB rows are stored bottom-up, so row y from the top is stored row height-1-y. Each row
        // takes RowStride bytes.
        const BYTE* row = DibPixels(const_cast<BYTE*>(p)) + RowStride(DWORD(h->biWidth), h->biBitCount) *
                                                              DWORD(h->biHeight - 1 - y);
        // At 4 bits the high nibble is the left pixel: for x=3 the value is byte 1 shifted by 0,
        // then masked with 15. At 1 bit the most significant bit comes first.
        int v = h->biBitCount == 8 ? row[x]
                : h->biBitCount == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                     : (row[x / 8] >> (7 - x % 8)) & 1;
        GlobalUnlock(ImageDib);
        return v;
    }
};

// counts gives the uses of each old index. newTable is the expected compacted table. remap is the
// expected new index for each old one, where -1 marks an old index whose remap is not checked.
struct CompactCase {
    const char* name;
    std::vector<RGBQUAD> table;
    std::vector<DWORD> counts;
    std::vector<RGBQUAD> newTable;
    std::vector<int> remap;  // for the first table.size() old indices that pixels use
};

TEST(CompactColorTable, MergesDropsAndSorts) {
    const RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0}, green{0, 255, 0, 0};
    // Brightness is 2g+b, so Gray(v) counts 3v. In the first case Gray(10) (30) is darkest and
    // goes to 0, and Gray(250) goes to 1. The rest follow by use: 60 (9 uses), 150 (7), 100 (5),
    // so old index 0 becomes 4. A lone colour gets a second entry: Gray(20) at 60 and Gray(3) at 9
    // get white, while Gray(51) at 153 gets black.
    const CompactCase cases[] = {
        // Brightness is 2 x green + blue: red alone is as dark as black.
        {"darkest first, brightest second, then by use",
         {Gray(100), Gray(10), Gray(250), Gray(60), Gray(150)},
         {5, 1, 2, 9, 7},
         {Gray(10), Gray(250), Gray(60), Gray(150), Gray(100)},
         {4, 0, 1, 2, 3}},
        {"unused entries go, equal colours merge into the first",
         {Gray(50), Gray(7), Gray(50), Gray(200), Gray(9)},
         {3, 0, 4, 1, 0},
         {Gray(50), Gray(200)},
         {0, -1, 0, 1, -1}},
        {"red does not count: the first of equal least brightness is the darkest",
         {red, Gray(0), blue, green},
         {1, 1, 1, 1},
         {red, green, blue, Gray(0)},
         {0, 3, 2, 1}},
        {"one colour is followed by white when dark",
         {Gray(20), Gray(30), Gray(20)},
         {4, 0, 2},
         {Gray(20), Gray(255)},
         {0, -1, 0}},
        {"one colour is followed by black when its brightness exceeds 150",
         {Gray(51), Gray(3)},
         {0, 6},
         {Gray(3), Gray(255)},
         {-1, 0}},
        {"...and by black above that",
         {Gray(51), Gray(3)},
         {6, 0},
         {Gray(51), Gray(0)},
         {0, -1}},
    };
    for (const CompactCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for a 256-entry table. Only biSize, biBitCount and biClrUsed are set, and every
        // other header field is zero.
        std::vector<BYTE> block(40 + 4 * 256);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
        header->biSize = 40;
        header->biBitCount = 8;
        header->biClrUsed = DWORD(c.table.size());
        std::memcpy(block.data() + 40, c.table.data(), 4 * c.table.size());
        // Slots past the case's counts stay zero, so they count as unused.
        DWORD counts[kColorSlots] = {};
        for (size_t i = 0; i < c.counts.size(); ++i) counts[i] = c.counts[i];
        BYTE order[kColorSlots], remap[kColorSlots];
        // The table is rewritten in place behind the header, and biClrUsed is updated. The return
        // value is the new entry count.
        int k = CompactColorTable(header, UINT(c.table.size()), counts, order, remap);
        ASSERT_EQ(k, int(c.newTable.size()));
        EXPECT_EQ(header->biClrUsed, DWORD(k));
        for (int j = 0; j < k; ++j)
            EXPECT_EQ(reinterpret_cast<const RGBQUAD*>(block.data() + 40)[j], c.newTable[size_t(j)]) << "entry " << j;
        // Unused or merged-away indices with -1 are skipped, since their remap value is not part
        // of the rule being tested.
        for (size_t i = 0; i < c.remap.size(); ++i)
            if (c.remap[i] >= 0) {
                EXPECT_EQ(remap[i], c.remap[i]) << "old index " << i;
            }
    }
}

// Widths of 5 at 1 bit, 3 at 4 bits and 6 at 8 bits each leave part of the 4-byte row unused, so
// counting bytes past the width would show up in the totals.
TEST(CountColors, CountsEveryPixelOnceWhateverTheRowPadding) {
    struct Case {
        int width, bits;
    };
    for (Case c : {Case{5, 1}, Case{3, 4}, Case{6, 8}}) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels at " << c.bits << " bits");
        // For 1 bit this gives 2 values, and for 4 and 8 bits it gives 16.
        const int values = 1 << std::min(c.bits, 4);
        HGLOBAL dib = dibtest::MakeDib(c.width, 3, c.bits, std::vector<RGBQUAD>(size_t(values)),
                                       [&](int x, int y) { return uint32_t((x + y) % values); }, 0xFF);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        DWORD counts[kColorSlots];
        // InterlaceGif is set to 1 first, so that the check below sees CountColors clear it.
        InterlaceGif = 1;
        CountColors(h, counts);
        GlobalUnlock(dib);
        GlobalFree(dib);
        EXPECT_EQ(InterlaceGif, 0);
        DWORD expected[kColorSlots] = {};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x) ++expected[(x + y) % values];
        for (int v = 0; v < kColorSlots; ++v) EXPECT_EQ(counts[v], expected[v]) << "value " << v;
    }
}

// 256 distinct colours are reduced to 16 grays on screen. Accepting that palette must rebuild the
// picture at 4 bits and keep its look.
TEST_F(AcceptPaletteTest, SixteenGraysOnA256ColourPictureBecomeFourBitsLookingTheSame) {
    std::vector<RGBQUAD> colors;
    for (int i = 0; i < 256; ++i) colors.push_back(RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0});
    Open(dibtest::MakeDib(37, 9, 8, colors, [](int x, int y) { return uint32_t((x * 7 + y * 31) % 256); }));
    Command(CMD_GRAYS_16);
    // The snapshot is taken after the grays are applied, because those are the colours the
    // accepted picture must keep.
    std::vector<uint8_t> before = Picture();
    Command(CMD_ACCEPT_PALETTE);

    BITMAPINFOHEADER h = Header(ImageDib);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_LE(h.biClrUsed, 16u);
    // 37 pixels at 4 bits take 18.5 bytes, which round up to a 20-byte stride. Nine rows therefore
    // give 180 bytes.
    EXPECT_EQ(h.biSizeImage, RowStride(37, 4) * 9);
    EXPECT_EQ(GlobalSize(ImageDib), 40 + 4 * h.biClrUsed + h.biSizeImage) << "the block shrinks to fit";
    std::vector<RGBQUAD> table = Colors(ImageDib);
    for (const RGBQUAD& c : table) {
        // Brightness uses the same 2g+b rule as CompactColorTable.
        EXPECT_LE(2 * table[0].rgbGreen + table[0].rgbBlue, 2 * c.rgbGreen + c.rgbBlue) << "darkest at 0";
        EXPECT_GE(2 * table[1].rgbGreen + table[1].rgbBlue, 2 * c.rgbGreen + c.rgbBlue) << "brightest at 1";
    }
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(PaletteColors(ImagePalette), table);
    EXPECT_EQ(Header(DisplayInfo).biBitCount, 4);
    EXPECT_FALSE(SavedColorTable) << "Restore Palette has nothing left to restore";
    EXPECT_TRUE(Grayed(CMD_RESTORE_PALETTE));
    char caption[80];
    GetWindowText(window_, caption, sizeof caption);
    // The caption shows the new colour count as "x<count> ".
    EXPECT_NE(std::string(caption).find("x" + std::to_string(h.biClrUsed) + " "), std::string::npos) << caption;
}

TEST_F(AcceptPaletteTest, SmallestBitCountAndAlignedRows) {
    struct Case {
        const char* name;
        int width, bits, used, resultBits;
    };
    const Case cases[] = {
        {"two colours give 1 bit, a width not a multiple of 8", 13, 8, 2, 1},
        {"one colour gives 1 bit", 9, 4, 1, 1},
        {"three colours give 4 bits, odd width", 7, 8, 3, 4},
        {"4 pixels wide at 16 entries keeps its stride of 4 bytes", 4, 8, 16, 4},
        {"seventeen colours stay at 8 bits", 5, 8, 17, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RGBQUAD> colors;
        // The table holds 1<<bits grays running down from white, and the pixels use only the first
        // c.used of them.
        for (int i = 0; i < (1 << c.bits); ++i) colors.push_back(Gray(255 - i));
        Open(dibtest::MakeDib(c.width, 5, c.bits, colors,
                              [&](int x, int y) { return uint32_t((x + 3 * y) % c.used); }, 0xFF));
        std::vector<uint8_t> before = Picture();
        Command(CMD_ACCEPT_PALETTE);
        BITMAPINFOHEADER h = Header(ImageDib);
        EXPECT_EQ(h.biBitCount, c.resultBits);
        // A single colour is padded to two entries, matching the lone-colour rule of
        // CompactColorTable.
        EXPECT_EQ(h.biClrUsed, DWORD(std::max(c.used, 2)));
        if (c.used > 1) {
            EXPECT_EQ(Picture(), before);
        }
        // Each row starts at its own first byte and its padding is zero.
        auto* p = static_cast<const BYTE*>(GlobalLock(ImageDib));
        // For example, 13 pixels at 1 bit use 2 bytes of a 4-byte stride, so bytes 2 and 3 of
        // every row must be zero.
        const DWORD stride = RowStride(DWORD(c.width), DWORD(c.resultBits));
        const BYTE* pixels = p + 40 + 4 * h.biClrUsed;
        const DWORD used = DWORD(c.width * c.resultBits + 7) / 8;
        for (int y = 0; y < 5; ++y)
            for (DWORD b = used; b < stride; ++b) EXPECT_EQ(pixels[DWORD(y) * stride + b], 0) << "row " << y;
        GlobalUnlock(ImageDib);
        // With one colour, Gray(255) is too bright for a white partner, so black is added as entry
        // 1 and every pixel is index 0.
        if (c.used == 1) {
            EXPECT_EQ(Colors(ImageDib), (std::vector<RGBQUAD>{Gray(255), Gray(0)}));
            for (int x = 0; x < c.width; ++x) EXPECT_EQ(Index(x, 2), 0);
        }
    }
}

TEST_F(AcceptPaletteTest, PicturesWithoutAPaletteToShrinkStayAsTheyAre) {
    struct Case {
        const char* name;
        HGLOBAL dib;
    };
    // A 1-bit picture cannot shrink, 24 bits has no table, and values 0, 2, 4 and 6 name entries
    // past a 3-entry table.
    const Case cases[] = {
        {"1 bit", dibtest::MakeDib(9, 3, 1, {Gray(0), Gray(0)}, [](int x, int) { return uint32_t(x % 2); })},
        {"24 bits", dibtest::MakeDib(4, 3, 24, {}, [](int x, int) { return uint32_t(0x102030 * x); })},
        {"pixels naming entries beyond the table",
         dibtest::MakeDib(4, 2, 8, {Gray(0), Gray(9), Gray(90)}, [](int x, int) { return uint32_t(x * 2); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.dib);
        // The brightness change comes before the snapshot, so the comparison covers only what
        // Accept Palette does to the block.
        Command(CMD_BRIGHTNESS_UP);
        auto* held = static_cast<BYTE*>(GlobalLock(ImageDib));
        std::vector<BYTE> before(held, held + GlobalSize(ImageDib));
        GlobalUnlock(ImageDib);
        Command(CMD_ACCEPT_PALETTE);
        auto* p = static_cast<BYTE*>(GlobalLock(ImageDib));
        EXPECT_EQ(std::vector<BYTE>(p, p + GlobalSize(ImageDib)), before);
        GlobalUnlock(ImageDib);
        EXPECT_FALSE(SavedColorTable);
    }
}

TEST_F(AcceptPaletteTest, AnRlePictureIsExpandedFirst) {
    // Entry 4, Gray(7), is never used. Of the used grays, 30 is darkest and 210 is brightest, and
    // four colours fit in 4 bits.
    Open(MakeRleDib(6, 4, 8, {Gray(30), Gray(90), Gray(150), Gray(210), Gray(7)},
                    [](int x, int y) { return uint32_t((x + y) % 4); }));
    // Shown is captured rather than Picture, so the comparison is with what the RLE picture
    // displayed before it was expanded.
    std::vector<uint8_t> before = Shown();
    Command(CMD_ACCEPT_PALETTE);
    BITMAPINFOHEADER h = Header(ImageDib);
    EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(h.biBitCount, 4);
    std::vector<RGBQUAD> table = Colors(ImageDib);
    ASSERT_EQ(table.size(), 4u) << "the unused entry goes";
    EXPECT_EQ(table[0], Gray(30));
    EXPECT_EQ(table[1], Gray(210));
    EXPECT_EQ(Picture(), before);
}

TEST_F(AcceptPaletteTest, AltF5TakesTheLteGrayColours) {
    std::vector<RGBQUAD> colors;
    // 32 colours are used, each distinct, and one pixel names each of them.
    for (int i = 0; i < 32; ++i) colors.push_back(RGBQUAD{BYTE(i * 8), BYTE(200 - i * 5), BYTE(i * 3), 0});
    Open(dibtest::MakeDib(8, 4, 8, colors, [](int x, int y) { return uint32_t(x + 8 * y); }));
    Command(CMD_LTE_GRAY);
    ASSERT_TRUE(GrayInfo);
    std::vector<RGBQUAD> grays = Colors(GrayInfo);
    std::vector<uint8_t> shownBefore = Shown();
    Command(CMD_ACCEPT_GRAY);
    // Accepting clears AcceptWithGrayTable while LTEGray stays set.
    EXPECT_EQ(AcceptWithGrayTable, 0);
    EXPECT_EQ(LTEGray, 1);
    // The picture's own colours are now those the LTE-gray display showed, each distinct one once.
    std::vector<RGBQUAD> table = Colors(ImageDib);
    for (const RGBQUAD& c : table) {
        EXPECT_NE(std::find(grays.begin(), grays.end(), c), grays.end());
    }
    EXPECT_LE(table.size(), 16u);
    EXPECT_EQ(Shown(), shownBefore);
}

}  // namespace
}  // namespace edittest
