// Opening a file by name as the Open command does, for callers outside the menu.
#include "../fixtures/viewer_fixture.h"
#include "shell/open_save.h"

namespace viewertest {
namespace {

TEST_F(ViewerTest, OpenNamedFileOpensAsOpenDoesAndReportsAFailure) {
    std::string path = WriteBmp("Named Picture.bmp", dibtest::MakeDib(6, 4, 8, dibtest::DistinctColors(8), [](int x, int) {
                                    return uint32_t(x);
                                }));
    const std::string dos = PlatformHostToDos(path);
    AdjustChannels = 1;
    ReopenEnabled = 0;
    EXPECT_EQ(OpenNamedFile(window, dos.c_str()), 1);
    EXPECT_STREQ(CurrentFileName, dos.c_str());
    EXPECT_EQ(ImageLoaded, 1);
    EXPECT_EQ(ReopenEnabled, 1) << "the file can be opened again and deleted";
    EXPECT_EQ(AdjustChannels, 7);
    EXPECT_TRUE(boxes.empty());

    const std::string missing = PlatformHostToDos((dir / "missing.bmp").string());
    EXPECT_EQ(OpenNamedFile(window, missing.c_str()), 0);
    EXPECT_EQ(ImageLoaded, 0);
    EXPECT_EQ(ReopenEnabled, 0);
    EXPECT_EQ(boxes.size(), 1u) << "the document says why, once";

    // A name that no file name buffer holds opens nothing and leaves the current name.
    const std::string tooLong(kFileNameSize, 'x');
    std::string before = CurrentFileName;
    EXPECT_EQ(OpenNamedFile(window, tooLong.c_str()), 0);
    EXPECT_EQ(CurrentFileName, before);
}

}  // namespace
}  // namespace viewertest
