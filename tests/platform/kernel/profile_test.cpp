// Profile files: case-insensitive sections and keys, other content preserved, deleting keys and sections,
// new sections, quoted values, GetPrivateProfileInt, atomic writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "kernel_fixture.h"

namespace {

using kerneltest::KernelTest;
namespace fs = std::filesystem;

class Profiles : public KernelTest {
protected:
    fs::path Ini(const char* name = "TEST.INI") { return windir / name; }
    void Put(const std::string& text, const char* name = "TEST.INI") {
        testsupport::WriteFileBytes(Ini(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string Get(const char* section, const char* key, const char* def = "<def>", int size = 256,
                    const char* file = "TEST.INI") {
        std::vector<char> buf(size_t(size) + 8, '#');
        int n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
        EXPECT_EQ(buf[size_t(size) + 1], '#') << "nothing written past the buffer";
        std::string s(buf.data());
        EXPECT_EQ(n, int(s.size()));
        return s;
    }
};

struct ReadCase {
    const char* file;  // nullptr: no file
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(Profiles, Reading) {
    const ReadCase cases[] = {
        {nullptr, "Options", "Key", "<def>"},
        {"[Options]\nKey=value\n", "Options", "Key", "value"},
        {"[OPTIONS]\nKEY=value\n", "options", "key", "value"},            // case-insensitive
        {"[ Options ]\n  Key  =  spaced value  \n", "Options", "Key", "spaced value"},
        {"[Options]\r\nKey=crlf\r\n", "Options", "Key", "crlf"},
        {"[Options]\nKey=\"  quoted  \"\n", "Options", "Key", "  quoted  "},
        {"[Options]\nKey='single'\n", "Options", "Key", "single"},
        {"[Options]\nKey=\"unbalanced'\n", "Options", "Key", "\"unbalanced'"},
        {"[Options]\nKey=\"\n", "Options", "Key", "\""},
        {"[Options]\nKey=a=b=c\n", "Options", "Key", "a=b=c"},
        {"[Options]\nKey=\n", "Options", "Key", ""},                      // present and empty
        {"[Options]\n;Key=commented\n", "Options", "Key", "<def>"},
        {"[Options]\nKey\n", "Options", "Key", "<def>"},                  // no '=': no entry
        {"[Other]\nKey=other\n[Options]\nKey=mine\n", "Options", "Key", "mine"},
        {"[Options]\nA=1\n[Other]\nKey=other\n", "Options", "Key", "<def>"},
        {"[Options]\nKey=first\nKey=second\n", "Options", "Key", "first"},
        {"[Options]\nA=1\n[Options]\nKey=in second\n", "Options", "Key", "<def>"},  // the first section counts
        {"Key=before any section\n[Options]\n", "Options", "Key", "<def>"},
        {"\xEF\xBB\xBF[Options]\nKey=bom\n", "Options", "Key", "bom"},
        {"[Options] ; comment\nKey=v\n", "Options", "Key", "v"},
        {"[Options]\nKey=no newline at end", "Options", "Key", "no newline at end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        fs::remove(Ini());
        if (c.file) Put(c.file);
        EXPECT_EQ(Get(c.section, c.key), c.expected);
    }
}

TEST_F(Profiles, ReadingCutsToTheBuffer) {
    Put("[S]\nKey=abcdefghij\n");
    EXPECT_EQ(Get("S", "Key", "", 5), "abcd");
    EXPECT_EQ(Get("S", "Key", "", 1), "");
    EXPECT_EQ(Get("S", "Missing", "default text", 4), "def");
    EXPECT_EQ(Get("S", "Missing", nullptr), "") << "no default is the empty text";
}

TEST_F(Profiles, ListingKeysAndSections) {
    Put("[S]\nA=1\n;c=2\nB=2\n\n[T]\nC=3\n");
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    int n = GetPrivateProfileString("s", nullptr, "", buf, sizeof buf, "TEST.INI");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::memcmp(buf, "A\0B\0\0", 5), 0);
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "TEST.INI");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::memcmp(buf, "S\0T\0\0", 5), 0);
    std::memset(buf, '#', sizeof buf);
    n = GetPrivateProfileString("S", nullptr, "", buf, 4, "TEST.INI");
    EXPECT_EQ(n, 2) << "a list that does not fit gives size - 2";
    EXPECT_EQ(std::memcmp(buf, "A\0\0", 3), 0);
    EXPECT_EQ(buf[4], '#');
}

struct WriteCase {
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(Profiles, Writing) {
    const WriteCase cases[] = {
        // A new file, with the DOS line ends.
        {nullptr, "Options", "Key", "v", "[Options]\r\nKey=v\r\n"},
        // A value replaced; the key keeps its spelling, everything else stays.
        {"; top comment\n[Other]\nA=1\n\n[options]\nkey = old\nB=2\n", "Options", "KEY", "new",
         "; top comment\n[Other]\nA=1\n\n[options]\nkey=new\nB=2\n"},
        // A new key at the end of its section, before the blank lines that part it from the next.
        {"[Options]\nA=1\n\n\n[Other]\nB=2\n", "Options", "C", "3", "[Options]\nA=1\nC=3\n\n\n[Other]\nB=2\n"},
        // A file with no line end yet gets the DOS one.
        {"[Options]", "Options", "C", "3", "[Options]\r\nC=3\r\n"},
        // A new section at the end of the file.
        {"[Other]\nB=2\n", "Options", "C", "3", "[Other]\nB=2\n\n[Options]\nC=3\n"},
        {"", "Options", "C", "3", "[Options]\r\nC=3\r\n"},
        // Deleting a key, every entry of it in the section; other sections keep theirs.
        {"[Options]\nA=1\nB=2\nA=3\n[Other]\nA=4\n", "Options", "a", nullptr, "[Options]\nB=2\n[Other]\nA=4\n"},
        // Deleting a section.
        {"[Options]\nA=1\n\n[Other]\nB=2\n", "OPTIONS", nullptr, nullptr, "[Other]\nB=2\n"},
        // Deleting what is not there changes nothing.
        {"[Options]\nA=1\n", "Options", "Z", nullptr, "[Options]\nA=1\n"},
        {"[Options]\nA=1\n", "Nothing", "Z", nullptr, "[Options]\nA=1\n"},
        // CRLF files stay CRLF.
        {"[Options]\r\nA=1\r\n", "Options", "B", "2", "[Options]\r\nA=1\r\nB=2\r\n"},
        // Comments, unknown lines and a byte-order mark are kept.
        {"\xEF\xBB\xBF[Options]\n;A=comment\nnot an entry\nA=1\n", "Options", "A", "2",
         "\xEF\xBB\xBF[Options]\n;A=comment\nnot an entry\nA=2\n"},
        // A value is one line: a line break ends it.
        {"[Options]\n", "Options", "A", "one\ntwo", "[Options]\nA=one\n"},
        // Only the first section of a name is written.
        {"[S]\nA=1\n[S]\nB=2\n", "S", "B", "3", "[S]\nA=1\nB=3\n[S]\nB=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(no file)");
        fs::remove(Ini());
        if (c.before) Put(c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "TEST.INI"));
        if (!c.before && !c.value) {
            EXPECT_FALSE(fs::exists(Ini()));
            continue;
        }
        EXPECT_EQ(Slurp(Ini()), c.after);
    }
}

TEST_F(Profiles, WritesAreAtomicAndKeepTheFile) {
    Put("[Options]\nA=1\n");
    fs::permissions(Ini(), fs::perms(0640));
    EXPECT_TRUE(WritePrivateProfileString("Options", "B", "2", "TEST.INI"));
    EXPECT_EQ(Slurp(Ini()), "[Options]\nA=1\nB=2\n");
    EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all, fs::perms(0640)) << "the file's mode is kept";
    for (const auto& e : fs::directory_iterator(windir))
        EXPECT_EQ(e.path().filename(), "TEST.INI") << "no temporary file is left behind";

    // A name in another case finds the file there, and no second file appears.
    EXPECT_EQ(Get("options", "a", "", 256, "test.ini"), "1");
    EXPECT_TRUE(WritePrivateProfileString("Options", "C", "3", "Test.Ini"));
    EXPECT_EQ(Slurp(Ini()), "[Options]\nA=1\nB=2\nC=3\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(windir), fs::directory_iterator()), 1);

    // Through a symbolic link, the file it names is written and the link stays.
    fs::path target = tmp.path() / "elsewhere.ini";
    Put("[S]\nA=1\n", "LINKED.INI");
    fs::rename(Ini("LINKED.INI"), target);
    fs::create_symlink(target, Ini("LINKED.INI"));
    EXPECT_TRUE(WritePrivateProfileString("S", "A", "2", "LINKED.INI"));
    EXPECT_TRUE(fs::is_symlink(Ini("LINKED.INI")));
    EXPECT_EQ(Slurp(target), "[S]\nA=2\n");
}

TEST_F(Profiles, StartRemovesWhatInterruptedWritesLeft) {
    // A process id no program runs under: above the kernel's largest.
    const std::string ended = std::to_string(1 << 23);
    const std::string running = std::to_string(getppid());
    const std::vector<std::string> files = {"WIN.INI", "WIN.INI.~" + ended, "lumora.ini.~" + ended,
                                            "WIN.INI.~" + running, "PICTURE.BMP.~" + ended, "WIN.INI.~12x"};
    for (const auto& f : files) Put("x", f.c_str());
    PlatformInit();
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(windir)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"WIN.INI", "WIN.INI.~" + running, "PICTURE.BMP.~" + ended,
                                           "WIN.INI.~12x"}));
}

TEST_F(Profiles, AFileThatCannotBeReadIsNotReplaced) {
    // Something that opens but does not read as a file.
    fs::create_directories(Ini("ODD.INI") / "inside");
    EXPECT_FALSE(WritePrivateProfileString("Options", "B", "2", "ODD.INI"));
    EXPECT_TRUE(fs::is_directory(Ini("ODD.INI") / "inside"));
    EXPECT_EQ(Get("Options", "B", "<def>", 256, "ODD.INI"), "<def>");

    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Put("[Options]\nA=1\n");
    fs::permissions(Ini(), fs::perms::none);
    EXPECT_FALSE(WritePrivateProfileString("Options", "B", "2", "TEST.INI"));
    fs::permissions(Ini(), fs::perms(0644));
    EXPECT_EQ(Slurp(Ini()), "[Options]\nA=1\n");
}

TEST_F(Profiles, AWindowsDirectoryIsMadeWhenMissing) {
    fs::path deeper = tmp.path() / "new" / "windows";
    ::setenv("LUMORA_WINDIR", deeper.c_str(), 1);
    PlatformInit();
    EXPECT_TRUE(WritePrivateProfileString("S", "A", "1", "NEW.INI"));
    EXPECT_EQ(Slurp(deeper / "NEW.INI"), "[S]\r\nA=1\r\n");
}

TEST_F(Profiles, PrivateInt) {
    struct Case {
        const char* file;
        int def;
        UINT expected;
    } cases[] = {
        {nullptr, 5, 5},
        {"N=7", 5, 7},
        {"N=  42  ", 5, 42},
        {"N=-3", 5, 0xFFFD},  // the caller reads it as a 16-bit signed value
        {"N=+8", 5, 8},
        {"N=12abc", 5, 12},
        {"N=abc", 5, 0},
        {"N=", 5, 5},  // an empty value gives the default
        {"N=65535", 5, 65535},
        {"N=70000", 5, 70000 & 0xFFFF},
        {"N=99999999999999999999", 5, 0xFFFF},  // saturated at 2^31 - 1, then its low 16 bits
        {"N=\"9\"", 5, 9},
        {nullptr, -1, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        fs::remove(Ini());
        if (c.file) Put(std::string("[S]\n") + c.file + "\n");
        EXPECT_EQ(GetPrivateProfileInt("S", "n", c.def, "TEST.INI"), c.expected);
    }
}

TEST_F(Profiles, WinIniAndFullPaths) {
    // Without a WIN.INI, the platform's new one is read, and the first write makes the file from it.
    char buf[64];
    EXPECT_EQ(GetProfileString("windows", "device", "", buf, sizeof buf), 26);
    EXPECT_STREQ(buf, "PDF Printer,PDFPRINT,FILE:");
    EXPECT_FALSE(fs::exists(windir / "WIN.INI")) << "reading makes no file";
    EXPECT_TRUE(WriteProfileString("extensions", "bmp", "lumora.exe ^.bmp"));
    EXPECT_EQ(GetProfileString("Extensions", "BMP", "", buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "lumora.exe ^.bmp");
    EXPECT_EQ(Slurp(windir / "WIN.INI"),
              "[windows]\r\ndevice=PDF Printer,PDFPRINT,FILE:\r\n\r\n[devices]\r\nPDF Printer=PDFPRINT,FILE:\r\n\r\n"
              "[PrinterPorts]\r\nPDF Printer=PDFPRINT,FILE:,15,45\r\n\r\n[extensions]\r\nbmp=lumora.exe ^.bmp\r\n");
    EXPECT_EQ(GetProfileInt("windows", "missing", -7), -7);

    // A WIN.INI of the user's, even one without a printer, is read and changed as it stands.
    Put("[windows]\nload=\n", "WIN.INI");
    EXPECT_EQ(GetProfileString("windows", "device", "none", buf, sizeof buf), 4);
    EXPECT_EQ(GetProfileString(nullptr, nullptr, "", buf, sizeof buf), 8) << "windows\\0 and the list's end";
    EXPECT_TRUE(WriteProfileString("extensions", "gif", "lumora.exe ^.gif"));
    EXPECT_EQ(Slurp(windir / "WIN.INI"), "[windows]\nload=\n\n[extensions]\ngif=lumora.exe ^.gif\n");
    // Private files get no printer lines.
    EXPECT_EQ(Get("windows", "device"), "<def>");

    // A private file named with a path is taken from there, not from the Windows directory.
    fs::create_directories(root / "cfg");
    EXPECT_TRUE(WritePrivateProfileString("S", "A", "1", "C:\\CFG\\MY.INI"));
    EXPECT_EQ(Slurp(root / "cfg/MY.INI"), "[S]\r\nA=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "A", 0, "c:\\cfg\\my.ini"), 1u);
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "1", "Q:\\MY.INI")) << "no such drive";
}

TEST_F(Profiles, SystemIniSettingsThePlatformReads) {
    Put("[Lumora]\nRealMode=yes\nMemoryBudget=123456\nDisplay=800x600x4\n", "SYSTEM.INI");
    PlatformInit();
    EXPECT_TRUE(PlatformConfig().realMode);
    EXPECT_EQ(PlatformConfig().memoryBudget, 123456u);
    EXPECT_EQ(PlatformConfig().displayWidth, 800);
    EXPECT_EQ(PlatformConfig().displayBits, 4);
    ::setenv("LUMORA_REAL_MODE", "0", 1);
    PlatformInit();
    EXPECT_FALSE(PlatformConfig().realMode) << "the environment comes first";
}

}  // namespace
