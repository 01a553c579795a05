// lumora-convert's PNG and netpbm files, held against what ImageMagick and netpbm make of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class ConvertFormatsTest : public testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        if (testsupport::RunCommand("convert -version >/dev/null 2>&1 && pngtopam -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick or netpbm is missing (scripts/setup.sh installs them)";
    }

    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    // Runs the tool; `errors` receives its standard error.
    int Convert(const std::string& args, std::string* errors = nullptr) {
        return testsupport::RunCommand("'" + tool_.string() + "' " + args + (errors ? " 2>&1 >/dev/null" : " 2>/dev/null"),
                                       errors);
    }

    // Runs a shell command that must succeed.
    void Shell(const std::string& command) { ASSERT_EQ(testsupport::RunCommand(command), 0) << command; }

    // The pixels as ImageMagick reads them, over white, 8 bits a sample.
    std::string MagickRgb(const std::string& file) {
        std::string rgb;
        EXPECT_EQ(testsupport::RunCommand("convert '" + file + "' -background white -flatten -depth 8 rgb:- 2>/dev/null",
                                          &rgb),
                  0)
            << file;
        return rgb;
    }

    // The pixels of a binary PPM.
    std::vector<uint8_t> PpmRgb(const std::string& file) {
        testsupport::RgbImage image;
        EXPECT_TRUE(testsupport::ReadPnm(testsupport::ReadFileBytes(file), image)) << file;
        return image.rgb;
    }

    fs::path tool_;
    testsupport::TempDir dir_;
};

// The largest difference between two equally long sample strings; a length mismatch counts as 256.
int MaxDifference(const std::string& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(b[i])));
    return worst;
}

// Every PNG colour type and bit depth, made by ImageMagick, reads as ImageMagick reads it over white.
TEST_F(ConvertFormatsTest, PngKindsReadAsImageMagickReadsThem) {
    struct Case {
        const char* name;
        std::string make;  // ImageMagick arguments between the source and the output
        bool noted;        // 16-bit samples or transparency are told on standard error
        int tolerance;     // alpha laid over white, and 16-bit samples ImageMagick cuts where they are rounded
    };
    const std::string source = "-size 23x9 gradient:orange-navy -depth 8";
    const std::string alpha = " \\( -size 23x9 gradient:white-black \\) -alpha off -compose copy_opacity -composite";
    const std::vector<Case> cases = {
        {"gray1", "-colorspace gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1", false, 0},
        {"gray2", "-colorspace gray -posterize 4 -define png:color-type=0 -define png:bit-depth=2", false, 0},
        {"gray4", "-colorspace gray -posterize 16 -define png:color-type=0 -define png:bit-depth=4", false, 0},
        {"gray8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8", false, 0},
        {"gray16", "-colorspace gray -depth 16 -define png:color-type=0 -define png:bit-depth=16", true, 1},
        // netpbm writes palettes of the fewest bits that hold the colours.
        {"palette1", "-colors 2 +dither ppm:- | pnmtopng >", false, 0},
        {"palette2", "-colors 4 +dither ppm:- | pnmtopng >", false, 0},
        {"palette4", "-colors 16 +dither ppm:- | pnmtopng >", false, 0},
        {"palette8", "-colors 200 -define png:color-type=3 -define png:bit-depth=8", false, 0},
        {"rgb8", "-define png:color-type=2 -define png:bit-depth=8", false, 0},
        {"rgb16", "-depth 16 -define png:color-type=2 -define png:bit-depth=16", true, 1},
        {"rgba8", alpha + " -define png:color-type=6 -define png:bit-depth=8", true, 1},
        {"rgba16", alpha + " -depth 16 -define png:color-type=6 -define png:bit-depth=16", true, 1},
        {"grayalpha8", "-colorspace gray" + alpha + " -define png:color-type=4 -define png:bit-depth=8",
         true, 1},
        {"interlaced", "-interlace PNG -define png:color-type=2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = Path(std::string(c.name) + ".png"), ppm = Path(std::string(c.name) + ".ppm");
        Shell("convert " + source + " " + c.make + " '" + png + "'");
        std::string errors;
        ASSERT_EQ(Convert("'" + png + "' '" + ppm + "'", &errors), 0) << errors;
        EXPECT_EQ(!errors.empty(), c.noted) << errors;
        EXPECT_LE(MaxDifference(MagickRgb(png), PpmRgb(ppm)), c.tolerance);
    }
}

// Every netpbm kind, plain and raw, 8 and 16 bits, with and without alpha, reads as ImageMagick reads it.
TEST_F(ConvertFormatsTest, NetpbmKindsReadAsImageMagickReadsThem) {
    struct Case {
        const char* file;
        std::string make;
        int tolerance;  // as above
    };
    const std::string source = "-size 13x6 gradient:yellow-navy -depth 8";
    const std::string alpha = " \\( -size 13x6 gradient:white-black \\) -alpha off -compose copy_opacity -composite";
    const std::vector<Case> cases = {
        {"plain.pbm", "-threshold 50% -compress none", 0},
        {"raw.pbm", "-threshold 50%", 0},
        {"plain.pgm", "-colorspace gray -compress none", 0},
        {"raw.pgm", "-colorspace gray", 0},
        {"deep.pgm", "-colorspace gray -depth 16", 1},
        {"shallow.pgm", "-colorspace gray -depth 4", 0},
        {"plain.ppm", "-compress none", 0},
        {"raw.ppm", "", 0},
        {"deep.ppm", "-depth 16", 1},
        {"rgb.pam", "", 0},
        {"gray.pam", "-colorspace gray", 0},
        {"rgba.pam", alpha, 1},
        {"grayalpha.pam", "-colorspace gray" + alpha, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string in = Path(c.file), ppm = Path(std::string(c.file) + ".ppm");
        Shell("convert " + source + " " + c.make + " '" + in + "'");
        ASSERT_EQ(Convert("'" + in + "' '" + ppm + "'"), 0);
        EXPECT_LE(MaxDifference(MagickRgb(in), PpmRgb(ppm)), c.tolerance);
    }
}

// Corpus pictures of every depth written as PNG and netpbm read back exactly in netpbm, ImageMagick and the
// converter itself.
TEST_F(ConvertFormatsTest, CorpusPicturesRoundTripExactly) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const std::vector<std::string> pictures = {
        "bmpsuite/g/pal1.bmp",          "bmpsuite/g/pal4.bmp",        "bmpsuite/g/pal8.bmp",
        "bmpsuite/g/pal4rle.bmp",       "bmpsuite/g/rgb24.bmp",       "gif-bmp-wuffs/test/data/bricks-color.png", "gif-bmp-wuffs/test/data/hat.png",
        "gif-bmp-wuffs/test/data/bricks-gray.gif", "pcx-kimageformats/autotests/read/pcx/16color.pcx", "pcx-kimageformats/autotests/read/pcx/mono.pcx",
    };
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        const fs::path picture = corpus / name;
        ASSERT_TRUE(fs::exists(picture));
        const std::string in = "'" + picture.string() + "'";
        ASSERT_EQ(Convert(in + " '" + Path("reference.ppm") + "'"), 0);
        const std::vector<uint8_t> reference = PpmRgb(Path("reference.ppm"));
        for (const char* kind : {"png", "pnm", "pam", "ppm"}) {
            SCOPED_TRACE(kind);
            const std::string written = Path(std::string("written.") + kind);
            ASSERT_EQ(Convert(in + " '" + written + "'"), 0);
            EXPECT_EQ(MaxDifference(MagickRgb(written), reference), 0);
            const std::string toPpm = std::string(kind) == "png" ? "pngtopam" : "pamtopnm";
            ASSERT_EQ(testsupport::RunCommand(toPpm + " '" + written + "' | ppmtoppm > '" + Path("netpbm.ppm") + "'"), 0);
            EXPECT_EQ(PpmRgb(Path("netpbm.ppm")), reference);
            ASSERT_EQ(Convert("'" + written + "' '" + Path("back.ppm") + "'"), 0);
            EXPECT_EQ(PpmRgb(Path("back.ppm")), reference);
        }
    }
}

// A PNG or netpbm file cut short or broken is refused with its reason, and nothing is written.
TEST_F(ConvertFormatsTest, DamagedFilesAreRefusedWithTheirReason) {
    Shell("convert -seed 3 -size 40x30 plasma:fractal '" + Path("whole.png") + "'");
    Shell("convert '" + Path("whole.png") + "' '" + Path("whole.ppm") + "'");
    std::vector<uint8_t> png = testsupport::ReadFileBytes(Path("whole.png"));
    std::vector<uint8_t> ppm = testsupport::ReadFileBytes(Path("whole.ppm"));
    std::vector<uint8_t> badCrc = png;
    badCrc[29] ^= 0xFF;  // inside the header chunk's checksum
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)), "damaged PNG file"},
        {"crc.png", badCrc, "damaged PNG file"},
        {"cut.ppm", std::vector<uint8_t>(ppm.begin(), ppm.begin() + long(ppm.size() / 2)), "the file ends early"},
        {"huge.ppm", {'P', '6', ' ', '9', '9', '9', '9', '9', ' ', '1', ' ', '2', '5', '5', '\n'}, "above 32767"},
        {"nomax.pgm", {'P', '2', ' ', '1', ' ', '1', '\n'}, "maxval"},
        {"over.pgm", {'P', '2', ' ', '1', ' ', '1', ' ', '9', ' ', '1', '2', '\n'}, "above maxval"},
        {"nodepth.pam", {'P', '7', '\n', 'E', 'N', 'D', 'H', 'D', 'R', '\n'}, "WIDTH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(Path(c.name), c.bytes);
        std::string errors;
        EXPECT_EQ(Convert("'" + Path(c.name) + "' '" + Path("out.bmp") + "'", &errors), 1);
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(Path("out.bmp")));
    }
}

// PBM takes only black and white; PGM makes colours gray; .pnm picks the smallest kind that holds the picture.
TEST_F(ConvertFormatsTest, NetpbmKindsFollowThePicture) {
    Shell("convert -size 16x4 xc:black -fill white -draw 'rectangle 0,0 7,3' -type bilevel BMP3:'" + Path("bw.bmp") + "'");
    Shell("convert -size 16x4 gradient:white-black -type grayscale BMP3:'" + Path("gray.bmp") + "'");
    Shell("convert -size 16x4 gradient:red-blue -type truecolor BMP3:'" + Path("color.bmp") + "'");
    struct Case {
        const char* in;
        const char* out;
        int status;
        const char* magic;  // how the file starts
    };
    const std::vector<Case> cases = {
        {"bw.bmp", "a.pbm", 0, "P4"},    {"bw.bmp", "b.pnm", 0, "P4"},    {"gray.bmp", "c.pnm", 0, "P5"},
        {"color.bmp", "d.pnm", 0, "P6"}, {"color.bmp", "e.pgm", 0, "P5"}, {"gray.bmp", "f.pbm", 1, ""},
        {"gray.bmp", "g.pam", 0, "P7\nWIDTH 16\nHEIGHT 4\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " " + c.out);
        ASSERT_EQ(Convert("'" + Path(c.in) + "' '" + Path(c.out) + "'"), c.status);
        if (c.status) continue;
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path(c.out));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(std::min(bytes.size(), std::strlen(c.magic)))), c.magic);
        // netpbm reads it, and it shows what the input shows (in gray for a PGM).
        EXPECT_EQ(testsupport::RunCommand("pamfile '" + Path(c.out) + "' >/dev/null 2>&1"), 0);
        std::string expected;
        const std::string gray = std::string(c.out).ends_with(".pgm") ? " -fx '0.299*r+0.587*g+0.114*b'" : "";
        ASSERT_EQ(testsupport::RunCommand("convert '" + Path(c.in) + "'" + gray + " -depth 8 rgb:-", &expected), 0);
        EXPECT_LE(MaxDifference(MagickRgb(Path(c.out)), std::vector<uint8_t>(expected.begin(), expected.end())), 1);
    }
}

}  // namespace
