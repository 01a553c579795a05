// GetModuleFileName, the mode flags, the clock, GetWindowsDirectory.
#include <gtest/gtest.h>

#include <cstring>

#include "desktop_host.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::KernelTest;
namespace fs = std::filesystem;

using System = KernelTest;

// PlatformInit rereads the environment, so each setenv here only takes effect after the
// PlatformInit that follows it.
TEST_F(System, ModeFlags) {
    EXPECT_EQ(GetWinFlags() & WF_PMODE, WF_PMODE) << "protected mode by default";
    ::setenv("LUMORA_REAL_MODE", "1", 1);
    PlatformInit();
    EXPECT_EQ(GetWinFlags() & WF_PMODE, 0u) << "real mode by platform setting";
    ::setenv("LUMORA_REAL_MODE", "0", 1);
    PlatformInit();
    EXPECT_EQ(GetWinFlags() & WF_PMODE, WF_PMODE);
}

TEST_F(System, ModuleFileName) {
    // By default the running program, in DOS form.
    char buf[128];
    // A null instance stands for the running program.
    int n = GetModuleFileName(HINSTANCE(), buf, sizeof buf);
    EXPECT_EQ(n, int(std::strlen(buf)));
    EXPECT_GT(n, 0);

    // The setting is saved so it can be put back at the end and later tests see the original
    // program name.
    std::string saved = PlatformConfig().moduleFile;
    fs::create_directories(root / "Lumora Bin");
    PlatformConfig().moduleFile = (root / "Lumora Bin" / "lumora").string();
    PlatformInit();
    EXPECT_EQ(PlatformConfig().moduleFile, (root / "Lumora Bin" / "lumora").string()) << "kept across init";
    n = GetModuleFileName(HINSTANCE(), buf, sizeof buf);
    // The host path under root maps to drive C and is upper-cased; "C:\LUMORA BIN\LUMORA" is 20
    // characters.
    EXPECT_STREQ(buf, "C:\\LUMORA BIN\\LUMORA");
    EXPECT_EQ(n, 20);
    // Eight bytes hold seven characters and the terminator, and the count returned is the 7
    // written.
    n = GetModuleFileName(HINSTANCE(), buf, 8);
    EXPECT_STREQ(buf, "C:\\LUMO");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(GetModuleFileName(HINSTANCE(), buf, 0), 0);

    // A host path under no mapped drive falls back to the name C:\LUMORA.EXE.
    PlatformConfig().moduleFile = "/not/under/any/drive/lumora";
    GetModuleFileName(HINSTANCE(), buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\LUMORA.EXE");
    PlatformConfig().moduleFile = saved;
}

TEST_F(System, WindowsDirectory) {
    fs::create_directories(root / "Windows");
    ::setenv("LUMORA_WINDIR", (root / "Windows").c_str(), 1);
    PlatformInit();
    char buf[128];
    // The count is the 10 characters of "C:\WINDOWS", not counting the terminator.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
}

TEST_F(System, VirtualClock) {
    // The virtual clock moves only when PlatformAdvanceClock is called, which makes the readings
    // below exact.
    PlatformUseVirtualClock(1000);
    EXPECT_EQ(GetCurrentTime(), 1000u);
    EXPECT_EQ(GetCurrentTime(), 1000u) << "virtual time stands still";
    PlatformAdvanceClock(500);
    EXPECT_EQ(GetCurrentTime(), 1500u);
    EXPECT_EQ(GetTickCount(), 1500u);
    PlatformUseVirtualClock(0xFFFFFF00u);
    PlatformAdvanceClock(0x200);
    // 0xFFFFFF00 + 0x200 = 0x100000100, whose low 32 bits are 0x100.
    EXPECT_EQ(GetCurrentTime(), 0x100u) << "32-bit wrap, as Windows' tick count";

    DWORD t = 77;
    // The callback reads t through its reference at each call, so changing t would change the time
    // returned.
    PlatformSetClock([&t] { return t; });
    EXPECT_EQ(GetCurrentTime(), 77u);

    PlatformSetClock(nullptr);  // back to the host
    DWORD a = GetCurrentTime();
    DWORD b = GetCurrentTime();
    // The host clock gives no exact value, so only that it does not go back is checked.
    EXPECT_GE(b, a);
}

TEST_F(System, MemoryBudgetFromTheEnvironment) {
    ::setenv("LUMORA_MEMORY_BUDGET", "4096", 1);
    PlatformInit();
    EXPECT_EQ(PlatformConfig().memoryBudget, 4096u);
    // With a budget of 4096 bytes a 5000-byte block cannot be given; once the variable is unset
    // and PlatformInit runs again, the same request succeeds.
    HGLOBAL big = GlobalAlloc(GHND, 5000);
    EXPECT_FALSE(big);
    ::unsetenv("LUMORA_MEMORY_BUDGET");
    PlatformInit();
    big = GlobalAlloc(GHND, 5000);
    EXPECT_TRUE(big);
    GlobalFree(big);
}

}  // namespace

namespace {

// LUMORA_DISPLAY: what can be used is used; what cannot is said, and the screen keeps the default there.
TEST_F(System, DisplaySettingIsUsedOrWarnedAbout) {
    struct Case {
        const char* value;
        int width, height, bits;
        const char* warning;  // found in the warning; "" for none
    } cases[] = {
        {"800x600", 800, 600, 8, ""},
        {"1280x1024x4", 1280, 1024, 4, ""},
        {"abc", 1024, 768, 8, "is not WIDTHxHEIGHT or WIDTHxHEIGHTxBITS; the screen is 1024x768x8"},
        {"800x600junk", 1024, 768, 8, "is not WIDTHxHEIGHT"},
        {"800x600x8x2", 1024, 768, 8, "is not WIDTHxHEIGHT"},
        {"100x100", 1024, 768, 8, "the size must be 320x200 to 4096x4096"},
        {"1280x1024x24", 1280, 1024, 8, "LUMORA_DISPLAY=1280x1024x24: the screen can have 4 or 8 bits per pixel; it has 8"},
    };
    // A value that cannot be parsed or is out of range leaves 1024x768x8; a bit depth other than 4
    // or 8 keeps the size and falls back to 8 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ::setenv("LUMORA_DISPLAY", c.value, 1);
        PlatformInit();
        EXPECT_EQ(PlatformConfig().displayWidth, c.width);
        EXPECT_EQ(PlatformConfig().displayHeight, c.height);
        EXPECT_EQ(PlatformConfig().displayBits, c.bits);
        // An empty warning in the case means none must be reported.
        if (*c.warning) {
            EXPECT_NE(PlatformDisplayWarning().find(c.warning), std::string::npos) << PlatformDisplayWarning();
        } else {
            EXPECT_EQ(PlatformDisplayWarning(), "");
        }
    }
    ::unsetenv("LUMORA_DISPLAY");
    // Unsetting the variable and initialising again clears the warning, so tests that follow start
    // without one.
    PlatformInit();
    EXPECT_EQ(PlatformDisplayWarning(), "");
}

}  // namespace
