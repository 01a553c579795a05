// OpenFile and the handle calls: OF_READ, OF_CREATE | OF_READWRITE, OF_EXIST, OF_DELETE, the OFSTRUCT path,
// short reads, seeks, bad handles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace {

using kerneltest::KernelTest;
namespace fs = std::filesystem;

class Files : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        MakeFile("Pics/Cat.gif", "0123456789");
        MakeFile("Pics/sub/keep.txt", "keep");
        ASSERT_TRUE(PlatformSetCurrentDirectory("C:\\PICS"));
    }
};

struct OpenCase {
    const char* name;
    UINT style;
    bool ok;
    UINT err;          // nErrCode on failure
    const char* path;  // szPathName ("" = not looked at)
};

TEST_F(Files, OpenFileTable) {
    const OpenCase cases[] = {
        {"C:\\PICS\\CAT.GIF", OF_READ, true, 0, "C:\\PICS\\CAT.GIF"},
        {"cat.gif", OF_READ, true, 0, "C:\\PICS\\CAT.GIF"},
        {"..\\pics\\CAT.GIF", OF_READ | OF_SHARE_DENY_WRITE, true, 0, "C:\\PICS\\CAT.GIF"},
        {"C:\\PICS\\CAT.GIF", OF_EXIST, true, 0, "C:\\PICS\\CAT.GIF"},
        {"C:\\PICS\\DOG.GIF", OF_READ, false, 2, "C:\\PICS\\DOG.GIF"},
        {"C:\\PICS\\DOG.GIF", OF_EXIST, false, 2, "C:\\PICS\\DOG.GIF"},
        {"C:\\NOWHERE\\DOG.GIF", OF_READ, false, 3, "C:\\NOWHERE\\DOG.GIF"},
        {"C:\\PICS\\SUB", OF_READ, false, 5, ""},  // a directory is no file
        {"Q:\\CAT.GIF", OF_READ, false, 15, "Q:\\CAT.GIF"},
        {"", OF_READ, false, 2, ""},
        {"C:\\PICS\\DOG.GIF", OF_PARSE, true, 0, "C:\\PICS\\DOG.GIF"},  // parse only: nothing opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT of;
        HFILE f = OpenFile(c.name, &of, c.style);
        if (c.ok) {
            EXPECT_GE(f, 0);
            EXPECT_EQ(of.nErrCode, 0u);
        } else {
            EXPECT_EQ(f, HFILE_ERROR);
            EXPECT_EQ(of.nErrCode, c.err);
        }
        if (*c.path) {
            EXPECT_STREQ(of.szPathName, c.path);
        }
        EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
        if (f >= 5) {
            EXPECT_EQ(_lclose(f), 0);
        }
    }
}

TEST_F(Files, ExistAndDeleteLeaveNothingOpen) {
    // OF_EXIST closes the file again: far more tests than there are file handles all succeed.
    for (int i = 0; i < 200; ++i) {
        OFSTRUCT of;
        ASSERT_GE(OpenFile("CAT.GIF", &of, OF_EXIST), 0) << i;
    }
    OFSTRUCT of;
    HFILE f = OpenFile("CAT.GIF", &of, OF_READ);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_lclose(f), 0);

    MakeFile("Pics/Old.bmp", "x");
    EXPECT_GE(OpenFile("c:\\pics\\OLD.BMP", &of, OF_DELETE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\PICS\\OLD.BMP");
    EXPECT_FALSE(fs::exists(root / "Pics/Old.bmp"));
    EXPECT_EQ(OpenFile("c:\\pics\\OLD.BMP", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2u);
    EXPECT_EQ(OpenFile("C:\\PICS\\SUB", &of, OF_DELETE), HFILE_ERROR) << "a folder is not deleted";
    EXPECT_TRUE(fs::exists(root / "Pics/sub/keep.txt"));
}

TEST_F(Files, CreateWritesANewFileOrTruncatesTheOneThere) {
    OFSTRUCT of;
    HFILE f = OpenFile("C:\\PICS\\NEW.BMP", &of, OF_CREATE | OF_READWRITE);
    ASSERT_GE(f, 5);
    EXPECT_STREQ(of.szPathName, "C:\\PICS\\NEW.BMP");
    EXPECT_EQ(_lwrite(f, "hello", 5), 5u);
    EXPECT_EQ(_llseek(f, 0, 0), 0);
    char buf[8] = {};
    EXPECT_EQ(_lread(f, buf, 8), 5u) << "created for reading and writing";
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(Slurp(root / "Pics/NEW.BMP"), "hello") << "a new file takes the name as given";

    // An existing file whose name differs in case is the one truncated; no second file appears.
    f = OpenFile("C:\\PICS\\CAT.GIF", &of, OF_CREATE | OF_READWRITE);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_lwrite(f, "ab", 2), 2u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "ab");
    EXPECT_FALSE(fs::exists(root / "Pics/CAT.GIF"));

    // A host path is accepted, and the OFSTRUCT names it in DOS form.
    f = OpenFile((root / "Pics/host.bin").c_str(), &of, OF_CREATE | OF_READWRITE);
    ASSERT_GE(f, 5);
    EXPECT_STREQ(of.szPathName, "C:\\PICS\\HOST.BIN");
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_TRUE(fs::exists(root / "Pics/host.bin"));

    // Creating in a folder that does not exist fails.
    EXPECT_EQ(OpenFile("C:\\NOWHERE\\NEW.BMP", &of, OF_CREATE | OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 3u);
}

TEST_F(Files, ReopenUsesThePathInTheStruct) {
    OFSTRUCT of;
    ASSERT_GE(OpenFile("cat.gif", &of, OF_EXIST), 0);
    ASSERT_TRUE(PlatformSetCurrentDirectory("C:\\"));  // the relative name would now miss
    HFILE f = OpenFile(nullptr, &of, OF_READ | OF_REOPEN);
    ASSERT_GE(f, 5);
    char buf[4];
    EXPECT_EQ(_lread(f, buf, 4), 4u);
    EXPECT_EQ(std::memcmp(buf, "0123", 4), 0);
    EXPECT_EQ(_lclose(f), 0);
}

TEST_F(Files, APathTooLongForTheStructFails) {
    // The OFSTRUCT holds 127 characters; a full path that does not fit is refused, never cut.
    std::string longName(130, 'A');
    MakeFile("Pics/" + longName, "x");
    OFSTRUCT of;
    EXPECT_EQ(OpenFile(("C:\\PICS\\" + longName).c_str(), &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 3u);
    std::string fits = std::string(127 - std::strlen("C:\\PICS\\"), 'B');
    MakeFile("Pics/" + fits, "x");
    HFILE f = OpenFile(("C:\\PICS\\" + fits).c_str(), &of, OF_READ);
    ASSERT_GE(f, 5) << "127 characters fit";
    EXPECT_EQ(std::strlen(of.szPathName), 127u);
    _lclose(f);
}

TEST_F(Files, ShortReadsAndSeeks) {
    OFSTRUCT of;
    HFILE f = OpenFile("CAT.GIF", &of, OF_READ);
    ASSERT_GE(f, 5);
    struct Step {
        enum { Read, Seek } op;
        LONG arg;    // bytes to read, or offset
        int origin;  // for seeks
        LONG result;
        const char* bytes;  // what a read delivers
    } steps[] = {
        {Step::Read, 4, 0, 4, "0123"},
        {Step::Seek, 0, 1, 4, nullptr},     // where we are
        {Step::Read, 16, 0, 6, "456789"},   // a short read at the end of the file
        {Step::Read, 16, 0, 0, ""},         // nothing more
        {Step::Seek, 0, 2, 10, nullptr},    // the length
        {Step::Seek, -3, 2, 7, nullptr},
        {Step::Read, 2, 0, 2, "78"},
        {Step::Seek, 2, 0, 2, nullptr},
        {Step::Seek, 3, 1, 5, nullptr},
        {Step::Read, 1, 0, 1, "5"},
        {Step::Seek, -100, 1, -1, nullptr}, // before the start
        {Step::Seek, 0, 3, -1, nullptr},    // no such origin
        {Step::Seek, 20, 0, 20, nullptr},   // past the end is allowed
        {Step::Read, 4, 0, 0, ""},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        if (s.op == Step::Seek) {
            EXPECT_EQ(_llseek(f, s.arg, s.origin), s.result);
        } else {
            char buf[32] = {};
            EXPECT_EQ(LONG(_lread(f, buf, UINT(s.arg))), s.result);
            EXPECT_STREQ(buf, s.bytes);
        }
    }
    EXPECT_EQ(_lwrite(f, "x", 1), HFILE_IO_ERROR) << "opened for reading only";
    EXPECT_EQ(_lclose(f), 0);
}

TEST_F(Files, WritingNoBytesEndsTheFileThere) {
    OFSTRUCT of;
    HFILE f = OpenFile("CAT.GIF", &of, OF_READWRITE);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_llseek(f, 4, 0), 4);
    EXPECT_EQ(_lwrite(f, "", 0), 0u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "0123");
}

TEST_F(Files, BadHandlesFail) {
    char buf[4];
    for (HFILE f : {-1, 0, 1, 4, 5, 68, 69, 1000}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(_lread(f, buf, 4), HFILE_IO_ERROR);
        EXPECT_EQ(_lwrite(f, buf, 4), HFILE_IO_ERROR);
        EXPECT_EQ(_llseek(f, 0, 0), -1);
        EXPECT_EQ(_lclose(f), HFILE_ERROR);
    }
    OFSTRUCT of;
    HFILE f = OpenFile("CAT.GIF", &of, OF_READ);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR) << "closed once only";
    EXPECT_EQ(_lread(f, buf, 4), HFILE_IO_ERROR);
}

TEST_F(Files, RunningOutOfHandlesFailsCleanly) {
    std::vector<HFILE> open;
    OFSTRUCT of;
    for (;;) {
        HFILE f = OpenFile("CAT.GIF", &of, OF_READ);
        if (f == HFILE_ERROR) break;
        open.push_back(f);
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_EQ(of.nErrCode, 4u);
    EXPECT_GE(open.size(), 20u);
    for (HFILE f : open) EXPECT_EQ(_lclose(f), 0);
    HFILE f = OpenFile("CAT.GIF", &of, OF_READ);
    EXPECT_GE(f, 5) << "closed handles are used again";
    _lclose(f);
}

TEST_F(Files, LopenAndLcreat) {
    HFILE f = _lcreat("C:\\PICS\\MADE.TXT", 0);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_lwrite(f, "abc", 3), 3u);
    EXPECT_EQ(_lclose(f), 0);
    f = _lopen("made.txt", OF_READ);
    ASSERT_GE(f, 5);
    char buf[4] = {};
    EXPECT_EQ(_lread(f, buf, 3), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(_lclose(f), 0);
}

// Reads, writes and seeks of every size, mixed at random on one handle, must leave the handle's results and
// the file as a plain array of bytes would; writes are checked by another handle while the first stays open
// after a seek, and in the file once it is closed.
TEST_F(Files, MixedReadsWritesAndSeeksActAsOnTheFileItself) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::string model(100000, '\0');
        for (size_t i = 0; i < model.size(); ++i) model[i] = char('a' + (i * 7 + seed) % 26);
        MakeFile("Pics/Mix.bin", model);
        OFSTRUCT of;
        HFILE f = OpenFile("MIX.BIN", &of, OF_READWRITE);
        ASSERT_GE(f, 5);
        size_t pos = 0;
        uint32_t r = seed * 2654435761u;
        auto next = [&r](uint32_t n) {
            r = r * 1664525u + 1013904223u;
            return (r >> 8) % n;
        };
        // Sizes around the handle's block and the formats' 512-byte pieces.
        const UINT sizes[] = {1, 3, 511, 512, 513, 4000, 16383, 16384, 40000, 65000};
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            const UINT n = sizes[next(std::size(sizes))];
            switch (next(5)) {
                case 0: {
                    std::vector<char> got(n + 1, '?');
                    const size_t want = pos < model.size() ? std::min<size_t>(n, model.size() - pos) : 0;
                    ASSERT_EQ(_lread(f, got.data(), n), want);
                    ASSERT_EQ(std::string(got.data(), want), model.substr(std::min(pos, model.size()), want));
                    pos += want;
                    break;
                }
                case 1:
                case 2: {
                    std::string bytes(n, char('A' + step % 26));
                    ASSERT_EQ(_lwrite(f, bytes.data(), n), n);
                    if (pos + n > model.size()) model.resize(pos + n, '\0');
                    model.replace(pos, n, bytes);
                    pos += n;
                    break;
                }
                case 3: {
                    const LONG to = LONG(next(uint32_t(model.size() + 100)));
                    ASSERT_EQ(_llseek(f, to, FILE_BEGIN), to);
                    pos = size_t(to);
                    break;
                }
                default: {
                    const LONG by = LONG(next(2 * n + 1)) - LONG(n);
                    const LONG to = LONG(pos) + by;
                    ASSERT_EQ(_llseek(f, by, FILE_CURRENT), to < 0 ? -1 : to);
                    if (to >= 0) pos = size_t(to);
                    break;
                }
            }
            if (step % 50 == 49) {
                ASSERT_EQ(_llseek(f, 0, FILE_END), LONG(model.size()));
                pos = model.size();
                EXPECT_EQ(Slurp(root / "Pics/Mix.bin"), model) << "written before the seek to the end";
            }
        }
        EXPECT_EQ(_lclose(f), 0);
        EXPECT_EQ(Slurp(root / "Pics/Mix.bin"), model);
    }
}

// Bytes held back to be written later still fail when the disk is full: at the write that meets the full disk,
// and again at the close.
TEST_F(Files, AFullDiskFailsAWriteOrTheClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OFSTRUCT of;
    HFILE f = OpenFile("/dev/full", &of, OF_WRITE);
    ASSERT_GE(f, 5);
    EXPECT_EQ(_lwrite(f, "abc", 3), 3u) << "held back";
    EXPECT_EQ(_lclose(f), HFILE_ERROR);

    f = OpenFile("/dev/full", &of, OF_WRITE);
    ASSERT_GE(f, 5);
    std::vector<char> piece(512, 'x');
    UINT result = 0;
    for (int i = 0; i < 200 && result != HFILE_IO_ERROR; ++i) result = _lwrite(f, piece.data(), 512);
    EXPECT_EQ(result, HFILE_IO_ERROR) << "a write that sends the held bytes out";
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
}

}  // namespace
