// lumora-convert on RLE files, and through the display driver: saving with --format and --bpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Every test needs the built tool. The corpus-based tests also skip when CorpusDir gives an empty
// path.
class ConvertDisplay : public testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        corpus_ = testsupport::CorpusDir();
    }
    // Runs the tool with stderr dropped and returns its exit status. When `out` is given, it
    // collects standard output.
    int Run(const std::string& args, std::string* out = nullptr) {
        return testsupport::RunCommand("'" + tool_.string() + "' " + args + " 2>/dev/null", out);
    }
    // The picture as our own converter reads it.
    testsupport::RgbImage Ppm(const fs::path& file) {
        std::string out;
        EXPECT_EQ(Run("'" + file.string() + "' -", &out), 0) << file;
        testsupport::RgbImage img;
        EXPECT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << file;
        return img;
    }
    // Runs an external pipeline that must print a PNM, so other decoders' readings can be compared
    // with ours.
    testsupport::RgbImage Tool(const std::string& command) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
        testsupport::RgbImage img;
        EXPECT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << command;
        return img;
    }
    fs::path tool_, corpus_;
    testsupport::TempDir dir_;
};

TEST_F(ConvertDisplay, RleFilesBecomePpmWithTheirOwnColours) {
    if (corpus_.empty()) GTEST_SKIP() << "corpus not present";
    for (const char* name : {"pal4rle", "pal8rle"}) {
        testsupport::RgbImage got = Ppm(corpus_ / "bmpsuite/g" / (std::string(name) + ".bmp"));
        testsupport::RgbImage want;
        // The reference PNG has the name without "rle" (pal4, pal8), since the RLE and plain
        // versions show the same picture.
        ASSERT_TRUE(testsupport::ReadPng(corpus_ / "bmpsuite/html" / (std::string(name).substr(0, 4) + ".png"), want));
        EXPECT_EQ(got.width, want.width);
        EXPECT_TRUE(got.rgb == want.rgb) << name;
    }
}

// Written as GIF or PCX, an RLE picture keeps every colour of its own table, as other tools read the files.
TEST_F(ConvertDisplay, RleFilesKeepTheirColoursAsGifAndPcx) {
    if (corpus_.empty()) GTEST_SKIP() << "corpus not present";
    // Checked at fixed /usr/bin paths, the same paths the pipelines below call.
    if (!fs::exists("/usr/bin/convert") || !fs::exists("/usr/bin/giftopnm")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    for (const char* name : {"pal4rle", "pal8rle"}) {
        testsupport::RgbImage want;
        ASSERT_TRUE(testsupport::ReadPng(corpus_ / "bmpsuite/html" / (std::string(name).substr(0, 4) + ".png"), want));
        for (const char* ext : {".gif", ".pcx"}) {
            SCOPED_TRACE(std::string(name) + ext);
            const fs::path out = dir_ / (std::string(name) + ext);
            ASSERT_EQ(Run("'" + (corpus_ / "bmpsuite/g" / (std::string(name) + ".bmp")).string() + "' '" + out.string() + "'"), 0);
            // ppmtoppm normalises giftopnm's output to a PPM that ReadPnm accepts. For PCX,
            // ImageMagick is told the format explicitly and asked for 8-bit PPM.
            testsupport::RgbImage got = Tool(std::string(ext) == ".gif"
                                                 ? "/usr/bin/giftopnm '" + out.string() + "' 2>/dev/null | ppmtoppm"
                                                 : "/usr/bin/convert 'pcx:" + out.string() + "' -depth 8 ppm:- 2>/dev/null");
            EXPECT_EQ(got.width, want.width);
            EXPECT_TRUE(got.rgb == want.rgb);
        }
    }
}

TEST_F(ConvertDisplay, SavedFormsAreReadByOtherToolsAsWeReadThem) {
    if (corpus_.empty()) GTEST_SKIP() << "corpus not present";
    if (!fs::exists("/usr/bin/convert") || !fs::exists("/usr/bin/bmptopnm")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    struct Case {
        const char* input;
        const char* options;
        int bits;
        int compression;
        bool exact;  // the display holds every colour of the picture
    };
    const Case cases[] = {
        {"g/pal8.bmp", "--format rle8", 8, 1, false},
        {"g/pal4.bmp", "--format rle4", 4, 2, false},
        {"g/pal4.bmp", "--format rle8", 8, 1, true},
        {"g/pal8.bmp", "--format rle4", 4, 2, false},
        {"g/rgb24.bmp", "--format rle8", 8, 1, false},
        {"g/pal8.bmp", "--bpp 24", 24, 0, false},
        {"g/pal4.bmp", "--bpp 1", 1, 0, false},
        {"g/pal1.bmp", "--format bmp --bpp 8", 8, 0, true},
        {"g/pal4rle.bmp", "--bpp 8", 8, 0, true},
    };
    // A counter gives each case its own output file, so no case reads an earlier case's result.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.options);
        fs::path out = dir_ / ("out" + std::to_string(n++) + ".bmp");
        ASSERT_EQ(Run(std::string(c.options) + " '" + (corpus_ / "bmpsuite" / c.input).string() + "' '" + out.string() + "'"), 0);
        std::string info;
        ASSERT_EQ(Run("--info '" + out.string() + "'", &info), 0);
        // The header must show the depth and compression chosen: rle8 gives compression 1 at 8
        // bits, rle4 gives 2 at 4 bits, and --bpp alone gives 0.
        EXPECT_NE(info.find("biBitCount: " + std::to_string(c.bits) + "\n"), std::string::npos) << info;
        EXPECT_NE(info.find("biCompression: " + std::to_string(c.compression) + " "), std::string::npos) << info;
        testsupport::RgbImage ours = Ppm(out);
        testsupport::RgbImage netpbm = Tool("/usr/bin/bmptopnm '" + out.string() + "' 2>/dev/null | ppmtoppm");
        testsupport::RgbImage magick = Tool("/usr/bin/convert 'bmp:" + out.string() + "' -depth 8 ppm:- 2>/dev/null");
        // Both independent decoders must see the very pixels our own reader sees.
        EXPECT_TRUE(ours.rgb == netpbm.rgb && ours.width == netpbm.width) << "bmptopnm reads other pixels";
        EXPECT_TRUE(ours.rgb == magick.rgb && ours.width == magick.width) << "ImageMagick reads other pixels";
        if (c.exact) {
            // Only where the display holds every source colour must the saved picture equal the
            // input.
            EXPECT_TRUE(ours.rgb == Ppm(corpus_ / "bmpsuite" / c.input).rgb) << "colours changed";
        }
    }
}

TEST_F(ConvertDisplay, FormAndDepthMustAgree) {
    if (corpus_.empty()) GTEST_SKIP() << "corpus not present";
    // The input and output paths are quoted once and reused with each conflicting option.
    std::string in = "'" + (corpus_ / "bmpsuite/g/pal8.bmp").string() + "' '" + (dir_ / "x.bmp").string() + "'";
    // rle8 needs 8 bits and rle4 needs 4, so each mismatch exits 2, as do an unknown format and an
    // unsupported depth of 16.
    EXPECT_EQ(Run("--format rle8 --bpp 4 " + in), 2);
    EXPECT_EQ(Run("--format rle4 --bpp 24 " + in), 2);
    EXPECT_EQ(Run("--format rle9 " + in), 2);
    EXPECT_EQ(Run("--bpp 16 " + in), 2);
}

}  // namespace
