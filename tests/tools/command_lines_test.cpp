// The three tools' command lines as a shell user meets them: help, version, usage errors, the system's
// reasons for files that cannot be used, and standard input and output in every format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../lumora/fixtures/bmp_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string output;
    std::string firstLine() const { return output.substr(0, output.find('\n')); }
    long lines() const { return std::count(output.begin(), output.end(), '\n'); }
};

class CommandLines : public testing::Test {
protected:
    void SetUp() override {
        // Everything in the folder may be used by the unprivileged user the permission cases run as.
        fs::permissions(dir_.path(), fs::perms::all);
        testsupport::WriteFileBytes(dir_ / "in.bmp", bmptest::BuildBmp(Picture()));
        fs::create_directory(dir_ / "folder.gif");
        fs::create_directory(dir_ / "locked");
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }

    static bmptest::BmpSpec Picture() {
        bmptest::BmpSpec s;
        s.width = 3, s.height = 2, s.clrUsed = 4;
        s.table = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};
        s.pixels = {2, 3, 0, 0, 0, 1, 2, 0};
        return s;
    }

    static std::string Tool(const std::string& name) {
        return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
    }

    // Runs `command` in the test folder with the tools' folder first on the path; both output streams.
    Outcome Shell(const std::string& command) {
        Outcome r;
        std::string path = fs::read_symlink("/proc/self/exe").parent_path().string();
        r.status = testsupport::RunCommand("cd '" + dir_.path().string() + "' && PATH='" + path + "':\"$PATH\" " +
                                               "env -u DISPLAY -u WAYLAND_DISPLAY sh -c '" + command + "' 2>&1",
                                           &r.output);
        return r;
    }

    std::vector<uint8_t> Bytes(const std::string& name) { return testsupport::ReadFileBytes(dir_ / name); }

    testsupport::TempDir dir_;
};

TEST_F(CommandLines, StatusAndFirstLine) {
    const std::string version = LUMORA_VERSION;
    struct Case {
        std::string command;
        int status;
        std::string firstLine;  // found in the first line of output
    };
    std::vector<Case> cases = {
        {"lumora-convert --help", 0, "usage: lumora-convert --info FILE"},
        {"lumora-convert -h", 0, "usage: lumora-convert --info FILE"},
        {"lumora-convert in.bmp out.gif --help", 0, "usage: lumora-convert"},
        {"lumora-convert --version", 0, "lumora-convert " + version},
        {"lumora-script --help", 0, "usage: lumora-script"},
        {"lumora-script -h", 0, "usage: lumora-script"},
        {"lumora-script --version", 0, "lumora-script " + version},
        {"lumora-convert", 2, "lumora-convert: expected an input and an output file (try --help)"},
        {"lumora-convert --frobnicate in.bmp x.ppm", 2, "lumora-convert: unknown option --frobnicate (try --help)"},
        {"lumora-convert -q in.bmp x.ppm", 2, "unknown option -q (try --help)"},
        {"lumora-convert --resize in.bmp x.ppm", 2, "--resize: expected WxH"},
        {"lumora-convert \"\" x.gif", 2, "lumora-convert: an empty file name (try --help)"},
        {"lumora-convert in.bmp \"\"", 2, "an empty file name (try --help)"},
        {"lumora-convert --info \"\"", 2, "an empty file name (try --help)"},
        {"lumora-convert --info", 2, "--info takes exactly one file (try --help)"},
        {"lumora-script", 2, "lumora-script: expected a script (try --help)"},
        {"lumora-script --windir \"\" -", 2, "lumora-script: --windir: an empty folder name (try --help)"},
        {"lumora-script --out \"\" -", 2, "--out: an empty folder name (try --help)"},
        {"lumora-script --windir", 2, "--windir: missing folder (try --help)"},
        {"lumora-script --bogus s.txt", 2, "unknown option --bogus (try --help)"},
        {"lumora-script \"\"", 2, "an empty script name (try --help)"},
        {"lumora-convert missing.bmp out.gif", 1, "lumora-convert: missing.bmp: cannot open: No such file or directory"},
        {"lumora-convert --info locked", 1, "locked: cannot open: Is a directory"},
        {"lumora-convert in.bmp folder.gif", 1, "folder.gif: cannot write: Is a directory"},
        {"lumora-convert in.bmp nowhere/out.gif", 1, "nowhere/out.gif: cannot write: No such file or directory"},
        {"lumora-convert in.bmp in.bmp/out.gif", 1, "cannot write: Not a directory"},
        {"lumora-script missing.txt", 1, "lumora-script: missing.txt: cannot open: No such file or directory"},
        {"lumora-script locked", 1, "locked: cannot open: Is a directory"},
        {"echo | LUMORA_DISPLAY=1280x1024x24 lumora-script -", 0,
         "lumora-script: warning: LUMORA_DISPLAY=1280x1024x24: the screen can have 4 or 8 bits per pixel; it has 8"},
    };
    // The windowed program checks its command line before it looks for a display.
    if (fs::exists(Tool("lumora"))) {
        cases.insert(cases.end(), {
            {"lumora --help", 0, "usage: lumora [FILE]"},
            {"lumora -h", 0, "usage: lumora [FILE]"},
            {"lumora --version", 0, "lumora " + version},
            {"lumora --bogus", 2, "lumora: unknown option --bogus (try --help)"},
            {"lumora in.bmp in.bmp", 2, "lumora: more than one file (try --help)"},
            {"lumora \"\"", 2, "lumora: an empty file name (try --help)"},
            {"lumora missing.gif", 1, "lumora: missing.gif: cannot open: No such file or directory"},
            {"lumora locked", 1, "lumora: locked: cannot open: Is a directory"},
            {"lumora in.bmp", 1, "lumora: no display"},
            // Said before it would wait for standard input, here a pipe no one writes to.
            {"mkfifo never && exec 3<>never && timeout 5 lumora - <&3", 1, "lumora: no display"},
        });
    }
    // An unwritable folder: root writes anywhere, so the case runs as an unprivileged user there.
    std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    if (asUser.empty() || testsupport::RunCommand("command -v setpriv >/dev/null") == 0)
        cases.push_back({asUser + "lumora-convert in.bmp locked/out.gif", 1,
                         "locked/out.gif: cannot write: Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = Shell(c.command);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.firstLine().find(c.firstLine), std::string::npos) << r.output;
        if (c.status != 0) {
            EXPECT_EQ(r.lines(), 1) << r.output;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.gif"));
}

// Standard input and output stand for files in every format: what goes through them is byte for byte what
// the same command writes to and reads from named files.
TEST_F(CommandLines, DashIsStandardInputAndOutputInEveryFormat) {
    struct {
        const char* options;
        const char* file;
    } formats[] = {
        {"--format bmp", "o.bmp"}, {"--format gif", "o.gif"}, {"--format pcx", "o.pcx"},
        {"--format rle8 --bpp 8", "o.rle"}, {"", "o.ppm"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.options);
        std::string opts = f.options;
        ASSERT_EQ(Shell("lumora-convert " + opts + " in.bmp " + f.file).status, 0);
        ASSERT_EQ(Shell("cat in.bmp | lumora-convert " + opts + " - - > piped").status, 0);
        EXPECT_EQ(Bytes("piped"), Bytes(f.file));
        if (opts.empty()) continue;  // a PPM is not read back
        ASSERT_EQ(Shell(std::string("lumora-convert ") + f.file + " back.ppm").status, 0);
        Outcome r = Shell(std::string("lumora-convert - - < ") + f.file + " > back-piped.ppm");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Bytes("back-piped.ppm"), Bytes("back.ppm"));
        Outcome info = Shell("lumora-convert --info - < in.bmp");
        EXPECT_EQ(info.firstLine(), "file: standard input");
    }
    // What was written to standard output reads right elsewhere too.
    if (testsupport::RunCommand("command -v giftopnm >/dev/null") == 0) {
        Outcome check = Shell("lumora-convert --format gif in.bmp - | giftopnm | cmp - o.ppm");
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

}  // namespace
