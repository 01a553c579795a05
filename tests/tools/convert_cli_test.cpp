// lumora-convert as a user runs it: exit codes, messages and outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../lumora/fixtures/bmp_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;  // standard output, or standard error with `errors`
};

class ConvertCliTest : public testing::Test {
protected:
    void SetUp() override {
        // The tools are built beside the test programs.
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
    }

    Outcome Convert(const std::string& args, bool errors = false) {
        Outcome r;
        std::string redirect = errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
        r.status = testsupport::RunCommand("'" + tool_.string() + "' " + args + redirect, &r.out);
        return r;
    }

    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    std::string WriteBmp(const bmptest::BmpSpec& s, const std::string& name = "in.bmp") {
        testsupport::WriteFileBytes(dir_ / name, bmptest::BuildBmp(s));
        return Path(name);
    }

    fs::path tool_;
    testsupport::TempDir dir_;
};

// A 3 x 2 picture of 8 bits with four colours: rows bottom-up in the file.
bmptest::BmpSpec Picture() {
    bmptest::BmpSpec s;
    s.width = 3, s.height = 2, s.clrUsed = 4;
    s.table = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};  // red, green, blue, (30, 20, 10)
    s.pixels = {2, 3, 0, 0,   // bottom row
                0, 1, 2, 0};  // top row
    return s;
}

const std::vector<uint8_t> kPictureRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,  // top row
                                          0, 0, 255, 30, 20, 10, 255, 0, 0};

TEST_F(ConvertCliTest, UsageErrorsExitWithTwo) {
    const std::string in = WriteBmp(Picture());
    const std::vector<std::string> cases = {"", in, "--info", "--info " + in + " extra", "--frobnicate " + in + " x.ppm",
                                            in + " " + Path("out.tif"), in + " a.ppm b.ppm"};
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        Outcome r = Convert(args, true);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("(try --help)\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(Convert("--help").status, 0);
}

TEST_F(ConvertCliTest, PpmHasThePictureTopDown) {
    const std::string in = WriteBmp(Picture());
    Outcome toStdout = Convert(in + " -");
    ASSERT_EQ(toStdout.status, 0);
    testsupport::RgbImage image;
    ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(toStdout.out.begin(), toStdout.out.end()), image));
    EXPECT_EQ(toStdout.out.substr(0, 2), "P6");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgb, kPictureRgb);

    ASSERT_EQ(Convert(in + " " + Path("out.PPM")).status, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "out.PPM"),
              std::vector<uint8_t>(toStdout.out.begin(), toStdout.out.end()));
}

TEST_F(ConvertCliTest, BmpOutputKeepsCompressedPixels) {
    bmptest::BmpSpec rle = Picture();
    rle.compression = 1;
    rle.pixels = {3, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};  // stream bytes, passed through unchanged
    rle.sizeImage = uint32_t(rle.pixels.size());
    const std::string in = WriteBmp(rle);
    ASSERT_EQ(Convert(in + " " + Path("out.bmp")).status, 0);
    std::vector<uint8_t> source = testsupport::ReadFileBytes(in);
    std::vector<uint8_t> written = testsupport::ReadFileBytes(dir_ / "out.bmp");
    ASSERT_EQ(written.size(), (source.size() + 3) / 4 * 4);
    EXPECT_TRUE(std::equal(source.begin() + 6, source.end(), written.begin() + 6)) << "all but bfSize";

    // To PPM the display driver decodes the runs.
    Outcome r = Convert(in + " -");
    EXPECT_EQ(r.status, 0);
    testsupport::RgbImage image;
    ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(r.out.begin(), r.out.end()), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
}

TEST_F(ConvertCliTest, UnreadableInputExitsWithOneAndOneLine) {
    testsupport::WriteFileBytes(dir_ / "text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'});
    struct {
        std::string args;
        const char* reason;
    } cases[] = {
        {Path("missing.bmp") + " " + Path("out.ppm"), "cannot open"},
        {Path("text.bmp") + " " + Path("out.bmp"), "not a BMP, GIF or PCX file"},
        {"--info " + Path("missing.bmp"), "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = Convert(c.args, true);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "out.ppm"));
}

TEST_F(ConvertCliTest, InfoShowsHeaderAndChecksum) {
    bmptest::BmpSpec s = Picture();
    s.height = -2;  // top-down in the file
    Outcome r = Convert("--info " + WriteBmp(s));
    ASSERT_EQ(r.status, 0);
    for (const char* line : {"format: BMP\n", "rows in file: top-down\n", "biSize: 40\n", "biWidth: 3\n",
                             "biHeight: 2\n", "biPlanes: 1\n", "biBitCount: 8\n", "biCompression: 0 (BI_RGB)\n",
                             "biSizeImage: 8\n", "biXPelsPerMeter: 2835\n", "biClrUsed: 4\n", "biClrImportant: 0\n",
                             "colours: 4\n", "pixel data: 8 bytes\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    // gzip keeps the CRC-32 of its input in its trailer: an independent checksum of the stored rows.
    testsupport::WriteFileBytes(dir_ / "rows.bin", {0, 1, 2, 0, 2, 3, 0, 0});  // turned over: bottom row first
    std::string crc;
    ASSERT_EQ(testsupport::RunCommand("gzip -c '" + Path("rows.bin") + "' | tail -c 8 | head -c 4 | od -An -tx4", &crc), 0);
    crc.erase(std::remove_if(crc.begin(), crc.end(), ::isspace), crc.end());
    EXPECT_NE(r.out.find("pixel crc32: " + crc + "\n"), std::string::npos) << crc << "\n" << r.out;
}

TEST_F(ConvertCliTest, RelativePathsAreTheUsersPaths) {
    WriteBmp(Picture(), "rel.bmp");
    Outcome r;
    r.status = testsupport::RunCommand("cd '" + dir_.path().string() + "' && '" + tool_.string() + "' rel.bmp rel.ppm", &r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "rel.ppm"));
}

}  // namespace
