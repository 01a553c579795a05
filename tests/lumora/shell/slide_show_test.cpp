// The slide-show list: names taken in order, the loop, and names that cannot be taken.
#include "../fixtures/viewer_fixture.h"
#include "dialogs/settings.h"
#include "shell/slide_show.h"

namespace viewertest {
namespace {

class SlideShowList : public ViewerTest {
protected:
    void TearDown() override {
        SetFileList({});
        ListOpenLoop = 0;
        ViewerTest::TearDown();
    }
    std::string DosFile(const std::string& name) { return PlatformHostToDos(Write(name, {1, 2, 3})); }
};

// Each name is taken once, as it was given, in the list's order; with ListOpenLoop the list starts again after
// its last name, without it the list is done.
TEST_F(SlideShowList, NamesComeInOrderAndAgainWhenLooping) {
    const std::string a = DosFile("a.bmp"), b = DosFile("b.bmp");
    for (int16_t loop : {0, 1}) {
        ListOpenLoop = loop;
        SetFileList({a, b});
        std::vector<std::string> taken;
        for (int i = 0; i < 3; ++i) {
            char buffer[kFileNameSize] = "";
            HFILE file = NextListFile(buffer);
            taken.push_back(file == HFILE_ERROR ? "none" : buffer);
            if (file != HFILE_ERROR) _lclose(file);
        }
        const std::vector<std::string> expected = {a, b, loop ? a : "none"};
        EXPECT_EQ(taken, expected) << "ListOpenLoop " << loop;
        EXPECT_EQ(FileListRemaining, loop ? 1 : 0) << "ListOpenLoop " << loop;
    }
}

// A missing file and a name longer than the buffer are not opened and leave the buffer's text as it was; the
// names after them are still taken.
TEST_F(SlideShowList, NamesThatCannotBeOpenedLeaveTheBufferAlone) {
    const std::string a = DosFile("a.bmp");
    SetFileList({a + "X", "C:\\" + std::string(200, 'N') + ".BMP", a});
    char buffer[kFileNameSize] = "C:\\SHOWN.BMP";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(NextListFile(buffer), HFILE_ERROR) << "name " << i;
        EXPECT_STREQ(buffer, "C:\\SHOWN.BMP") << "name " << i;
    }
    HFILE file = NextListFile(buffer);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_EQ(buffer, a);
    EXPECT_EQ(FileListRemaining, 0);
}

}  // namespace
}  // namespace viewertest
