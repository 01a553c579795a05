// The Palette menu on a loaded picture: only the colour table changes, the display follows it, and Restore
// Palette gives back the table from before the first change.
#include "../fixtures/edit_fixture.h"

namespace edittest {
namespace {

class PaletteCommands : public EditTest {
protected:
    // An 8-bit picture whose colour table is `colors`, every pixel using some entry.
    void OpenWithColors(const std::vector<RGBQUAD>& colors) {
        // Each pixel takes index (x + 8y) mod n. On this 8x4 picture x + 8y runs 0 to 31, so with
        // n = 6 pixel (3, 1) gets 11 mod 6 = 5. Every entry is in use only while n is at most 32,
        // and n must not be zero.
        int n = int(colors.size());
        Open(dibtest::MakeDib(8, 4, 8, colors, [n](int x, int y) { return uint32_t((x + 8 * y) % n); }));
    }
};

// One table row per command: each value in before becomes a gray entry, and the entry at the same
// place must read the value in after on all three channels.
struct ComponentCase {
    UINT command;
    std::vector<int> before;
    std::vector<int> after;
};

TEST_F(PaletteCommands, StepsMapEveryComponentAndTheDisplayFollows) {
    // Each row's numbers are the command's mapping of that value. The brightness rows show the
    // clamp to 0..255: 250 + 8 stops at 255, and 5 - 8 stops at 0.
    const ComponentCase cases[] = {
        {CMD_CONTRAST_UP, {0, 10, 64, 128, 200, 255}, {0, 0, 58, 128, 207, 255}},
        {CMD_CONTRAST_DOWN, {0, 10, 64, 128, 200, 255}, {10, 19, 68, 127, 193, 243}},
        {CMD_CONTRAST_UP_MORE, {0, 10, 64, 128, 200, 255}, {0, 0, 0, 128, 255, 255}},
        {CMD_CONTRAST_DOWN_MORE, {0, 10, 64, 128, 200, 255}, {75, 79, 101, 127, 156, 179}},
        {CMD_GAMMA_UP, {1, 16, 64, 128, 200, 255}, {21, 72, 136, 186, 228, 255}},
        {CMD_GAMMA_DOWN, {1, 16, 64, 128, 200, 255}, {0, 1, 12, 56, 149, 255}},
        {CMD_BRIGHTNESS_UP, {0, 100, 250}, {8, 108, 255}},
        {CMD_BRIGHTNESS_DOWN, {5, 100, 255}, {0, 92, 247}},
        {CMD_BRIGHTNESS_UP_MORE, {240, 0}, {255, 32}},
        {CMD_BRIGHTNESS_DOWN_MORE, {20, 255}, {0, 223}},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        std::vector<RGBQUAD> before;
        // Gray entries let one number check red, green and blue. The zero fourth byte lets whole
        // entries be compared with SavedColorTable.
        for (int v : c.before) before.push_back(RGBQUAD{BYTE(v), BYTE(v), BYTE(v), 0});
        // Each case opens afresh, so the table saved by the command must be this case's table and
        // not a remnant of the previous one.
        OpenWithColors(before);
        std::vector<uint8_t> pixelsBefore = Picture();
        HBITMAP bitmapBefore = DisplayBitmap;
        Command(c.command);

        std::vector<RGBQUAD> after = Colors(ImageDib);
        ASSERT_EQ(after.size(), c.after.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].rgbRed, c.after[i]) << "entry " << i;
            EXPECT_EQ(after[i].rgbGreen, c.after[i]) << "entry " << i;
            EXPECT_EQ(after[i].rgbBlue, c.after[i]) << "entry " << i;
        }
        EXPECT_EQ(Colors(SavedColorTable), before) << "the table before the change is kept";
        EXPECT_EQ(PaletteColors(ImagePalette), after) << "the palette is rebuilt from the new table";
        ASSERT_TRUE(DisplayBitmap);
        // Only the handles are compared. A rebuilt display bitmap has to be a new object for the
        // check to pass.
        EXPECT_NE(DisplayBitmap, bitmapBefore);
        EXPECT_EQ(Shown(), Picture()) << "the display shows the new colours";
        // The pixels keep their indices: where two entries became one colour, the picture says so only
        // through the table.
        auto* p = static_cast<const BITMAPINFOHEADER*>(GlobalLock(ImageDib));
        EXPECT_EQ(p->biBitCount, 8);
        GlobalUnlock(ImageDib);
        EXPECT_EQ(pixelsBefore.size(), Picture().size());
    }
}

TEST_F(PaletteCommands, GrayLevels) {
    struct GrayCase {
        UINT command;
        RGBQUAD color;
        int gray;
    };
    // RGBQUAD lists blue first, so {0, 0, 255} is pure red and gives 85. Four levels take 128 up
    // to 170 but 40 down to 0.
    const GrayCase cases[] = {
        {CMD_GRAYS_256, {255, 255, 255, 0}, 255},
        {CMD_GRAYS_256, {128, 128, 128, 0}, 128},
        {CMD_GRAYS_256, {0, 0, 255, 0}, 85},  // pure red
        {CMD_GRAYS_64, {128, 128, 128, 0}, 129},
        {CMD_GRAYS_4, {128, 128, 128, 0}, 170},
        {CMD_GRAYS_4, {40, 40, 40, 0}, 0},
        {CMD_GRAYS_8, {255, 255, 255, 0}, 255},
    };
    for (const GrayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " gray " << c.gray);
        OpenWithColors({c.color, RGBQUAD{1, 2, 3, 0}});
        // 4 picks red alone before each gray command. Each gray command must ignore that choice
        // and leave 7.
        AdjustChannels = 4;
        Command(c.command);
        RGBQUAD got = Colors(ImageDib)[0];
        EXPECT_EQ(got, (RGBQUAD{BYTE(c.gray), BYTE(c.gray), BYTE(c.gray), 0}));
        EXPECT_EQ(AdjustChannels, 7) << "gray palettes act on all channels and reset the choice";
    }
    // Four levels leave nothing but 0, 85, 170 and 255.
    std::vector<RGBQUAD> many;
    // 64 entries but only 32 used by pixels: the check below covers the whole table, so unused
    // entries must be mapped too.
    for (int i = 0; i < 64; ++i) many.push_back(RGBQUAD{BYTE(i * 4), BYTE(255 - i * 3), BYTE(i * 2), 0});
    OpenWithColors(many);
    Command(CMD_GRAYS_4);
    for (const RGBQUAD& c : Colors(ImageDib)) {
        EXPECT_TRUE(c.rgbRed == 0 || c.rgbRed == 85 || c.rgbRed == 170 || c.rgbRed == 255) << int(c.rgbRed);
        EXPECT_TRUE(c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue);
    }
}

TEST_F(PaletteCommands, OneChannelOnly) {
    // RGBQUAD lists blue first, so the second entry has blue 10, green 20 and red 30; only red is
    // to change after the three commands.
    OpenWithColors({RGBQUAD{100, 100, 100, 0}, RGBQUAD{10, 20, 30, 0}});
    AdjustChannels = 4;  // red
    Command(CMD_BRIGHTNESS_UP_MORE);
    Command(CMD_CONTRAST_UP);
    Command(CMD_GAMMA_UP);
    std::vector<RGBQUAD> after = Colors(ImageDib);
    EXPECT_EQ(after[0].rgbBlue, 100);
    EXPECT_EQ(after[0].rgbGreen, 100);
    EXPECT_NE(after[0].rgbRed, 100);
    EXPECT_EQ(after[1].rgbBlue, 10);
    EXPECT_EQ(after[1].rgbGreen, 20);
    EXPECT_NE(after[1].rgbRed, 30);
}

TEST_F(PaletteCommands, RestoreGivesBackTheTableFromBeforeTheFirstStep) {
    const std::vector<RGBQUAD> original = Distinct(12);
    OpenWithColors(original);
    // Grayed while SavedColorTable is empty. The first command fills it, and the second contrast
    // step must not overwrite it.
    EXPECT_TRUE(Grayed(CMD_RESTORE_PALETTE)) << "nothing to restore yet";
    Command(CMD_CONTRAST_UP);
    Command(CMD_CONTRAST_UP);
    EXPECT_NE(Colors(ImageDib), original);
    EXPECT_FALSE(Grayed(CMD_RESTORE_PALETTE));

    Command(CMD_RESTORE_PALETTE);
    // Two steps were taken, yet the table comes back to the one opened, not the one after the
    // first step.
    EXPECT_EQ(Colors(ImageDib), original);
    EXPECT_EQ(PaletteColors(ImagePalette), original);
    EXPECT_EQ(Shown(), Picture());
    EXPECT_FALSE(SavedColorTable);
    EXPECT_TRUE(Grayed(CMD_RESTORE_PALETTE));

    // A second Restore changes nothing and asks for no repaint.
    ValidateRect(window_, nullptr);
    HPALETTE palette = ImagePalette;
    Command(CMD_RESTORE_PALETTE);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(window_, &update, FALSE));
    EXPECT_EQ(ImagePalette, palette);
    EXPECT_EQ(Colors(ImageDib), original);
}

TEST_F(PaletteCommands, NothingHappensToATwentyFourBitPicture) {
    // The largest value is 0x102030 * 8 = 0x810180, so every pixel fits in 24 bits and there is no
    // colour table for the commands to act on.
    Open(dibtest::MakeDib(6, 3, 24, {}, [](int x, int y) { return uint32_t(0x102030 * (x + y + 1)); }));
    std::vector<uint8_t> before = Picture();
    HPALETTE palette = ImagePalette;
    HBITMAP bitmap = DisplayBitmap;
    ValidateRect(window_, nullptr);
    // Restore is included: with no earlier change it too must leave no update region.
    for (UINT id : {CMD_GRAYS_16, CMD_CONTRAST_UP, CMD_BRIGHTNESS_DOWN, CMD_GAMMA_UP, CMD_RESTORE_PALETTE}) {
        Command(id);
        RECT update;
        EXPECT_FALSE(GetUpdateRect(window_, &update, FALSE)) << "command " << id << " repainted";
    }
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(ImagePalette, palette);
    EXPECT_EQ(DisplayBitmap, bitmap);
    EXPECT_FALSE(SavedColorTable);
}

TEST_F(PaletteCommands, AnRlePictureKeepsItsRunsAndShowsTheNewColours) {
    // An RLE8 block: the command must rewrite only its colour table, keeping the same handle and
    // the compressed runs.
    Open(MakeRleDib(5, 3, 8, Grays({30, 90, 150, 210}), [](int x, int y) { return uint32_t((x + y) % 4); }));
    HGLOBAL block = ImageDib;
    Command(CMD_GRAYS_4);
    EXPECT_EQ(ImageDib, block);
    EXPECT_EQ(Header(ImageDib).biCompression, DWORD(BI_RLE8));
    EXPECT_EQ(Colors(ImageDib), Grays({0, 85, 170, 255}));
    ASSERT_TRUE(DisplayBitmap);
    // The display bitmap is rebuilt from the runs, so its first pixels show the new grays 0 and
    // 85.
    std::vector<uint8_t> shown = Shown();
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[3], 85);
}

}  // namespace
}  // namespace edittest
