// The real program's window on an X server: a display that cannot be opened is reported at once; under Xvfb
// the window is resized with the screen scaled into it, a wheel notch scrolls like a line step, and a file
// dropped on it (by an XDND client) opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../lumora/fixtures/bmp_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

#ifdef LUMORA_PROGRAM
bool Have(const std::string& tool) { return testsupport::RunCommand("command -v " + tool + " >/dev/null 2>&1") == 0; }

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A 16-colour picture in the VGA colours, so the display shows it without dithering: rows of `colour(x, y)`.
std::vector<uint8_t> Picture(int width, int height, int (*colour)(int x, int y)) {
    bmptest::BmpSpec s;
    s.width = width, s.height = height, s.bits = 8, s.clrUsed = 16;
    const uint8_t vga[16][3] = {{0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
                                {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
                                {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (const auto& c : vga) s.table.insert(s.table.end(), {c[2], c[1], c[0], 0});
    int stride = (width + 3) & ~3;
    s.pixels.assign(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.pixels[size_t(height - 1 - y) * size_t(stride) + size_t(x)] = uint8_t(colour(x, y));
    return bmptest::BuildBmp(s);
}

uint32_t At(const testsupport::RgbImage& img, int x, int y) {
    const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// How far `after` shows the band of `before` moved up (or left): the least shift at which every pixel of the
// band matches, or -1.
int Moved(const testsupport::RgbImage& before, const testsupport::RgbImage& after, int x0, int x1, int y0, int y1,
          bool left = false) {
    for (int d = 0; d < 200 && (left ? x1 : y1) + d < (left ? before.width : before.height); ++d) {
        bool same = true;
        for (int y = y0; y < y1 && same; ++y)
            for (int x = x0; x < x1 && same; ++x)
                same = At(after, x, y) == (left ? At(before, x + d, y) : At(before, x, y + d));
        if (same) return d;
    }
    return -1;
}
#endif

TEST(DesktopWindow, ADisplayWithoutServerEndsAtOnceInOneLine) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    int n = 99;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    std::string out;
    int rc = testsupport::RunCommand("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(n) +
                                         " timeout 2 " + Quote(LUMORA_PROGRAM) + " 2>&1",
                                     &out);
    EXPECT_EQ(rc, 1) << "124: still running after 2 seconds\n" << out;
    EXPECT_EQ(out, "lumora: no display to show the window on: cannot open the X display \":" + std::to_string(n) +
                       "\" (lumora-script runs Lumora without one)\n");
#endif
}

TEST(DesktopWindow, ScalesScrollsByWheelAndOpensDroppedFiles) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    for (const char* tool : {"xvfb-run", "xdotool", "xwd", "convert"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    testsupport::TempDir dir;
    // Rows that never repeat within the window, and a small picture of a colour the first one lacks.
    testsupport::WriteFileBytes(dir / "tall.bmp", Picture(1200, 1200, [](int x, int y) {
        return (y * 7 + y * y / 13 + x / 3 + x * x / 900) % 12;
    }));
    testsupport::WriteFileBytes(dir / "dropped.bmp", Picture(160, 120, [](int, int) { return 13; }));
    const std::string d = dir.path().string();
    // The platform screen is 640x480, in a window centred on the X screen with room to grow to twice its size;
    // the pointer rests on the screen's point (20, 470) while the window grows, and the wheel is turned over
    // (200, 150), in the main window's client. After each step the window is captured once it has stopped
    // changing.
    std::string script =
        "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + Quote(d) + " LUMORA_DISPLAY=640x480; cd " + Quote(d) + "; " +
        "shot() { prev=; for i in $(seq 40); do sleep 0.25; xwd -id $wid -silent > t.xwd; h=$(md5sum < t.xwd); "
        "[ \"$h\" = \"$prev\" ] && break; prev=$h; done; convert xwd:t.xwd png:$1.png; }; " +
        Quote(LUMORA_PROGRAM) + " tall.bmp & pid=$!; " +
        "wid=$(xdotool search --sync --onlyvisible --name '^Lumora$' | head -1); "
        "xdotool mousemove --window $wid 20 470; shot start; "
        "xdotool windowsize --sync $wid 1280 960 mousemove --window $wid 40 940; shot resized; "
        "xdotool mousemove --window $wid 400 300 click 5; shot wheel; "
        "xdotool key Down; shot key; "
        "xdotool keydown shift click 5 keyup shift; shot sideways; xdotool key Right; shot right; " +
        Quote(LUMORA_XDND_DROP) + " $wid " + Quote(d + "/dropped.bmp") + "; echo drop status $?; shot dropped; "
        "kill $pid; wait $pid; true";
    std::string out;
    int rc = testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1920x1440x24")
            + " sh -c " + Quote(script) + " 2>&1", &out);
    ASSERT_EQ(rc, 0) << out;
    testsupport::RgbImage start, resized, wheel, key, sideways, right, dropped;
    ASSERT_TRUE(testsupport::ReadPng(dir / "start.png", start)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "resized.png", resized)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "wheel.png", wheel)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "key.png", key)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "sideways.png", sideways)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "right.png", right)) << out;
    ASSERT_TRUE(testsupport::ReadPng(dir / "dropped.png", dropped)) << out;

    // Resized to twice the screen: every screen pixel is a 2x2 block of the same colour.
    ASSERT_EQ(start.width, 640);
    ASSERT_EQ(start.height, 480);
    ASSERT_EQ(resized.width, 1280);
    ASSERT_EQ(resized.height, 960);
    int mismatches = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) mismatches += At(resized, x, y) != At(start, x / 2, y / 2);
    EXPECT_EQ(mismatches, 0) << "the resized window is not the screen at twice its size";

    // One notch of the wheel moves the picture as far as one line step (the Down key) does, and not by nothing;
    // with Shift, sideways as far as the Right key does.
    int byWheel = Moved(resized, wheel, 200, 600, 450, 650);
    int byKey = Moved(wheel, key, 200, 600, 450, 650);
    EXPECT_GT(byWheel, 0) << out;
    EXPECT_EQ(byWheel, byKey) << out;
    int sidewaysByWheel = Moved(key, sideways, 450, 850, 450, 650, true);
    int sidewaysByKey = Moved(sideways, right, 450, 850, 450, 650, true);
    EXPECT_GT(sidewaysByWheel, 0) << out;
    EXPECT_EQ(sidewaysByWheel, sidewaysByKey) << out;
    EXPECT_EQ(Moved(key, sideways, 200, 600, 450, 650), -1) << "Shift turns the wheel sideways only";

    // The dropped picture is shown: its colour appears, which the first picture does not have.
    EXPECT_NE(out.find("drop status 0"), std::string::npos) << out;
    auto magenta = [](const testsupport::RgbImage& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += At(img, x, y) == 0xFF00FFu;
        return n;
    };
    EXPECT_EQ(magenta(right), 0);
    EXPECT_GE(magenta(dropped), 1000) << out;
#endif
}

}  // namespace
