// lumora-convert as a user runs it: exit codes, messages and outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../lumora/fixtures/bmp_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Result of one run. The status stays at -1 unless RunCommand sets it, and `out` holds whatever
// the shell redirect leaves on the captured stream.
struct Outcome {
    int status = -1;
    std::string out;  // standard output, or standard error with `errors`
};

// Each test gets a fresh TempDir. The tool is looked up beside the running test binary through
// /proc/self/exe, so these tests rely on Linux's procfs.
class ConvertCliTest : public testing::Test {
protected:
    void SetUp() override {
        // The tools are built beside the test programs.
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        // A GTEST_SKIP in SetUp skips the test body, so an unbuilt tool yields skipped tests
        // rather than failures.
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
    }

    // `args` is spliced into the shell line unquoted, so callers must quote their own paths; only
    // the tool path is wrapped in single quotes. Redirect order matters: with `errors`, "2>&1
    // >/dev/null" first points stderr at the captured stream and then discards stdout, so `out`
    // holds only the messages. Otherwise stderr is dropped and `out` is the tool's standard
    // output.
    Outcome Convert(const std::string& args, bool errors = false) {
        Outcome r;
        std::string redirect = errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
        r.status = testsupport::RunCommand("'" + tool_.string() + "' " + args + redirect, &r.out);
        return r;
    }

    // Absolute path inside the test folder, so commands do not depend on the shell's working
    // directory.
    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    // Overwrites any earlier file of the same name, which defaults to in.bmp, and returns its
    // absolute path for the command line.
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
    // Each row of 3 one-byte pixels is padded to 4 bytes. The bottom row 2, 3, 0 is blue, (30, 20,
    // 10), red, and the top row 0, 1, 2 is red, green, blue; the table entries are stored blue,
    // green, red, reserved.
    s.pixels = {2, 3, 0, 0,   // bottom row
                0, 1, 2, 0};  // top row
    return s;
}

// The picture as RGB triples read top-down. The top row is red, green, blue, and the bottom row is
// blue, (30, 20, 10), red, which is exactly the bottom-up file order turned over.
const std::vector<uint8_t> kPictureRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,  // top row
                                          0, 0, 255, 30, 20, 10, 255, 0, 0};

// Each case is malformed in a different way: no arguments, an input alone, --info without a file
// or with an extra one, an unknown option, an unknown output extension, and three file names. Each
// must exit 2 with a message ending in the help hint.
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
    // --help is the counterexample: it exits 0 even though stderr is discarded here.
    EXPECT_EQ(Convert("--help").status, 0);
}

// An output named "-" sends PPM to standard output. Writing to out.PPM then checks that an
// upper-case extension picks the same format and produces the same bytes.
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
    // Compression 1 is BI_RLE8, so sizeImage must be the stream's length rather than rows times
    // stride.
    rle.compression = 1;
    rle.pixels = {3, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};  // stream bytes, passed through unchanged
    rle.sizeImage = uint32_t(rle.pixels.size());
    const std::string in = WriteBmp(rle);
    ASSERT_EQ(Convert(in + " " + Path("out.bmp")).status, 0);
    std::vector<uint8_t> source = testsupport::ReadFileBytes(in);
    std::vector<uint8_t> written = testsupport::ReadFileBytes(dir_ / "out.bmp");
    // The copy is padded up to a multiple of 4 bytes; for example, a 82-byte source would give 84.
    ASSERT_EQ(written.size(), (source.size() + 3) / 4 * 4);
    // The comparison starts at offset 6, past the two signature bytes and the four-byte bfSize,
    // and covers only the source's length, so the padding is not compared.
    EXPECT_TRUE(std::equal(source.begin() + 6, source.end(), written.begin() + 6)) << "all but bfSize";

    // To PPM the display driver decodes the runs.
    Outcome r = Convert(in + " -");
    // Only the dimensions are checked here; the decoded colours are not compared.
    EXPECT_EQ(r.status, 0);
    testsupport::RgbImage image;
    ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(r.out.begin(), r.out.end()), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
}

TEST_F(ConvertCliTest, UnreadableInputExitsWithOneAndOneLine) {
    // The 15 bytes of text carry a .bmp name, so the "not a BMP, GIF or PCX file" case shows the
    // format is judged by content, not by extension.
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
        // Exactly one newline: each failure is reported as a single line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    // Neither failure may leave an output file behind.
    EXPECT_FALSE(fs::exists(dir_ / "out.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "out.ppm"));
}

// A 16 x 12 picture of 8 bits and 40 colours whose rows all differ, as a bitmap file.
bmptest::BmpSpec Rows() {
    bmptest::BmpSpec s;
    s.width = 16, s.height = 12, s.clrUsed = 40, s.table = bmptest::Table(40);
    // Rows are 16 bytes, already a multiple of 4, so the data is 192 unpadded bytes. The i / 16
    // term shifts each row, so for example pixel 0 is 0 while pixel 16 is (112 + 1) % 40 = 33.
    for (int i = 0; i < 16 * 12; ++i) s.pixels.push_back(uint8_t((i * 7 + i / 16) % 40));
    return s;
}

// The first row, counted from 0 at the top, that a damage message names: "row R of" or "rows R to".
int FirstMissingRow(const std::string& message) {
    size_t at = message.find("row ");
    // "rows R" has no "row " substring, so the fallback finds "rows " and adds 1, and `at + 4`
    // lands after "rows " just as it does after "row ". If neither appears, npos + 1 wraps to 0
    // and the number is read from the fifth character.
    if (at == std::string::npos) at = message.find("rows ") + 1;
    return std::atoi(message.c_str() + at + 4);
}

TEST_F(ConvertCliTest, DamagedInputIsReportedAndWhatWasReadIsWritten) {
    const std::string bmp = WriteBmp(Rows());
    ASSERT_EQ(Convert(bmp + " " + Path("whole.gif")).status, 0);
    ASSERT_EQ(Convert(bmp + " " + Path("whole.pcx")).status, 0);
    ASSERT_EQ(Convert("--interlace " + bmp + " " + Path("interlaced.gif")).status, 0);
    const auto gif = testsupport::ReadFileBytes(dir_ / "whole.gif");
    const auto interlaced = testsupport::ReadFileBytes(dir_ / "interlaced.gif");
    const auto pcx = testsupport::ReadFileBytes(dir_ / "whole.pcx");
    // The bytes are taken by value, resized, and the comma operator returns the shortened copy, so
    // the originals stay whole for later cases.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) { return bytes.resize(size), bytes; };
    std::vector<uint8_t> badRun = pcx;
    // The PCX header takes 128 bytes, so this is byte 20 of the encoded data. A byte with both top
    // bits set marks a run whose count is its low six bits, here 63.
    badRun[128 + 20] = 0xFF;  // a run of 63 in the second row's 16 bytes
    std::vector<uint8_t> shortBmp = bmptest::BuildBmp(Rows());
    // BMP rows are stored bottom-up, so dropping the last 80 bytes (5 rows of 16) loses picture
    // rows 0 to 4, as the cut.bmp case expects.
    shortBmp.resize(shortBmp.size() - 16 * 5);  // the top five rows
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
        int firstMissing;  // -1: somewhere above the last row
    } cases[] = {
        {"cut.gif", cut(gif, gif.size() - 40), "the file ends early: rows ", -1},
        // Rows 0, 8, 4 and 2 come first: the rows above the first missing one are whole all the same.
        {"interlaced.gif", cut(interlaced, interlaced.size() - 40), "the file ends early: rows ", -1},
        {"cut.pcx", cut(pcx, 128 + 40), "the file ends early: rows 2 to 11 of 12", 2},
        {"run.pcx", badRun, "bad data: rows 1 to 11 of 12", 1},
        {"cut.bmp", shortBmp, "the file ends early: rows 0 to 4 of 12", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(dir_ / c.name, c.bytes);
        const std::string in = Path(c.name);
        // Even on status 1 the tool must write part.ppm, which is what the checks below read.
        Outcome written = Convert(in + " " + Path("part.ppm"), true);
        EXPECT_EQ(written.status, 1);
        EXPECT_NE(written.out.find(c.reason), std::string::npos) << written.out;
        EXPECT_EQ(std::count(written.out.begin(), written.out.end(), '\n'), 1) << written.out;
        // The row number is parsed from the message itself, so for the GIF cases, whose exact row
        // is not fixed, it still has to land in 0 to 11.
        const int first = FirstMissingRow(written.out);
        if (c.firstMissing >= 0) {
            EXPECT_EQ(first, c.firstMissing);
        }
        EXPECT_GE(first, 0);
        EXPECT_LT(first, 12);

        // What was decoded is written: the rows above the first missing one are the picture's.
        testsupport::RgbImage part, whole;
        ASSERT_TRUE(testsupport::ReadPnm(testsupport::ReadFileBytes(dir_ / "part.ppm"), part));
        Outcome full = Convert(bmp + " -");
        ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(full.out.begin(), full.out.end()), whole));
        ASSERT_EQ(part.rgb.size(), whole.rgb.size());
        // Only the cut BMP loses its top rows; it keeps rows 5 to 11 whole. The other formats keep
        // the rows above the first missing one.
        const bool bottomUp = std::string(c.name) == "cut.bmp";
        // A PCX file cut short lost its palette at the end too: its rows keep their indexes, not their colours.
        const bool colours = std::string(c.name) != "cut.pcx";
        const size_t rowBytes = 16 * 3;
        // Compares one row of 16 pixels × 3 bytes = 48 bytes at the same offset in both images.
        auto sameRow = [&](int y) {
            return std::equal(part.rgb.begin() + long(size_t(y) * rowBytes),
                              part.rgb.begin() + long(size_t(y + 1) * rowBytes),
                              whole.rgb.begin() + long(size_t(y) * rowBytes));
        };
        // The first row named is missing at least a part.
        EXPECT_TRUE(!colours || !sameRow(first)) << "row " << first;
        for (int y = 0; y < 12; ++y) {
            const bool read = bottomUp ? y >= 5 : y < first;
            EXPECT_TRUE(!read || !colours || sameRow(y)) << "row " << y;
        }
        // Removed so that the --strict run below has to prove it writes nothing.
        fs::remove(dir_ / "part.ppm");

        // With --strict the same damage must still exit 1 and must leave no file at all.
        Outcome strict = Convert("--strict " + in + " " + Path("part.ppm"), true);
        EXPECT_EQ(strict.status, 1);
        EXPECT_NE(strict.out.find("nothing written"), std::string::npos) << strict.out;
        EXPECT_FALSE(fs::exists(dir_ / "part.ppm"));
    }
}

// Each case rebuilds the picture with only pixel 1 set, so the outcome depends on that one value.
TEST_F(ConvertCliTest, AGifRefusedForItsPixelsLeavesNoFile) {
    struct {
        uint32_t colours;
        uint8_t pixel;
        const char* reason;  // nullptr: written
    } cases[] = {
        {5, 9, "pixel value 9 is beyond the GIF colour table of 8 entries"},
        {5, 7, nullptr},  // a black filler entry of the table
        {1, 0, "a GIF colour table needs 2 colours at least; the picture has 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        bmptest::BmpSpec s = Picture();
        s.clrUsed = c.colours, s.table = bmptest::Table(int(c.colours));
        std::fill(s.pixels.begin(), s.pixels.end(), 0);
        s.pixels[1] = c.pixel;
        // Removed before each run so the existence check reflects this case alone.
        fs::remove(dir_ / "out.gif");
        Outcome r = Convert(WriteBmp(s) + " " + Path("out.gif"), true);
        EXPECT_EQ(r.status, c.reason ? 1 : 0);
        EXPECT_EQ(fs::exists(dir_ / "out.gif"), !c.reason);
        if (c.reason) {
            EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        }
    }
}

TEST_F(ConvertCliTest, InfoShowsHeaderAndChecksum) {
    bmptest::BmpSpec s = Picture();
    // A negative height marks a top-down file. --info must still report biHeight as 2 and say the
    // rows are top-down.
    s.height = -2;  // top-down in the file
    Outcome r = Convert("--info " + WriteBmp(s));
    ASSERT_EQ(r.status, 0);
    // biSizeImage 8 is 2 rows of 4 padded bytes.
    for (const char* line : {"format: BMP\n", "rows in file: top-down\n", "biSize: 40\n", "biWidth: 3\n",
                             "biHeight: 2\n", "biPlanes: 1\n", "biBitCount: 8\n", "biCompression: 0 (BI_RGB)\n",
                             "biSizeImage: 8\n", "biXPelsPerMeter: 2835\n", "biClrUsed: 4\n", "biClrImportant: 0\n",
                             "colours: 4\n", "pixel data: 8 bytes\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    // gzip keeps the CRC-32 of its input in its trailer: an independent checksum of the stored rows.
    testsupport::WriteFileBytes(dir_ / "rows.bin", {0, 1, 2, 0, 2, 3, 0, 0});  // turned over: bottom row first
    std::string crc;
    // A gzip trailer is the CRC-32 followed by the input size, both little-endian 32-bit values.
    // The first 4 of the last 8 bytes are the CRC, and od prints them as one hexadecimal word in
    // the host's byte order.
    ASSERT_EQ(testsupport::RunCommand("gzip -c '" + Path("rows.bin") + "' | tail -c 8 | head -c 4 | od -An -tx4", &crc), 0);
    // od pads its output with spaces and a newline, and the tool's line has none.
    crc.erase(std::remove_if(crc.begin(), crc.end(), ::isspace), crc.end());
    EXPECT_NE(r.out.find("pixel crc32: " + crc + "\n"), std::string::npos) << crc << "\n" << r.out;
}

TEST_F(ConvertCliTest, RelativePathsAreTheUsersPaths) {
    WriteBmp(Picture(), "rel.bmp");
    Outcome r;
    // The command runs in the test folder with bare names, so they must resolve against the user's
    // working directory.
    r.status = testsupport::RunCommand("cd '" + dir_.path().string() + "' && '" + tool_.string() + "' rel.bmp rel.ppm", &r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "rel.ppm"));
}

TEST_F(ConvertCliTest, FailedWritesKeepTheOldFileAndSayWhy) {
    // 64 x 64 pixels of 256 colours that barely compress: every output takes more than 1 KB.
    bmptest::BmpSpec s;
    s.width = 64, s.height = 64, s.clrUsed = 256;
    for (int i = 0; i < 256; ++i) s.table.insert(s.table.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    for (int i = 0; i < 64 * 64; ++i) s.pixels.push_back(uint8_t((i * 2654435761u) >> 24));
    const std::string in = WriteBmp(s);
    // Each output name starts with these four bytes, and after a failed write the file must still
    // hold exactly them.
    const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
    for (const char* name : {"out.ppm", "out.gif", "out.pcx", "out.bmp"}) {
        SCOPED_TRACE(name);
        testsupport::WriteFileBytes(dir_ / name, old);
        Outcome r;
        // bash counts the limit in KB.
        r.status = testsupport::RunCommand("bash -c \"ulimit -f 1; '" + tool_.string() + "' '" + in + "' '" +
                                               Path(name) + "'\" 2>&1",
                                           &r.out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(": file too large\n"), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::ReadFileBytes(dir_ / name), old);
    }
    // Writes to /dev/full fail for lack of space, and the message must name the format and that
    // reason in one exact line.
    Outcome full = Convert("--format gif " + in + " /dev/full", true);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "lumora-convert: /dev/full: cannot write the GIF file: disk full\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the input and the four untouched outputs may remain, so no partial or temporary file is
    // left behind.
    EXPECT_EQ(left, (std::vector<std::string>{"in.bmp", "out.bmp", "out.gif", "out.pcx", "out.ppm"}));
    // With room, each is replaced.
    for (const char* name : {"out.ppm", "out.gif"}) {
        EXPECT_EQ(Convert(in + " " + Path(name)).status, 0) << name;
        // Over 1 KB proves that the limit, not something else, caused the failures above.
        EXPECT_GT(fs::file_size(dir_ / name), 1024u) << name;
    }
}

TEST_F(ConvertCliTest, FilesDeclaringHugePicturesAreRefusedByTheMemoryLimit) {
    // 35 bytes of GIF declaring 32767 x 32767 pixels of 2 colours.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 0xFF, 0x7F, 0xFF, 0x7F, 0x80, 0, 0, 0, 0, 0,
                                0xFF, 0xFF, 0xFF, ',', 0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 2, 2, 0x44, 1, 0, ';'};
    testsupport::WriteFileBytes(dir_ / "bomb.gif", gif);
    // An RLE8 bitmap of about 1 KB declaring the same size: runs of 255 pixels.
    bmptest::BmpSpec s;
    // The declared size is 32767 × 32767 pixels, but the 500 runs of 255 pixels below cover only
    // 127,500 of them.
    s.width = 32767, s.height = 32767, s.compression = 1, s.clrUsed = 2;
    s.table = {0, 0, 0, 0, 255, 255, 255, 0};
    for (int i = 0; i < 500; ++i) s.pixels.insert(s.pixels.end(), {0xFF, 1});
    // The pair 0, 1 is the RLE8 end-of-bitmap marker.
    s.pixels.insert(s.pixels.end(), {0, 1});
    s.sizeImage = uint32_t(s.pixels.size());
    const std::string rle = WriteBmp(s, "bomb.bmp");
    for (const std::string& in : {Path("bomb.gif"), rle}) {
        // Both the default budget and a 64M budget from the environment must refuse these files
        // before anything is written.
        for (const char* env : {"", "LUMORA_MEMORY_BUDGET=64M "}) {
            SCOPED_TRACE(in + " " + env);
            Outcome r;
            r.status = testsupport::RunCommand(std::string(env) + "'" + tool_.string() + "' '" + in + "' '" +
                                                   Path("out.ppm") + "' 2>&1 >/dev/null",
                                               &r.out);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find("raise it with --max-memory)\n"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(dir_ / "out.ppm"));
        }
    }
    // A size that does not parse is a usage error with exit 2, not a refused file.
    Outcome bad = Convert("--max-memory lots " + rle + " " + Path("out.ppm"), true);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--max-memory: expected a size such as 512M"), std::string::npos) << bad.out;
}

}  // namespace
