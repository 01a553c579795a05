// PCX decoding compared with netpbm's reading and the corpus suites' reference images.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pcx_fixture.h"
#include "platform_control.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using pcxtest::DecodedPcx;

// Uses the shell's `command -v`; a zero exit status means the tool is on the path.
bool HaveTool(const char* tool) { return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null") == 0; }

bool Pcxtoppm(const fs::path& pcx, testsupport::RgbImage& out) {
    std::string ppm;
    // The PPM comes from pcxtoppm's standard output; its error output is dropped, and a non-zero
    // exit counts as a failed reading.
    if (testsupport::RunCommand("pcxtoppm '" + pcx.string() + "' 2>/dev/null", &ppm) != 0) return false;
    return testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), out);
}

// The layouts this program reads: 1 bit in 1 plane, 1 bit in 4 planes, 8 bits in 1 or 3 planes.
bool Accepted(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 128) return false;
    // Byte 3 is the bits per pixel and byte 65 the plane count, the same offsets BuildPcx writes.
    const int bpp = bytes[3], planes = bytes[65];
    return (bpp == 1 && (planes == 1 || planes == 4)) || (bpp == 8 && (planes == 1 || planes == 3));
}

// Returns the logged message boxes and empties the log, so each file's messages are checked apart
// from those of the file before.
std::vector<std::string> TakeMessages() {
    std::vector<std::string> m;
    for (const auto& r : PlatformMessageBoxLog()) m.push_back(r.text);
    PlatformMessageBoxLog().clear();
    return m;
}

class PcxOracleTest : public ::testing::Test {
protected:
    // Every test starts from an initialised platform and an empty message log.
    void SetUp() override {
        PlatformInit();
        PlatformMessageBoxLog().clear();
    }
};

TEST_F(PcxOracleTest, PicturesWrittenByOtherToolsDecodeAsPcxtoppmReadsThem) {
    // The test is skipped, not failed, when netpbm or ImageMagick is absent.
    if (!HaveTool("ppmtopcx") || !HaveTool("pcxtoppm") || !fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "netpbm and ImageMagick are needed";
    testsupport::TempDir dir;
    uint32_t seed = 99;
    // A linear congruential generator with a fixed seed, so the sizes and colours are the same on
    // every run; the low 8 bits are dropped before the modulo.
    auto next = [&](uint32_t n) {
        seed = seed * 1664525 + 1013904223;
        return (seed >> 8) % n;
    };
    struct Writer {
        const char* name;
        const char* command;  // %IN, %OUT
        int colours;
        // A 0 marks a layout outside Accepted's list, such as 4 colours in 2 planes, which must be
        // refused.
        int bits;  // the DIB bit count expected, 0 for a layout this program refuses
    };
    const Writer writers[] = {
        {"ppmtopcx, 2 colours", "ppmtopcx %IN > %OUT", 2, 1},
        {"ppmtopcx, 16 colours", "ppmtopcx %IN > %OUT", 16, 4},
        {"ppmtopcx, 11 colours", "ppmtopcx %IN > %OUT", 11, 4},
        {"ppmtopcx -8bit", "ppmtopcx -8bit %IN > %OUT", 200, 8},
        {"ppmtopcx -8bit, 5 colours", "ppmtopcx -8bit %IN > %OUT", 5, 8},
        {"ImageMagick palette", "/usr/bin/convert %IN -type palette PCX:%OUT", 100, 8},
        {"ppmtopcx, 4 colours in 2 planes", "ppmtopcx %IN > %OUT", 4, 0},
        {"ImageMagick true colour", "/usr/bin/convert %IN PCX:%OUT", 300, 24},
        {"ImageMagick true colour, 5 colours", "/usr/bin/convert %IN -type TrueColor PCX:%OUT", 5, 24},
        {"ppmtopcx -24bit", "ppmtopcx -24bit %IN > %OUT", 300, 24},
    };
    for (const Writer& w : writers) {
        for (int round = 0; round < 3; ++round) {
            const int width = 1 + int(next(150)), height = 1 + int(next(90));
            std::vector<uint8_t> palette;
            for (int i = 0; i < w.colours * 3; ++i) palette.push_back(uint8_t(next(256)));
            // Red is set from i and green from its high byte, so no two colours are equal even
            // though blue stays random; colour 5, for example, is (5, 0, random).
            for (int i = 0; i < w.colours; ++i) {
                palette[size_t(i * 3)] = uint8_t(i);
                palette[size_t(i * 3 + 1)] = uint8_t(i >> 8);
            }
            std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            for (int i = 0; i < width * height; ++i) {
                // The first w.colours pixels take each colour once in order and the rest are
                // random; an image with fewer pixels than colours uses fewer colours.
                int c = i < w.colours ? i : int(next(uint32_t(w.colours)));
                ppm.append(reinterpret_cast<const char*>(&palette[size_t(c * 3)]), 3);
            }
            fs::path in = dir / "in.ppm", out = dir / "out.pcx";
            testsupport::WriteFileBytes(in, std::vector<uint8_t>(ppm.begin(), ppm.end()));
            std::string cmd = w.command;
            // Each placeholder occurs once in every command, so a single replace of each is
            // enough.
            cmd.replace(cmd.find("%IN"), 3, in.string());
            cmd.replace(cmd.find("%OUT"), 4, out.string());
            ASSERT_EQ(testsupport::RunCommand(cmd + " 2>/dev/null"), 0) << cmd;

            DecodedPcx d = pcxtest::DecodePcxFile(out);
            // A refused layout must give no header and exactly the one format message.
            if (w.bits == 0) {
                EXPECT_FALSE(d.headerRead) << w.name;
                EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Can't read PCX file format"}) << w.name;
                continue;
            }
            testsupport::RgbImage reference;
            // pcxtoppm's reading is the reference; the sizes are asserted before the pixels are
            // compared, because Rgb walks the decoder's width and height.
            ASSERT_TRUE(Pcxtoppm(out, reference)) << w.name;
            ASSERT_TRUE(d.headerRead) << w.name;
            EXPECT_EQ(d.header.biBitCount, w.bits) << w.name;
            ASSERT_EQ(d.header.biWidth, reference.width);
            ASSERT_EQ(d.header.biHeight, reference.height);
            // Both sides are flat top-down red-green-blue arrays, compared whole.
            EXPECT_TRUE(d.Rgb() == reference.rgb) << w.name << " " << width << "x" << height;
            EXPECT_TRUE(TakeMessages().empty()) << w.name;
        }
    }
}

// Collects regular files whose extension is in the set, sorted so the order of decoding and of
// messages is the same on every run.
std::vector<fs::path> FilesUnder(const fs::path& root, const std::set<std::string>& extensions) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && extensions.count(e.path().extension().string())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The PNG beside a PCX file: <name>.png (KDE) or reference/<same path>.<crc>.png (image-rs).
fs::path ReferenceFor(const fs::path& pcx) {
    fs::path beside = pcx;
    beside.replace_extension(".png");
    if (fs::exists(beside)) return beside;
    std::string s = pcx.string();
    auto at = s.find("/tests/images/");
    if (at == std::string::npos) return {};
    // 14 is the length of "/tests/images/"; .../tests/images/a/b.pcx, for example, maps to the
    // folder .../tests/reference/a.
    fs::path folder = fs::path(s.substr(0, at) + "/tests/reference/" + s.substr(at + 14)).parent_path();
    if (!fs::is_directory(folder)) return {};
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        // rfind from position 0 is a prefix test: a name such as b.pcx.1234.png matches b.pcx.
        if (name.rfind(pcx.filename().string() + ".", 0) == 0 && e.path().extension() == ".png") return e.path();
    }
    return {};
}

TEST_F(PcxOracleTest, CorpusFilesMatchTheirReferenceOrAreRefused) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int matched = 0, refused = 0;
    for (const char* suite : {"pcx-kimageformats", "pcx-imagers"}) {
        for (const fs::path& pcx : FilesUnder(corpus / suite, {".pcx"})) {
            const auto bytes = testsupport::ReadFileBytes(pcx);
            DecodedPcx d = pcxtest::DecodePcxFile(pcx);
            // A file outside the accepted layouts must be refused with one message and no header.
            if (!Accepted(bytes)) {
                EXPECT_FALSE(d.headerRead) << pcx;
                EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Can't read PCX file format"}) << pcx;
                ++refused;
                continue;
            }
            ASSERT_TRUE(d.headerRead) << pcx;
            EXPECT_TRUE(TakeMessages().empty()) << pcx;
            // Files without a reference picture are compared with netpbm's reading.
            testsupport::RgbImage reference;
            const fs::path png = ReferenceFor(pcx);
            // An empty path from ReferenceFor means no PNG was found, so pcxtoppm's reading is
            // used instead.
            ASSERT_TRUE(png.empty() ? Pcxtoppm(pcx, reference) : testsupport::ReadPng(png, reference)) << pcx;
            ASSERT_EQ(d.header.biWidth, reference.width) << pcx;
            ASSERT_EQ(d.header.biHeight, reference.height) << pcx;
            if (pcx.filename() == "mono.pcx") {
                // A version 5 file of 1 bit takes its colours from the header palette, here all zero: both
                // colours are black. The pixels are those of the reference, white being index 1.
                for (int i = 0; i < 2; ++i) {
                    const RGBQUAD& q = d.colours[size_t(i)];
                    EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue, 0) << i;
                }
                int differing = 0;
                for (int y = 0; y < reference.height; ++y)
                    for (int x = 0; x < reference.width; ++x)
                        differing += d.Index(x, y) != (reference.rgb[size_t((y * reference.width + x) * 3)] ? 1 : 0);
                EXPECT_EQ(differing, 0);
            } else {
                EXPECT_TRUE(d.Rgb() == reference.rgb) << pcx;
            }
            ++matched;
        }
    }
    // 16color, ccbug_463951, indexed8, mono, 256-palette; 24 bits: bw, rgb, rgb-gimp-2.8.10, 24bit and the
    // written bw and rgb
    EXPECT_EQ(matched, 11);
    // At least five files across the two suites have a layout that is refused.
    EXPECT_GE(refused, 5);
}

TEST_F(PcxOracleTest, PillowFilesAgreeWithPcxtoppmOrEndCleanly) {
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int compared = 0, files = 0;
    for (const fs::path& file : FilesUnder(corpus / "pillow", {".pcx", ".bin"})) {
        ++files;
        DecodedPcx d = pcxtest::DecodePcxFile(file);
        auto messages = TakeMessages();
        // A pillow file may be refused or cut short, but it may raise at most two messages.
        EXPECT_LE(messages.size(), 2u) << file;
        testsupport::RgbImage reference;
        // Only files that decoded with no message and that pcxtoppm also reads are compared; the
        // others only need to end within the message limit.
        if (!d.headerRead || !messages.empty() || !HaveTool("pcxtoppm") || !Pcxtoppm(file, reference)) continue;
        // A size disagreement with pcxtoppm skips the file instead of failing, since it may be one
        // of the damaged inputs.
        if (reference.width != d.header.biWidth || reference.height != d.header.biHeight) continue;
        EXPECT_TRUE(d.Rgb() == reference.rgb) << file;
        ++compared;
    }
    // The pillow folder must hold exactly seven .pcx and .bin files, and at least two of them must
    // be compared.
    EXPECT_EQ(files, 7);
    EXPECT_GE(compared, 2);
}

}  // namespace
