// GIF decoding compared with other decoders and with the corpus suites' expected pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/row_sink.h"
#include "gif_fixture.h"
#include "platform_control.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using giftest::DecodedPicture;

bool HaveTool(const char* tool) { return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null") == 0; }

// giftopnm's reading of the first image, or false when it refuses the file.
bool Giftopnm(const fs::path& gif, testsupport::RgbImage& out) {
    std::string ppm;
    const std::string command = "t=$(mktemp) && giftopnm '" + gif.string() +
                                "' >$t 2>/dev/null && ppmtoppm <$t 2>/dev/null; r=$?; rm -f $t; exit $r";
    if (testsupport::RunCommand(command, &ppm) != 0) return false;
    // An image without pixels has nothing to compare.
    int width = 0, height = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d", &width, &height) != 2 || width == 0 || height == 0) return false;
    return testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), out);
}

// This program's composition with another decoder's image: the background colour everywhere, the image
// at its place (an image as wide as the screen at column 0).
std::vector<uint8_t> Compose(const DecodedPicture& d, const testsupport::RgbImage& image, int background) {
    const int w = d.header.biWidth, h = d.header.biHeight;
    // A background index beyond the table (invalid-background) is never seen when the image covers the screen.
    const RGBQUAD bg = size_t(background) < d.colours.size() ? d.colours[size_t(background)] : RGBQUAD{1, 2, 3, 0};
    std::vector<uint8_t> out;
    for (int i = 0; i < w * h; ++i) out.insert(out.end(), {bg.rgbRed, bg.rgbGreen, bg.rgbBlue});
    const int left = image.width == w ? 0 : uint16_t(GifImage.left);
    const int top = uint16_t(GifImage.top);
    for (int y = 0; y < image.height && top + y < h; ++y)
        for (int x = 0; x < image.width && left + x < w; ++x)
            std::memcpy(&out[size_t(((top + y) * w + left + x) * 3)], &image.rgb[size_t((y * image.width + x) * 3)], 3);
    return out;
}

class GifOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        StopRequested = 0;
        QuitRequested = 0;
    }
    void TearDown() override { PlatformMessageBoxLog().clear(); }
};

TEST_F(GifOracleTest, PicturesWrittenByOtherToolsDecodeAsGiftopnmReadsThem) {
    if (!HaveTool("giftopnm") || !HaveTool("pamtogif") || !fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "netpbm and ImageMagick are needed";
    testsupport::TempDir dir;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525 + 1013904223;
        return (seed >> 8) % n;
    };
    struct Writer {
        const char* name;
        std::string command;  // %IN and %OUT are replaced
        bool gif87;
    };
    const std::vector<Writer> writers = {
        {"pamtogif", "pamtogif %IN > %OUT", true},
        {"pamtogif interlaced, with a comment", "pamtogif -interlace -comment Lumora %IN > %OUT", false},
        {"ImageMagick 89a", "/usr/bin/convert %IN %OUT", false},
        {"ImageMagick 87a interlaced", "/usr/bin/convert %IN -interlace GIF GIF87:%OUT", true},
    };
    int compared = 0;
    std::set<int> bitCounts;
    for (int colours : {2, 3, 4, 9, 16, 17, 64, 200, 256}) {
        for (const Writer& w : writers) {
            const int width = 1 + int(next(180)), height = 1 + int(next(120));
            std::vector<uint8_t> palette;
            for (int i = 0; i < colours * 3; ++i) palette.push_back(uint8_t(next(256)));
            // Distinct colours: the palette index goes into the low bits of red.
            for (int i = 0; i < colours; ++i) palette[size_t(i * 3)] = uint8_t(i);
            std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            for (int i = 0; i < width * height; ++i) {
                int c = i < colours ? i : int(next(uint32_t(colours)));
                ppm.append(reinterpret_cast<const char*>(&palette[size_t(c * 3)]), 3);
            }
            fs::path in = dir / "in.ppm", out = dir / "out.gif";
            testsupport::WriteFileBytes(in, std::vector<uint8_t>(ppm.begin(), ppm.end()));
            std::string cmd = w.command;
            cmd.replace(cmd.find("%IN"), 3, in.string());
            cmd.replace(cmd.find("%OUT"), 4, out.string());
            ASSERT_EQ(testsupport::RunCommand(cmd + " 2>/dev/null"), 0) << cmd;
            auto bytes = testsupport::ReadFileBytes(out);
            ASSERT_GE(bytes.size(), 6u);
            EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 6), w.gif87 ? "87a" : "89a") << w.name;

            testsupport::RgbImage reference;
            ASSERT_TRUE(Giftopnm(out, reference)) << w.name;
            DecodedPicture d = giftest::DecodeGifFile(out);
            ASSERT_TRUE(d.headerRead) << w.name;
            EXPECT_EQ(d.result, 0) << w.name;
            ASSERT_EQ(d.header.biWidth, reference.width);
            ASSERT_EQ(d.header.biHeight, reference.height);
            EXPECT_TRUE(d.Rgb() == reference.rgb) << w.name << ", " << colours << " colours, " << width << "x" << height;
            bitCounts.insert(d.header.biBitCount);
            ++compared;
        }
    }
    EXPECT_EQ(bitCounts, (std::set<int>{1, 4, 8}));
    EXPECT_EQ(compared, 36);
}

std::vector<fs::path> GifsUnder(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".gif") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(GifOracleTest, CorpusGifsComposeAsGiftopnmReadsTheirFirstImage) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveTool("giftopnm")) GTEST_SKIP() << "giftopnm is needed";
    int compared = 0;
    for (const char* suite : {"gif-pygif", "gif-giflib", "gif-bmp-wuffs", "gif-peterdn", "bmp-gif-imagers"}) {
        for (const fs::path& gif : GifsUnder(corpus / suite)) {
            testsupport::RgbImage reference;
            if (!Giftopnm(gif, reference)) continue;
            PlatformMessageBoxLog().clear();
            DecodedPicture d = giftest::DecodeGifFile(gif);
            if (!d.headerRead || d.result != 0) continue;
            const int background = testsupport::ReadFileBytes(gif)[11];
            EXPECT_EQ(uint16_t(GifImage.width), reference.width) << gif;
            EXPECT_EQ(uint16_t(GifImage.height), reference.height) << gif;
            EXPECT_TRUE(d.Rgb() == Compose(d, reference, background)) << gif;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

// Raw expected pixels of the suites, for the files whose expectation is the first image on its screen.
TEST_F(GifOracleTest, GiflibExpectedScreens) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const fs::path root = corpus / "gif-giflib";
    // fire and welcome2 hold several images, all composited into their expected screens.
    int compared = 0;
    for (const char* name : {"gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced", "x-trans"}) {
        DecodedPicture d = giftest::DecodeGifFile(root / "pic" / (std::string(name) + ".gif"));
        ASSERT_TRUE(d.headerRead) << name;
        EXPECT_EQ(d.result, 0) << name;
        EXPECT_TRUE(d.Rgb() == testsupport::ReadFileBytes(root / "tests" / (std::string(name) + ".rgb"))) << name;
        ++compared;
    }
    EXPECT_EQ(compared, 6);
}

TEST_F(GifOracleTest, WuffsExpectedIndexes) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const fs::path root = corpus / "gif-bmp-wuffs" / "test" / "data";
    auto indexes = [](const DecodedPicture& d) {
        std::vector<uint8_t> out;
        for (int y = 0; y < d.header.biHeight; ++y)
            for (int x = 0; x < d.header.biWidth; ++x) out.push_back(uint8_t(d.Index(x, y)));
        return out;
    };
    for (const auto& [gif, expected] : std::vector<std::pair<std::string, std::string>>{
             {"bricks-dither.gif", "bricks-dither.indexes"},
             {"bricks-nodither.gif", "bricks-nodither.indexes"},
             {"bricks-gray.gif", "bricks-gray.indexes"},
             {"muybridge.gif", "muybridge-frame-000.indexes"}}) {
        DecodedPicture d = giftest::DecodeGifFile(root / gif);
        ASSERT_TRUE(d.headerRead) << gif;
        EXPECT_EQ(d.result, 0) << gif;
        EXPECT_TRUE(indexes(d) == testsupport::ReadFileBytes(root / expected)) << gif;
    }
    DecodedPicture interlaced = giftest::DecodeGifFile(root / "hippopotamus.interlaced.gif");
    DecodedPicture regular = giftest::DecodeGifFile(root / "hippopotamus.regular.gif");
    ASSERT_TRUE(interlaced.headerRead && regular.headerRead);
    EXPECT_TRUE(interlaced.Rgb() == regular.Rgb());
}

// The pygif suite: each test's first frame, as far as this program's rules agree with it.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const fs::path& p) {
    std::map<std::string, std::map<std::string, std::string>> ini;
    std::ifstream in(p);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        auto eq = line.find(" = ");
        if (eq == std::string::npos) {
            eq = line.find(" =");
            if (eq == std::string::npos) continue;
            ini[section][line.substr(0, eq)] = "";
            continue;
        }
        ini[section][line.substr(0, eq)] = line.substr(eq + 3);
    }
    return ini;
}

TEST_F(GifOracleTest, PygifFirstFrames) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const fs::path root = corpus / "gif-pygif" / "test-suite";
    // Expected first frames that combine several images: this program shows the first image only.
    const std::set<std::string> combined = {"images-combine", "images-overlap", "high-color", "dispose-restore-previous"};
    // A screen without any image: shown empty by the suite, refused by this program.
    const std::set<std::string> noImage = {"no-data"};
    // An image of no pixels whose data is missing or unusable: the suite shows an empty screen; here the
    // decode stops at the data and the pixel area keeps what it held.
    const std::set<std::string> noEndCode = {"no-eoi", "no-clear-and-eoi"};
    const std::set<std::string> stopsInData = {"image-zero-width", "image-zero-height", "image-zero-size"};
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().extension() != ".conf") continue;
        const std::string test = entry.path().stem();
        auto ini = ReadIni(entry.path());
        const std::string frames = ini["config"]["frames"];
        if (frames.empty() || combined.count(test)) continue;
        const std::string frame0 = frames.substr(0, frames.find(','));
        testsupport::RgbImage expected;
        std::vector<uint8_t> alpha;
        if (!ini[frame0]["pixels"].empty()) {
            auto rgba = testsupport::ReadFileBytes(root / ini[frame0]["pixels"]);
            expected.width = std::stoi(ini["config"]["width"]);
            expected.height = std::stoi(ini["config"]["height"]);
            ASSERT_EQ(rgba.size(), size_t(expected.width * expected.height * 4)) << test;
            for (size_t i = 0; i < rgba.size(); i += 4) {
                expected.rgb.insert(expected.rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i + 3));
                alpha.push_back(rgba[i + 3]);
            }
        } else {
            ASSERT_TRUE(testsupport::ReadPng(root / ini[frame0]["image"], expected, &alpha)) << test;
        }
        PlatformMessageBoxLog().clear();
        DecodedPicture d = giftest::DecodeGifFile(root / ini["config"]["input"]);
        if (noImage.count(test)) {
            EXPECT_FALSE(d.headerRead) << test;
            continue;
        }
        ASSERT_TRUE(d.headerRead) << test;
        if (stopsInData.count(test)) {
            EXPECT_EQ(d.result, 1) << test;
            EXPECT_TRUE(std::all_of(d.pixels.begin(), d.pixels.end(), [](uint8_t b) { return b == 0; })) << test;
            continue;
        }
        // Without an end code the decode ends as stopped, though every pixel arrived.
        EXPECT_EQ(d.result, noEndCode.count(test) ? 1 : 0) << test;
        ASSERT_EQ(d.header.biWidth, expected.width) << test;
        ASSERT_EQ(d.header.biHeight, expected.height) << test;
        // Opaque pixels are the image's colours. Transparent ones are either transparent image pixels,
        // shown here in their own colour, or the screen outside the image, shown in the background colour.
        const auto rgb = d.Rgb();
        const auto fileBytes = testsupport::ReadFileBytes(root / ini["config"]["input"]);
        ASSERT_GT(fileBytes.size(), 11u) << test;
        const size_t bgIndex = fileBytes[11];
        const RGBQUAD bg = bgIndex < d.colours.size() ? d.colours[bgIndex] : RGBQUAD{1, 2, 3, 0};
        // An image as wide as the screen starts at column 0 whatever its left edge (image-overlap-bg).
        const int left = GifImage.width == expected.width ? 0 : uint16_t(GifImage.left);
        const int top = uint16_t(GifImage.top);
        const int right = left + uint16_t(GifImage.width), bottom = top + uint16_t(GifImage.height);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                const size_t i = size_t(y * expected.width + x);
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                if (alpha[i] == 255) {
                    EXPECT_TRUE(std::equal(&rgb[i * 3], &rgb[i * 3 + 3], &expected.rgb[i * 3])) << test << " at " << x << "," << y;
                } else if (!inside) {
                    EXPECT_EQ(rgb[i * 3], bg.rgbRed) << test << " at " << x << "," << y;
                    EXPECT_EQ(rgb[i * 3 + 1], bg.rgbGreen) << test;
                    EXPECT_EQ(rgb[i * 3 + 2], bg.rgbBlue) << test;
                }
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

// Files the suite calls invalid, as this program takes them.
TEST_F(GifOracleTest, PygifInvalidFiles) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const fs::path root = corpus / "gif-pygif" / "test-suite";
    struct Case {
        const char* test;
        bool read;
        int result;
        bool untouched;  // the pixel area keeps its contents
    };
    const Case cases[] = {
        {"invalid-code", true, 1, true},         // its first code lies beyond the table
        {"overflow-codes", true, 1, true},       // minimum code size 12: nothing decoded
        {"overflow-codes-max", true, 1, true},   // minimum code size 255
        {"invalid-colors", true, 0, false},      // an index beyond the table shows colour-table entry 0
        {"plain-text", true, 0, false},          // the plain text extension is skipped like any other
        {"zero-width", false, -1, true},
        {"zero-height", false, -1, true},
        {"zero-size", false, -1, true},
        {"max-size", false, -1, true},           // no image at all
    };
    for (const Case& c : cases) {
        auto ini = ReadIni(root / (std::string(c.test) + ".conf"));
        EXPECT_TRUE(ini["config"]["frames"].empty()) << c.test << " is invalid for the suite";
        PlatformMessageBoxLog().clear();
        DecodedPicture d = giftest::DecodeGifFile(root / (std::string(c.test) + ".gif"), true, 0x5A);
        EXPECT_EQ(d.headerRead, c.read) << c.test;
        EXPECT_EQ(d.result, c.result) << c.test;
        EXPECT_TRUE(PlatformMessageBoxLog().empty()) << c.test;
        if (c.read) {
            bool untouched = std::all_of(d.pixels.begin(), d.pixels.end(), [](uint8_t b) { return b == 0x5A; });
            EXPECT_EQ(untouched, c.untouched) << c.test;
        }
    }
}

// Fuzzed and malformed files end without touching memory outside their blocks.
TEST_F(GifOracleTest, MalformedFilesEndCleanly) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int read = 0, files = 0;
    for (const fs::path& root : {corpus / "gif-libnsgif", corpus / "gif-pygif", corpus / "gif-bmp-wuffs" / "test" / "data" / "artificial-gif"}) {
        for (const fs::path& gif : GifsUnder(root)) {
            StopRequested = 0;
            DecodedPicture d = giftest::DecodeGifFile(gif);
            ++files;
            if (!d.headerRead) continue;
            ++read;
            EXPECT_TRUE(d.result == 0 || d.result == 1) << gif;
            EXPECT_LE(PlatformMessageBoxLog().size(), 1u) << gif;
            PlatformMessageBoxLog().clear();
        }
    }
    EXPECT_GT(files, 280);
    EXPECT_GT(read, 100);
}

}  // namespace
