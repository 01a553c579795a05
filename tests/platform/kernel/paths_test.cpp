// The DOS path mapping: drive map, current drive and directory, components resolved ignoring case, "..",
// host paths, long names.
#include <gtest/gtest.h>

#include "kernel_fixture.h"

namespace {

using kerneltest::KernelTest;
namespace fs = std::filesystem;

class Paths : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        MakeFile("Pics/Cat.gif", "cat");
        MakeFile("Pics/A Long File Name.jpeg", "long");
        MakeFile("Pics/sub dir/deep.bmp", "deep");
        MakeFile("readme.TXT", "readme");
        MakeFile("dup/x.gif", "lower");
        MakeFile("dup/X.GIF", "upper");
        MakeFile("caf\xC3\xA9.gif", "utf8");
        PlatformSetDrive('D', (root / "Pics").string());
        ASSERT_TRUE(PlatformSetCurrentDirectory("C:\\PICS"));
    }
};

struct MapCase {
    const char* dos;
    const char* host;  // relative to the root; "" when the path maps nowhere
    const char* full;  // PlatformFullDosPath
};

TEST_F(Paths, DosPathsMapOntoTheDriveFolders) {
    const MapCase cases[] = {
        {"C:\\PICS\\CAT.GIF", "Pics/Cat.gif", "C:\\PICS\\CAT.GIF"},
        {"c:\\pics\\cat.gif", "Pics/Cat.gif", "C:\\PICS\\CAT.GIF"},
        {"CAT.GIF", "Pics/Cat.gif", "C:\\PICS\\CAT.GIF"},                        // current directory
        {".\\CAT.GIF", "Pics/Cat.gif", "C:\\PICS\\CAT.GIF"},
        {"\\README.TXT", "readme.TXT", "C:\\README.TXT"},                        // from the drive's root
        {"..\\README.TXT", "readme.TXT", "C:\\README.TXT"},
        {"C:\\PICS\\..\\..\\..\\README.TXT", "readme.TXT", "C:\\README.TXT"},  // ".." stops at the root
        {"C:\\PICS\\.\\SUB DIR\\DEEP.BMP", "Pics/sub dir/deep.bmp", "C:\\PICS\\SUB DIR\\DEEP.BMP"},
        {"C:/pics/Sub Dir//DEEP.bmp", "Pics/sub dir/deep.bmp", "C:\\PICS\\SUB DIR\\DEEP.BMP"},
        {"C:CAT.GIF", "Pics/Cat.gif", "C:\\PICS\\CAT.GIF"},                      // drive's current directory
        {"C:", "Pics", "C:\\PICS"},
        {"C:\\", "", "C:\\"},
        {"D:CAT.GIF", "Pics/Cat.gif", "D:\\CAT.GIF"},
        {"d:\\a long file name.JPEG", "Pics/A Long File Name.jpeg", "D:\\A LONG FILE NAME.JPEG"},  // long names
        {"C:\\PICS\\NEW.BMP", "Pics/NEW.BMP", "C:\\PICS\\NEW.BMP"},            // a new name stays as given
        {"C:\\nope\\New.bmp", "nope/New.bmp", "C:\\NOPE\\NEW.BMP"},
        {"C:\\DUP\\x.gif", "dup/x.gif", "C:\\DUP\\X.GIF"},                      // an exact match first
        {"C:\\DUP\\X.GIF", "dup/X.GIF", "C:\\DUP\\X.GIF"},
        {"C:\\DUP\\x.Gif", "dup/X.GIF", "C:\\DUP\\X.GIF"},                      // else the first in byte order
        {"C:\\CAF\xC3\xA9.GIF", "caf\xC3\xA9.gif", "C:\\CAF\xC3\xA9.GIF"},     // UTF-8 bytes pass unchanged
        {"E:\\CAT.GIF", nullptr, "E:\\CAT.GIF"},                                // no such drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string expected = !c.host ? "" : *c.host ? (root / c.host).string() : root.string();
        EXPECT_EQ(PlatformDosToHost(c.dos), expected);
        EXPECT_EQ(PlatformFullDosPath(c.dos), c.full);
    }
}

TEST_F(Paths, HostPathsAreAcceptedAndNamedByTheLongestDrive) {
    struct Case {
        std::string host;
        std::string dos;   // PlatformHostToDos: names as the host spells them
        std::string full;  // PlatformFullDosPath
    } cases[] = {
        {(root / "readme.TXT").string(), "C:\\readme.TXT", "C:\\README.TXT"},
        {(root / "Pics/Cat.gif").string(), "D:\\Cat.gif", "D:\\CAT.GIF"},  // D: is the longer prefix
        {(root / "Pics/sub dir/../Cat.gif").string(), "D:\\Cat.gif", "D:\\CAT.GIF"},
        {(root / "Pics").string(), "D:\\", "D:\\"},
        {root.string(), "C:\\", "C:\\"},
        {"/definitely/not/under/a/drive", "", "/definitely/not/under/a/drive"},
        {"relative/path", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(PlatformHostToDos(c.host), c.dos);
        if (!c.full.empty()) {
            EXPECT_EQ(PlatformFullDosPath(c.host), c.full);
        }
    }
    // A host path is used as it stands, without any case folding.
    EXPECT_EQ(PlatformDosToHost((root / "Pics/Cat.gif").string()), (root / "Pics/Cat.gif").string());
}

TEST_F(Paths, CurrentDriveAndDirectory) {
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\PICS");
    EXPECT_TRUE(PlatformSetCurrentDirectory("sub dir"));  // relative to the current one
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\PICS\\SUB DIR");
    EXPECT_TRUE(PlatformSetCurrentDirectory(".."));
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\PICS");

    EXPECT_FALSE(PlatformSetCurrentDirectory("C:\\NO SUCH FOLDER"));
    EXPECT_FALSE(PlatformSetCurrentDirectory("C:\\README.TXT")) << "a file is no directory";
    EXPECT_FALSE(PlatformSetCurrentDirectory("Q:\\")) << "no such drive";
    EXPECT_FALSE(PlatformSetCurrentDirectory("/definitely/not/under/a/drive"));
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\PICS") << "a failed change leaves it";

    // Each drive keeps its own current directory; "D:" alone makes D current.
    EXPECT_TRUE(PlatformSetCurrentDirectory("D:"));
    EXPECT_EQ(PlatformCurrentDirectory(), "D:\\");
    EXPECT_TRUE(PlatformSetCurrentDirectory("SUB DIR"));
    EXPECT_EQ(PlatformCurrentDirectory(), "D:\\SUB DIR");
    EXPECT_EQ(PlatformDosToHost("DEEP.BMP"), (root / "Pics/sub dir/deep.bmp").string());
    EXPECT_EQ(PlatformDosToHost("C:CAT.GIF"), (root / "Pics/Cat.gif").string()) << "C: still in \\PICS";
    EXPECT_EQ(PlatformFullDosPath("C:CAT.GIF"), "C:\\PICS\\CAT.GIF");

    // A host folder becomes the current directory in its DOS form.
    EXPECT_TRUE(PlatformSetCurrentDirectory(root.string()));
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\");
}

TEST_F(Paths, InitStartsAfreshFromTheSettings) {
    ::setenv("LUMORA_DRIVES", ("c=" + root.string() + "/;E=" + (root / "Pics").string() + ";bad;7=/x;F=rel").c_str(), 1);
    PlatformInit();
    EXPECT_EQ(PlatformDosToHost("E:\\CAT.GIF"), (root / "Pics/Cat.gif").string());
    EXPECT_EQ(PlatformDosToHost("C:\\README.TXT"), (root / "readme.TXT").string()) << "a trailing / is dropped";
    EXPECT_EQ(PlatformDosToHost("D:\\CAT.GIF"), "") << "D: came from the test, not the settings";
    EXPECT_EQ(PlatformDosToHost("F:\\X"), "") << "only absolute host folders are drives";
    EXPECT_EQ(PlatformCurrentDirectory(), "C:\\") << "the build folder lies under no drive";

    // Started inside a drive's folder, the program finds that folder current.
    fs::path here = fs::current_path();
    fs::current_path(root / "Pics" / "sub dir");
    PlatformInit();
    fs::current_path(here);
    EXPECT_EQ(PlatformCurrentDirectory(), "E:\\SUB DIR");

    // Without a C: the first mapped drive is current.
    ::setenv("LUMORA_DRIVES", ("G=" + (root / "Pics").string()).c_str(), 1);
    PlatformInit();
    EXPECT_EQ(PlatformCurrentDirectory(), "G:\\");
    EXPECT_EQ(PlatformDosToHost("C:\\X"), "");
}

TEST_F(Paths, DefaultDriveIsTheHostRoot) {
    ::unsetenv("LUMORA_DRIVES");
    PlatformInit();
    EXPECT_EQ(PlatformDosToHost("C:\\"), "/");
    std::string host = (root / "Pics/Cat.gif").string();
    std::string expected = "C:" + host;
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(PlatformHostToDos(host), expected) << "long names and their case kept";
    std::string dos = PlatformFullDosPath(host);
    EXPECT_TRUE(dos.ends_with("\\PICS\\CAT.GIF"));
    EXPECT_EQ(PlatformDosToHost(dos), host) << "the upper-cased DOS form leads back to the file";
}

}  // namespace
