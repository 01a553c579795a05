// The SDL host under a virtual X server: a small program's main window is found on the X display by the
// frame the platform draws (its active caption bar, black lines around it, the desktop colour beside it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

#ifdef LUMORA_SDL_DEMO
bool Have(const char* tool) { return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }
#endif

TEST(SdlHost, TheMainWindowFrameShowsOnTheXDisplay) {
#ifndef LUMORA_SDL_DEMO
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xwd") || !Have("convert")) GTEST_SKIP() << "xvfb-run, xwd or convert is missing";
    testsupport::TempDir dir;
    std::string marker = (dir / "shown").string(), shot = (dir / "display.png").string();
    // The demo shows a 1024 x 768 desktop with its window at (100, 80); the X screen is larger, so the desktop
    // is not scaled. Once the demo has painted, the whole X display is captured.
    std::string script = "export SDL_VIDEODRIVER=x11; \"" + std::string(LUMORA_SDL_DEMO) + "\" 20 \"" + marker +
                         "\" & pid=$!; for i in $(seq 200); do [ -f \"" + marker +
                         "\" ] && break; sleep 0.05; done; sleep 0.5; xwd -root -silent | convert xwd:- png:\"" + shot +
                         "\"; kill $pid; wait $pid; true";
    std::string out;
    int rc = testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24") + " sh -c '" + [&] {
        std::string quoted;
        for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "' 2>&1", &out);
    ASSERT_EQ(rc, 0) << out;
    testsupport::RgbImage img;
    ASSERT_TRUE(testsupport::ReadPng(shot, img)) << out;
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // Look for the caption: the longest run of the active caption colour on any row.
    int bestRow = -1, bestLen = 0, bestStart = 0;
    for (int y = 0; y < img.height; ++y) {
        int run = 0;
        for (int x = 0; x < img.width; ++x) {
            run = at(x, y) == 0x000080u ? run + 1 : 0;
            if (run > bestLen) bestLen = run, bestRow = y, bestStart = x - run + 1;
        }
    }
    ASSERT_GE(bestLen, 300) << "no caption bar found on the display";
    // The caption of a 512-pixel window lies between its system box and its minimize box, under the
    // frame's black top lines, with the desktop outside the window.
    int top = bestRow;
    while (top > 0 && at(bestStart + 10, top - 1) == 0x000080u) --top;
    EXPECT_EQ(at(bestStart + 10, top - 1), 0x000000u) << "a black line above the caption";
    int left = bestStart;
    while (left > 0 && at(left - 1, top + 5) != 0x008080u) --left;
    EXPECT_EQ(at(left - 1, top + 5), 0x008080u) << "the desktop beside the frame";
    EXPECT_EQ(at(left, top + 5), 0x000000u) << "the frame's outer line";
#endif
}

}  // namespace
