// OpenReplacement, CommitReplacement, AbandonReplacement: the old file stays whole until the new one is all
// on the disk, and a failure leaves no new file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>

#include "kernel_fixture.h"
#include "scoped_state.h"

namespace {

using kerneltest::KernelTest;
namespace fs = std::filesystem;

class Replace : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        MakeFile("Pics/Cat.gif", "old picture");
        fs::permissions(root / "Pics/Cat.gif", fs::perms(0640));
    }

    std::set<std::string> Folder() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "Pics")) names.insert(e.path().filename().string());
        return names;
    }

    HFILE Write(const char* name, const std::string& text) {
        OFSTRUCT of;
        HFILE f = OpenReplacement(name, &of);
        if (f != HFILE_ERROR) {
            EXPECT_EQ(_lwrite(f, text.data(), UINT(text.size())), text.size());
        }
        return f;
    }
};

TEST_F(Replace, CommitPutsTheNewFileInPlaceKeepingPermissions) {
    HFILE f = Write("C:\\PICS\\CAT.GIF", "new picture, longer than the old");
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "old picture") << "the old file stays until the commit";
    ASSERT_TRUE(CommitReplacement(f));
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "new picture, longer than the old");
    EXPECT_EQ(fs::status(root / "Pics/Cat.gif").permissions(), fs::perms(0640));
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif"}));

    // A new name, and a link: the file it names is replaced and the link stays a link.
    f = Write("C:\\PICS\\DOG.GIF", "dog");
    ASSERT_TRUE(CommitReplacement(f));
    fs::create_symlink("Cat.gif", root / "Pics/link.gif");
    f = Write("C:\\PICS\\LINK.GIF", "through the link");
    ASSERT_TRUE(CommitReplacement(f));
    EXPECT_TRUE(fs::is_symlink(root / "Pics/link.gif"));
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "through the link");
    EXPECT_EQ(Slurp(root / "Pics/DOG.GIF"), "dog");
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif", "DOG.GIF", "link.gif"}));
}

TEST_F(Replace, FailuresKeepTheOldFileAndLeaveNoNewOne) {
    // Abandoned, or closed without a commit.
    HFILE f = Write("C:\\PICS\\CAT.GIF", "half a pic");
    AbandonReplacement(f);
    f = Write("C:\\PICS\\CAT.GIF", "half a pic");
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_FALSE(CommitReplacement(f)) << "a closed handle is no replacement";
    EXPECT_EQ(GetFileError(), FERR_INVALID_HANDLE);
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "old picture");
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif"}));

    // Past the process's file size limit: the write behind fails instead of the process ending, and the
    // commit says why.
    {
        testsupport::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        OFSTRUCT of;
        f = OpenReplacement("C:\\PICS\\CAT.GIF", &of);
        ASSERT_NE(f, HFILE_ERROR);
        const std::string big(300, 'x');
        EXPECT_EQ(_lwrite(f, big.data(), UINT(big.size())), 300u);
        EXPECT_FALSE(CommitReplacement(f));
        EXPECT_EQ(GetFileError(), FERR_FILE_TOO_LARGE);
    }
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "old picture");
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif"}));

    // A process killed part-way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OFSTRUCT of;
        HFILE g = OpenReplacement("C:\\PICS\\CAT.GIF", &of);
        if (g != HFILE_ERROR) _lwrite(g, "cut", 3);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "old picture");
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif"}));
}

TEST_F(Replace, DevicesAndFoldersThatRefuse) {
    drivesEnv.Set(("C=" + root.string() + ";D=/dev").c_str());
    PlatformInit();
    // A device is written directly: a full one says so.
    HFILE f = Write("D:\\NULL", "gone");
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_TRUE(CommitReplacement(f));
    OFSTRUCT of;
    f = OpenReplacement("D:\\FULL", &of);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "x", 1), 1u);  // held behind until the commit sends it out
    EXPECT_FALSE(CommitReplacement(f));
    EXPECT_EQ(GetFileError(), FERR_DISK_FULL);

    const struct {
        const char* name;
        UINT err;
    } refused[] = {
        {"C:\\PICS", FERR_ACCESS_DENIED},             // a folder is no file
        {"C:\\NOWHERE\\CAT.GIF", FERR_PATH_NOT_FOUND},
        {"Q:\\CAT.GIF", 15},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenReplacement(c.name, &of), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.err);
    }
    EXPECT_EQ(Folder(), (std::set<std::string>{"Cat.gif"}));
}

TEST_F(Replace, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    OFSTRUCT of;
    fs::permissions(root / "Pics", fs::perms(0555));
    testsupport::OnScopeExit writable([&] { fs::permissions(root / "Pics", fs::perms(0755)); });
    EXPECT_EQ(OpenReplacement("C:\\PICS\\CAT.GIF", &of), HFILE_ERROR);
    EXPECT_EQ(GetFileError(), FERR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(root / "Pics/Cat.gif"), "old picture");
}

}  // namespace
