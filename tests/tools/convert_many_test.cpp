// lumora-convert with many inputs: the same bytes as single runs, failures alone, outputs that never replace an
// input, and a progress line only on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../lumora/fixtures/bmp_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Drives the built lumora-convert binary through a shell in batch mode and checks its exit status,
// its standard error and the files it writes. SetUp skips every test when the binary is not next
// to the test executable, and makes `in` and `out` folders in a fresh temporary directory. Picture
// writes seeded 16-colour BMPs into `in` through bmptest::BuildBmp, so a batch run and the single
// runs it is compared with read identical inputs. Convert quotes the tool path and captures
// standard error only when `errors` is given.
class ConvertManyTest : public testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "out");
    }

    // Runs the tool with `args`; `errors` receives its standard error.
    int Convert(const std::string& args, std::string* errors = nullptr) {
        // The order of the redirections matters: 2>&1 first points standard error at the capture
        // pipe, and then >/dev/null discards only standard output.
        return testsupport::RunCommand("'" + tool_.string() + "' " + args + (errors ? " 2>&1 >/dev/null" : " 2>/dev/null"),
                                       errors);
    }

    // An 8-bit picture of 24 x 10 pixels whose colours and pixels follow `seed`.
    std::string Picture(const std::string& name, int seed) {
        bmptest::BmpSpec s;
        s.width = 24, s.height = 10, s.clrUsed = 16;
        for (int i = 0; i < 16; ++i)
            s.table.insert(s.table.end(), {uint8_t(i * 16), uint8_t(seed * 7 + i), uint8_t(255 - seed), 0});
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) s.pixels.push_back(uint8_t((x * seed + y * 3) % 16));
        const fs::path path = dir_ / "in" / name;
        testsupport::WriteFileBytes(path, bmptest::BuildBmp(s));
        return path.string();
    }

    fs::path tool_;
    testsupport::TempDir dir_;
};

TEST_F(ConvertManyTest, TwoHundredFilesGiveTheBytesOfSingleRunsAndABadOneFailsAlone) {
    std::string inputs;
    for (int k = 0; k < 200; ++k) {
        const std::string name = "p" + std::to_string(k) + ".bmp";
        // Five bytes that start with the BMP signature but cannot hold a header, so exactly one
        // input of the 200 fails.
        if (k == 100) testsupport::WriteFileBytes(dir_ / "in" / name, {'B', 'M', 1, 2, 3});
        else Picture(name, k);
        inputs += " '" + (dir_ / "in" / name).string() + "'";
    }
    std::string errors;
    EXPECT_EQ(Convert("--mirror" + inputs + " -o '" + (dir_ / "out").string() + "' --format gif -j 2", &errors), 1);
    EXPECT_NE(errors.find("/p100.bmp: "), std::string::npos) << errors;
    // One newline means the bad file's message is the only line, and none of the 199 good
    // conversions printed anything.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "p100.gif"));
    // The step jumps from 99 to 101, skipping the failed input.
    for (int k = 0; k < 200; k += k == 99 ? 2 : 1) {
        SCOPED_TRACE(k);
        const std::string name = "p" + std::to_string(k);
        // Each single run writes the same single.gif with the same --mirror step, so a byte match
        // shows the batch output has no extra state.
        ASSERT_EQ(Convert("--mirror '" + (dir_ / "in" / (name + ".bmp")).string() + "' '" + (dir_ / "single.gif").string() + "'"), 0);
        EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "out" / (name + ".gif")), testsupport::ReadFileBytes(dir_ / "single.gif"));
    }
}

TEST_F(ConvertManyTest, OutputsNeverReplaceAnInput) {
    const std::string gif = (dir_ / "in" / "a.gif").string();
    ASSERT_EQ(Convert("'" + Picture("a.bmp", 3) + "' '" + gif + "'"), 0);
    const std::vector<uint8_t> before = testsupport::ReadFileBytes(gif);
    const std::string pcx = (dir_ / "in" / "a.pcx").string();
    ASSERT_EQ(Convert("'" + Picture("b.bmp", 5) + "' '" + pcx + "'"), 0);
    std::string errors;
    // a.gif would be its own output; a.bmp and a.pcx both name out/a.gif, which goes to the first.
    EXPECT_EQ(Convert("'" + gif + "' -o '" + (dir_ / "in").string() + "' --format gif", &errors), 1);
    EXPECT_NE(errors.find("would replace an input"), std::string::npos) << errors;
    EXPECT_EQ(testsupport::ReadFileBytes(gif), before);
    errors.clear();
    EXPECT_EQ(Convert("'" + (dir_ / "in" / "a.bmp").string() + "' '" + pcx + "' -o '" + (dir_ / "out").string() +
                          "' --format gif",
                      &errors),
              1);
    // a.bmp and a.pcx both map to out/a.gif; the first input keeps it and the message names the
    // second.
    EXPECT_NE(errors.find("a.pcx: " + (dir_ / "out" / "a.gif").string() + " is already the output of"), std::string::npos)
        << errors;
    // `before` was converted from a.bmp as well, so the batch output must match it byte for byte.
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "out" / "a.gif"), before) << "the first input's picture";
}

TEST_F(ConvertManyTest, ProgressLineOnlyOnATerminal) {
    std::string inputs;
    for (int k = 0; k < 3; ++k) inputs += " '" + Picture("p" + std::to_string(k) + ".bmp", k + 1) + "'";
    const std::string run = "'" + tool_.string() + "'" + inputs + " -o '" + (dir_ / "out").string() + "' --format png";
    struct Case {
        std::string command;
        bool progress;
    };
    // script -qec runs the command on a pseudo-terminal and copies what it prints, so the tool
    // sees a terminal; the plain 2>&1 run does not.
    const std::vector<Case> cases = {
        {"script -qec \"" + run + "\" /dev/null", true},
        {"script -qec \"" + run + " --quiet\" /dev/null", false},
        {run + " 2>&1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string said;
        ASSERT_EQ(testsupport::RunCommand(c.command, &said), 0) << said;
        EXPECT_EQ(said.find("3/3 files") != std::string::npos, c.progress) << said;
        if (!c.progress) {
            // Without progress the run must print nothing at all, on either stream.
            EXPECT_EQ(said, "");
        }
        EXPECT_TRUE(fs::exists(dir_ / "out" / "p2.png"));
    }
}

TEST_F(ConvertManyTest, UsageErrors) {
    const std::string in = "'" + Picture("a.bmp", 1) + "'", out = " -o '" + (dir_ / "out").string() + "'";
    // Each argument set is a usage error with status 2: no --format, -j 0, -j not a number, no
    // inputs, "-" as an input alongside -o, and -o with no directory.
    for (const std::string& args : {in + out, in + out + " --format gif -j 0", in + out + " --format gif -j x",
                                    out + " --format gif", std::string(" - ") + out + " --format gif", in + " -o"}) {
        SCOPED_TRACE(args);
        std::string errors;
        EXPECT_EQ(Convert(args, &errors), 2);
        EXPECT_NE(errors.find("(try --help)"), std::string::npos) << errors;
    }
}

}  // namespace
