// lumora-convert's picture steps and GIF/PCX output, checked against ImageMagick and netpbm.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks lumora-convert's geometry steps, dithering, GIF and PCX output and its refusal messages
// by decoding pictures to PNM and comparing them pixel for pixel. SetUp skips when the tool is not
// built, and otherwise draws two fixtures with ImageMagick in a fresh temporary directory. One is
// a 37x23 palette BMP from a seeded plasma reduced to at most 200 colours. The other is a 29x17
// 24-bit gradient. Decode runs a shell command and parses its standard output as PNM. Magick and
// Ours feed Decode either ImageMagick's result or the tool's own, which goes to standard output
// through the trailing "-". Any test can then set the two side by side with ExpectSame.
class ConvertSteps : public testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        // An 8-bit picture of odd size with many colours, and a 24-bit one.
        ASSERT_EQ(
            Run("/usr/bin/convert -seed 7 -size 37x23 plasma:fractal -colors 200 -type Palette -compress none BMP3:" +
                Path("pal.bmp")),
            0);
        ASSERT_EQ(Run("/usr/bin/convert -size 29x17 gradient:red-blue -type TrueColor BMP3:" + Path("rgb.bmp")), 0);
    }

    int Run(const std::string& command, std::string* out = nullptr) { return testsupport::RunCommand(command, out); }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    // Runs lumora-convert; the status, with standard error in `errors`.
    int Convert(const std::string& args, std::string* errors = nullptr) {
        // 2>&1 must come before >/dev/null so that standard error reaches the capture while
        // standard output is dropped.
        std::string redirect = errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
        return Run("'" + tool_.string() + "' " + args + redirect, errors);
    }

    testsupport::RgbImage Decode(const std::string& command) {
        std::string out;
        testsupport::RgbImage img;
        EXPECT_EQ(Run(command, &out), 0) << command;
        EXPECT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << command;
        return img;
    }
    testsupport::RgbImage Magick(const std::string& in, const std::string& ops) {
        return Decode("/usr/bin/convert '" + in + "' " + ops + " -set colorspace sRGB ppm:-");
    }
    testsupport::RgbImage Ours(const std::string& args) { return Decode("'" + tool_.string() + "' " + args + " -"); }

    fs::path tool_;
    testsupport::TempDir dir_;
};

// The sizes are asserted first, so a size mismatch stops before the samples are compared; the
// sample comparison is exact, with no tolerance.
void ExpectSame(const testsupport::RgbImage& a, const testsupport::RgbImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgb == b.rgb);
}

TEST_F(ConvertSteps, GeometryStepsMatchImageMagick) {
    // The tool's crop reads left,top,width,height where ImageMagick wants WxH+X+Y, and +repage
    // drops the leftover page offset; --resize xN matches -sample N00%, which is
    // nearest-neighbour.
    struct Case {
        const char* ours;
        const char* magick;
    } cases[] = {
        {"--rotate", "-rotate 90"},
        {"--mirror", "-flop"},
        {"--flip", "-flip"},
        {"--crop 3,2,10,5", "-crop 10x5+3+2 +repage"},
        {"--crop 20,10,50,50", "-crop 50x50+20+10 +repage"},  // clamped to the picture
        {"--resize x2", "-sample 200%"},
        {"--resize x3", "-sample 300%"},
        {"--rotate --mirror --crop 1,1,5,30", "-rotate 90 -flop -crop 5x30+1+1 +repage"},
    };
    // Every case runs on both fixtures, covering the 8-bit and 24-bit inputs.
    for (const char* in : {"pal.bmp", "rgb.bmp"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(in) + " " + c.ours);
            ExpectSame(Ours(std::string(c.ours) + " " + Path(in)), Magick(Path(in), c.magick));
        }
    }
}

TEST_F(ConvertSteps, GifAndPcxOutputDecodeToTheSamePicture) {
    // 16 rows: netpbm looks for the PCX palette right behind the last row, which padding lines would hide.
    const std::string crop = "--crop 0,0,37,16 ";
    testsupport::RgbImage source = Ours(crop + Path("pal.bmp"));
    // The four outputs are an interlaced GIF, a plain GIF, a GIF chosen by --format despite the
    // .any extension, and a PCX; %s and %o are replaced by the input path and the output stem.
    for (const char* args : {"--interlace %s %o.gif", "%s %o.gif", "--format gif %s %o.any", "%s %o.pcx"}) {
        std::string a = crop + args;
        a.replace(a.find("%s"), 2, Path("pal.bmp"));
        a.replace(a.find("%o"), 2, Path("out"));
        SCOPED_TRACE(a);
        ASSERT_EQ(Convert(a), 0);
        // The output path is the last space-separated word of the arguments.
        std::string out = a.substr(a.rfind(' ') + 1);
        bool pcx = out.ends_with(".pcx");
        ExpectSame(Decode((pcx ? "pcxtoppm '" : "giftopnm '") + out + "' | ppmtoppm"), source);
        // The tool must also read its own file back to the same pixels.
        ExpectSame(Ours(out), source);
    }
}

TEST_F(ConvertSteps, DitherReducesToTheTableColours) {
    ASSERT_EQ(Convert("--dither vga " + Path("rgb.bmp") + " " + Path("vga.gif")), 0);
    testsupport::RgbImage vga = Decode("giftopnm '" + Path("vga.gif") + "' | ppmtoppm");
    std::set<uint32_t> allowed = {0x000000, 0xFFFFFF, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x00AAAA,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xC0C0C0};
    for (size_t i = 0; i < vga.rgb.size(); i += 3)
        ASSERT_TRUE(allowed.count(uint32_t(vga.rgb[i] << 16 | vga.rgb[i + 1] << 8 | vga.rgb[i + 2]))) << i / 3;
    ASSERT_EQ(Convert("--dither mono " + Path("pal.bmp") + " " + Path("mono.pcx")), 0);
    testsupport::RgbImage mono = Decode("pcxtoppm '" + Path("mono.pcx") + "' | ppmtoppm");
    // Every sample of the mono result, over all channels, must be 0 or 255.
    std::set<uint8_t> levels(mono.rgb.begin(), mono.rgb.end());
    EXPECT_EQ(levels, (std::set<uint8_t>{0, 255}));
}

TEST_F(ConvertSteps, RefusalsSayWhy) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {Path("rgb.bmp") + " " + Path("x.gif"), 1, "reduce the 24-bit picture first"},
        {Path("rgb.bmp") + " " + Path("x.pcx"), 1, "reduce the 24-bit picture first"},
        {"--format rle8 --bpp 4 " + Path("pal.bmp") + " " + Path("x.bmp"), 2, "rle8 needs --bpp 8"},
        {"--resize x1000 " + Path("pal.bmp") + " " + Path("x.bmp"), 1, "outside 1 to 32767"},
        {"--resize /40 " + Path("pal.bmp") + " " + Path("x.bmp"), 1, "the new size 0x0"},
        {"--crop 40,0,5,5 " + Path("pal.bmp") + " " + Path("x.bmp"), 1, "outside the 37x23 picture"},
        {"--resize 3y4 " + Path("pal.bmp") + " " + Path("x.bmp"), 2, "expected WxH, xN or /N"},
        {"--dither ega " + Path("pal.bmp") + " " + Path("x.bmp"), 2, "expected vga, mono"},
        {"--format gif " + Path("rgb.bmp") + " -", 1, "reduce the 24-bit picture first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string errors;
        EXPECT_EQ(Convert(c.args, &errors), c.status);
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
    // None of the refused runs may leave x.bmp behind.
    EXPECT_FALSE(fs::exists(dir_ / "x.bmp"));
    EXPECT_EQ(Convert("--bpp 8 " + Path("pal.bmp") + " " + Path("same.bmp")), 0) << "the depth it already has";
}

TEST_F(ConvertSteps, KeepAspectFitsInside) {
    // Fitting 37x23 inside a box: 100/37 gives 100x62 (23*100/37 = 62.2), a height of 46 doubles
    // it to 74x46, and 50 wide gives 50x31.
    for (const auto& [box, size] : std::vector<std::pair<std::string, std::string>>{
             {"100x100", "100x62"}, {"1000x46", "74x46"}, {"50x1000", "50x31"}}) {
        std::string out;
        ASSERT_EQ(Convert("--resize " + box + " --keep-aspect " + Path("pal.bmp") + " " + Path("k.bmp")), 0);
        // %wx%h prints the size with no newline, so it can be compared as a whole string.
        Run("/usr/bin/convert '" + Path("k.bmp") + "' -format %wx%h info:", &out);
        EXPECT_EQ(out, size) << box;
    }
}

}  // namespace
