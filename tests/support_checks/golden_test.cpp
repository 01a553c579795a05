// The golden-picture comparison: what passes, what fails, what it writes and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden.h"
#include "scoped_state.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GoldenWrites;
using testsupport::MatchesGolden;
using testsupport::RgbImage;

// Pixel i is (i * 5, 200 - i, 255) in byte arithmetic; for example, pixel 2 is (10, 198, 255).
// Neighbouring pixels differ, and no pixel is pure red because blue is always 255.
RgbImage Picture(int width, int height) {
    RgbImage p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < width * height; ++i) p.rgb.insert(p.rgb.end(), {uint8_t(i * 5), uint8_t(200 - i), 255});
    return p;
}

void SetPixel(RgbImage& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* at = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    at[0] = r;
    at[1] = g;
    at[2] = b;
}

// Only the exact mark (255, 0, 0) counts as red.
bool IsRed(const RgbImage& p, int x, int y) {
    const uint8_t* at = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    return at[0] == 255 && at[1] == 0 && at[2] == 0;
}

class Golden : public ::testing::Test {
protected:
    // Each test's own names, so that what it leaves in the shared output folder is its own.
    std::string Name() const {
        // The golden stem and both output files carry this name, for example
        // harness-AFileIsCopiedAsItIs.png.
        return std::string("harness-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // The golden lies in the fixture's temporary folder and goes away with it.
    fs::path GoldenPath() const { return dir / (Name() + ".png"); }
    fs::path Output(const std::string& suffix) const { return testsupport::TestOutputDir() / (Name() + suffix); }
    // Any outputs of the same name left in the shared folder are removed before the test, and
    // again after it through TearDown.
    void SetUp() override {
        fs::remove(Output(".png"));
        fs::remove(Output("-diff.png"));
    }
    void TearDown() override { SetUp(); }

    // Each test starts with LUMORA_UPDATE_GOLDEN unset, whatever the environment held, and the old
    // value comes back afterwards.
    testsupport::ScopedEnv update{"LUMORA_UPDATE_GOLDEN", nullptr};
    testsupport::TempDir dir;
};

TEST_F(Golden, AnEqualPictureMatchesAndLeavesNothing) {
    ASSERT_TRUE(testsupport::WritePng(GoldenPath(), Picture(7, 5)));
    EXPECT_TRUE(MatchesGolden(Picture(7, 5), GoldenPath()));
    // A match writes no map.
    EXPECT_FALSE(fs::exists(Output("-diff.png")));
}

TEST_F(Golden, AMismatchWritesThePictureAndMarksTheDifferingPixels) {
    const RgbImage want = Picture(7, 5);
    ASSERT_TRUE(testsupport::WritePng(GoldenPath(), want));
    RgbImage got = want;
    SetPixel(got, 3, 2, 1, 2, 3);
    // A changed pixel that happens to be pure red is still counted, because pixels are compared,
    // not colours.
    SetPixel(got, 6, 4, 255, 0, 0);

    ::testing::AssertionResult result = MatchesGolden(got, GoldenPath());
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(Output("-diff.png").string()), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message()).find("2 pixels"), std::string::npos) << result.message();

    RgbImage kept, diff;
    ASSERT_TRUE(testsupport::ReadPng(Output(".png"), kept));
    // The kept picture is the one compared, not the golden.
    EXPECT_EQ(kept.rgb, got.rgb);
    ASSERT_TRUE(testsupport::ReadPng(Output("-diff.png"), diff));
    ASSERT_EQ(diff.width, 7);
    ASSERT_EQ(diff.height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(IsRed(diff, x, y), (x == 3 && y == 2) || (x == 6 && y == 4)) << x << "," << y;

    RgbImage golden;
    ASSERT_TRUE(testsupport::ReadPng(GoldenPath(), golden));
    EXPECT_EQ(golden.rgb, want.rgb) << "a mismatch leaves the golden picture alone";
}

TEST_F(Golden, ASizeMismatchMarksWhatLiesOutsideEither) {
    // The widths differ, so from row 1 on the same cell holds different pixel indices: for
    // example, (0, 1) is pixel 3 in the 3-wide picture and pixel 4 in the 4-wide golden.
    ASSERT_TRUE(testsupport::WritePng(GoldenPath(), Picture(4, 3)));
    ::testing::AssertionResult result = MatchesGolden(Picture(3, 4), GoldenPath());
    ASSERT_FALSE(result);
    // 7 pixels lie outside one of the two; of the 9 inside both only the top row's 3 agree.
    EXPECT_NE(std::string(result.message()).find("13 pixels"), std::string::npos) << result.message();
    RgbImage diff;
    ASSERT_TRUE(testsupport::ReadPng(Output("-diff.png"), diff));
    ASSERT_EQ(diff.width, 4);
    ASSERT_EQ(diff.height, 4);
    // (3, 0) lies outside the 3-wide picture and (0, 3) lies outside the 3-tall golden.
    EXPECT_TRUE(IsRed(diff, 3, 0));
    EXPECT_TRUE(IsRed(diff, 0, 3));
    EXPECT_FALSE(IsRed(diff, 0, 0)) << "(0,0) holds the same colour in both";
}

TEST_F(Golden, WhatIsWrittenInsteadOfCompared) {
    const RgbImage picture = Picture(5, 5);
    RgbImage other = picture;
    SetPixel(other, 0, 0, 9, 9, 9);
    struct Case {
        const char* what;
        const RgbImage* existing;  // the golden picture before, or none
        const char* update;        // LUMORA_UPDATE_GOLDEN
        GoldenWrites writes;
        bool passes;
        bool written;
    } cases[] = {
        {"missing", nullptr, nullptr, GoldenWrites::kNone, false, false},
        {"missing, added", nullptr, nullptr, GoldenWrites::kMissing, true, true},
        {"missing, update", nullptr, "1", GoldenWrites::kNone, true, true},
        {"different, added only when missing", &other, nullptr, GoldenWrites::kMissing, false, false},
        {"different, update", &other, "1", GoldenWrites::kNone, true, true},
        {"different, update off", &other, "0", GoldenWrites::kNone, false, false},
    };
    // Each case starts from its own golden, or from none, and sets the variable itself, so the
    // cases do not depend on one another.
    for (const Case& c : cases) {
        fs::remove(GoldenPath());
        if (c.existing) {
            ASSERT_TRUE(testsupport::WritePng(GoldenPath(), *c.existing));
        }
        // A null value unsets the variable.
        update.Set(c.update);
        EXPECT_EQ(bool(MatchesGolden(picture, GoldenPath(), c.writes)), c.passes) << c.what;
        RgbImage now;
        const bool readable = testsupport::ReadPng(GoldenPath(), now);
        // Written means the golden now reads back as the picture; the untouched other golden
        // differs at (0, 0), so it reads as not written.
        EXPECT_EQ(readable && now.rgb == picture.rgb, c.written) << c.what;
    }
}

TEST_F(Golden, AFileIsCopiedAsItIs) {
    const fs::path shot = dir / "shot.png";
    ASSERT_TRUE(testsupport::WritePng(shot, Picture(6, 2)));
    // The second call, with kNone, passes against the copy just made.
    EXPECT_TRUE(MatchesGolden(shot, GoldenPath(), GoldenWrites::kMissing));
    EXPECT_EQ(testsupport::ReadFileBytes(GoldenPath()), testsupport::ReadFileBytes(shot));
    EXPECT_TRUE(MatchesGolden(shot, GoldenPath()));
}

}  // namespace
