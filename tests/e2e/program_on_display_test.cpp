// The real program on the SDL host under a virtual X server: its main window, at half the screen, is found
// on the X display by the frame the platform draws. Without a display the program says so.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

#ifdef LUMORA_PROGRAM
bool Have(const char* tool) { return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
#endif

TEST(Program, WithoutADisplayPointsToTheScriptRunner) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    std::string out;
    int rc = testsupport::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(LUMORA_PROGRAM) + " 2>&1", &out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("no display"), std::string::npos) << out;
    EXPECT_NE(out.find("lumora-script"), std::string::npos) << out;
#endif
}

TEST(Program, MainWindowShowsOnTheXDisplay) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xwd") || !Have("convert")) GTEST_SKIP() << "xvfb-run, xwd or convert is missing";
    testsupport::TempDir dir;
    // The program never ends by itself: the display is captured a few times while it runs, then it is stopped.
    std::string script = "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + ShellQuote(dir.path().string()) + "; " +
                         ShellQuote(LUMORA_PROGRAM) + " & pid=$!; for i in 1 2 3 4 5 6; do sleep 0.4; " +
                         "xwd -root -silent | convert xwd:- png:" + ShellQuote(dir.path().string()) +
                         "/shot$i.png; done; kill $pid; wait $pid; true";
    std::string out;
    int rc = testsupport::RunCommand("xvfb-run -a -s '-screen 0 1280x1024x24' sh -c " + ShellQuote(script) + " 2>&1",
                                     &out);
    ASSERT_EQ(rc, 0) << out;

    // The last capture in which the active caption shows is looked at.
    testsupport::RgbImage img;
    int bestLen = 0, bestRow = -1, bestStart = 0;
    for (int i = 6; i >= 1 && bestLen < 300; --i) {
        if (!testsupport::ReadPng(dir / ("shot" + std::to_string(i) + ".png"), img)) continue;
        auto at = [&](int x, int y) {
            const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
            return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        };
        bestLen = 0;
        for (int y = 0; y < img.height; ++y) {
            int run = 0;
            for (int x = 0; x < img.width; ++x) {
                run = at(x, y) == 0x000080u ? run + 1 : 0;
                if (run > bestLen) bestLen = run, bestRow = y, bestStart = x - run + 1;
            }
        }
    }
    ASSERT_GE(bestLen, 300) << "no caption bar found on the display\n" << out;
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // From the caption, walk out to the frame's outer lines on both sides: the window is half the 1024-pixel
    // desktop wide.
    int top = bestRow;
    while (top > 0 && at(bestStart + 10, top - 1) == 0x000080u) --top;
    int left = bestStart, right = bestStart + bestLen;
    while (left > 0 && at(left - 1, top + 5) != 0x008080u) --left;
    while (right < img.width && at(right, top + 5) != 0x008080u) ++right;
    EXPECT_EQ(right - left, 512) << "window from x " << left << " to " << right;
    EXPECT_EQ(at(left, top + 5), 0x000000u) << "the frame's outer line";
#endif
}

}  // namespace
