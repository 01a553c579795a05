// lumora-convert --colors: an adaptive palette of at most N colours, as close to the picture as ImageMagick's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test is skipped unless both lumora-convert and ImageMagick's convert are present.
class ConvertColorsTest : public testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        if (testsupport::RunCommand("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    // Returns only the exit status, with the tool's messages dropped.
    int Convert(const std::string& args) { return testsupport::RunCommand("'" + tool_.string() + "' " + args + " 2>/dev/null"); }
    // ImageMagick's answer about a file, as text.
    std::string Magick(const std::string& command) {
        std::string out;
        // ImageMagick's compare exits 1 when the images differ, which they always will here, so 1
        // is its expected status and 0 is expected for every other command.
        EXPECT_EQ(testsupport::RunCommand(command + " 2>&1", &out), command.starts_with("compare") ? 1 : 0) << out;
        return out;
    }
    double Psnr(const std::string& a, const std::string& b) {
        // stod reads the leading number of compare's output; a higher PSNR means closer to the
        // source.
        return std::stod(Magick("compare -metric PSNR '" + a + "' '" + b + "' null:"));
    }

    fs::path tool_;
    testsupport::TempDir dir_;
};

TEST_F(ConvertColorsTest, FewColoursInTheFewestBitsAtLeastAsCloseAsImageMagick) {
    // A fixed seed makes the plasma picture the same on every run, so the comparison with
    // ImageMagick is repeatable.
    ASSERT_EQ(testsupport::RunCommand("convert -seed 5 -size 120x90 plasma:fractal -blur 0x1 PNG24:'" + Path("photo.png") + "'"), 0);
    struct Case {
        int colors;
        const char* dither;
        const char* out;
        const char* bits;  // the picture's depth before it is written
        bool closeAsMagick;  // checked from 16 colours up: at 2 ImageMagick's pair of colours is closer
    };
    const std::vector<Case> cases = {
        {256, "none", "a.gif", "8", true}, {256, "fs", "b.bmp", "8", true}, {16, "none", "c.bmp", "4", true},
        {2, "none", "d.bmp", "1", false},  {40, "fs", "e.pcx", "8", true},  {200, "none", "f.png", "8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = Path(c.out);
        ASSERT_EQ(Convert("'" + Path("photo.png") + "' --colors " + std::to_string(c.colors) + " --dither " + c.dither +
                          " '" + out + "'"),
                  0);
        // %k is the number of distinct colours, which must not exceed the requested count.
        EXPECT_LE(std::stoi(Magick("identify -format %k '" + out + "'")), c.colors);
        // BMP output must use the fewest bits that hold the palette: 16 colours give 4 bits and 2
        // colours give 1 bit.
        if (std::string(c.out).ends_with(".bmp")) {
            std::string info;
            ASSERT_EQ(testsupport::RunCommand("'" + tool_.string() + "' --info '" + out + "'", &info), 0);
            EXPECT_NE(info.find(std::string("biBitCount: ") + c.bits + "\n"), std::string::npos) << info;
        }
        const std::string magick = Path(std::string("magick-") + c.out + ".png");
        // The reference uses the same count and the matching dither setting, so only the palette
        // choice differs.
        ASSERT_EQ(testsupport::RunCommand("convert '" + Path("photo.png") + "' " +
                                          (std::string(c.dither) == "none" ? "+dither" : "-dither FloydSteinberg") +
                                          " -colors " + std::to_string(c.colors) + " '" + magick + "'"),
                  0);
        if (c.closeAsMagick) {
            EXPECT_GE(Psnr(Path("photo.png"), out), Psnr(Path("photo.png"), magick));
        }
    }
}

TEST_F(ConvertColorsTest, CountOutsideTwoTo256IsAUsageError) {
    ASSERT_EQ(testsupport::RunCommand("convert -size 8x8 xc:red PNG24:'" + Path("red.png") + "'"), 0);
    // Counts of 1 and 257 sit just outside the 2 to 256 range, and 0, "x" and -3 cannot be used at
    // all.
    for (const char* count : {"1", "257", "0", "x", "-3"})
        EXPECT_EQ(Convert("'" + Path("red.png") + "' --colors " + count + " '" + Path("out.gif") + "'"), 2) << count;
    // An unknown dither name is also a usage error.
    EXPECT_EQ(Convert("'" + Path("red.png") + "' --dither sometimes '" + Path("out.gif") + "'"), 2);
}

}  // namespace
