// Every picture writer replaces a file only with a complete new one: a failed save keeps the old file byte
// for byte, leaves no new file beside it, and says why.
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "../fixtures/dib_testing.h"
#include "formats/bitmap_file.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "formats/pixel_source.h"
#include "scoped_state.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Pairs a format name, shown by SCOPED_TRACE, with its save function. The tests treat a result of
// 1 as saved and 0 as refused, with the reason then read from PictureWriteFailure.
struct Writer {
    const char* name;
    std::function<int(LPCSTR, HGLOBAL)> write;
};

// The BMP entry is wrapped in a lambda that converts WriteBmpFile's result to int, so that all
// three writers fit the same std::function signature.
const Writer kWriters[] = {
    {"GIF", WriteGifFile},
    {"PCX", WritePcxFile},
    {"BMP", [](LPCSTR name, HGLOBAL dib) { return int(WriteBmpFile(name, dib)); }},
};

class SafeSave : public ::testing::Test {
protected:
    void SetUp() override {
        target = dir / "picture.out";
        // The target is seeded with known bytes so that every failure can be checked against them
        // byte for byte.
        testsupport::WriteFileBytes(target, old);
        // Pixels that barely compress: every format takes more than a kilobyte.
        picture = dibtest::MakeDib(64, 64, 8, dibtest::DistinctColors(256),
                                   [](int x, int y) { return uint32_t(x * 7919 + y * 104729) % 251; });
        ASSERT_TRUE(picture);
    }
    void TearDown() override { GlobalFree(picture); }

    // Lists the names in the temporary folder, so a test can show that no partial or temporary
    // file was left beside the target.
    std::set<std::string> Folder() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        return names;
    }
    void ExpectOldFileAlone() {
        EXPECT_EQ(testsupport::ReadFileBytes(target), old);
        EXPECT_EQ(Folder(), std::set<std::string>{"picture.out"});
    }

    testsupport::TempDir dir;
    fs::path target;
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2, 3};
    HGLOBAL picture = 0;
};

// Each writer makes four saves in a fixed order: over a size limit, to a full device, into a
// missing folder, then one that succeeds. The old bytes are written back at the end so the next
// writer starts from the same file.
TEST_F(SafeSave, FailedWritesKeepTheOldFile) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        {
            // The limit is 1000 bytes while every format needs more than a kilobyte, so the write
            // fails partway. The limit's scope ends before the later saves run.
            testsupport::ScopedFileSizeLimit limit(1000);
            ASSERT_TRUE(limit.ok());
            EXPECT_EQ(w.write(target.c_str(), picture), 0);
        }
        // This is read after the limit is lifted, so the reason has to outlast the failed call.
        EXPECT_STREQ(PictureWriteFailure(), "file too large");
        ExpectOldFileAlone();

        EXPECT_EQ(w.write("/dev/full", picture), 0);
        EXPECT_STREQ(PictureWriteFailure(), "disk full");

        EXPECT_EQ(w.write((dir / "no-such-folder" / "x").c_str(), picture), 0);
        EXPECT_STREQ(PictureWriteFailure(), "folder not found");
        ExpectOldFileAlone();

        ASSERT_EQ(w.write(target.c_str(), picture), 1);
        EXPECT_STREQ(PictureWriteFailure(), "");
        // This shows that the successful output really is larger than the limit, so the first
        // failure came from the limit.
        EXPECT_GT(fs::file_size(target), 1000u) << "more than the size limit above allowed";
        EXPECT_EQ(Folder(), std::set<std::string>{"picture.out"});
        testsupport::WriteFileBytes(target, old);
    }
}

TEST_F(SafeSave, RefusedPicturesKeepTheOldFileAndSayWhy) {
    // 100 colours take a 128-entry GIF table: pixel 200 would read back as a control code.
    HGLOBAL beyond = dibtest::MakeDib(8, 4, 8, dibtest::DistinctColors(100),
                                      [](int x, int y) { return x == 5 && y == 2 ? 200u : uint32_t(x); });
    EXPECT_EQ(WriteGifFile(target.c_str(), beyond), 0);
    EXPECT_STREQ(PictureWriteFailure(), "pixel value 200 beyond the 100-entry colour table");
    GlobalFree(beyond);
    ExpectOldFileAlone();

    HGLOBAL rgb = dibtest::MakeDib(4, 4, 24, {}, [](int x, int y) { return uint32_t(x * 40 + y); });
    // Only GIF and PCX are checked against the 24-bit picture.
    for (const Writer& w : {kWriters[0], kWriters[1]}) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.write(target.c_str(), rgb), 0);
        EXPECT_STREQ(PictureWriteFailure(), "not a picture of 1, 4 or 8 bits a pixel");
        ExpectOldFileAlone();
    }
    GlobalFree(rgb);
}

}  // namespace
