// The platform screen in a host window of any size: whole factors where they fit, proportions kept,
// centred, and window positions mapped back to the screen pixel under them.
#include <gtest/gtest.h>

#include "screen_fit.h"

namespace {

TEST(ScreenFit, PlacesTheScreenInTheWindow) {
    struct Case {
        int sw, sh, ww, wh;
        ScreenPlace want;
        ScreenScale scale = ScreenScale::kWholeFactors;
    } cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},      // its own size
        {640, 480, 1920, 1080, {320, 60, 1280, 960}},   // twice fits, three times does not
        {640, 480, 1300, 2000, {10, 520, 1280, 960}},   // the narrow side decides
        {1024, 768, 1500, 900, {238, 66, 1024, 768}},   // not twice: once, centred
        {1024, 768, 800, 800, {0, 100, 800, 600}},      // smaller: shrunk, proportions kept
        {1024, 768, 2000, 300, {800, 0, 400, 300}},
        {1024, 768, 0, 500, {0, 0, 0, 0}},              // a window with no area
        // The whole monitor: filled as far as the proportions allow, whole factor or not.
        {1024, 768, 1280, 1024, {0, 32, 1280, 960}, ScreenScale::kFill},
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}, ScreenScale::kFill},
        {1024, 768, 1024, 768, {0, 0, 1024, 768}, ScreenScale::kFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh));
        ScreenPlace p = FitScreen(c.sw, c.sh, c.ww, c.wh, c.scale);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
    }
}

TEST(ScreenFit, WindowPositionsMapToScreenPixels) {
    ScreenPlace p = FitScreen(640, 480, 1920, 1080);  // at (320, 60), twice as large
    struct Case {
        int wx, wy, sx, sy;
    } cases[] = {
        {320, 60, 0, 0}, {321, 61, 0, 0}, {322, 62, 1, 1}, {1599, 1019, 639, 479},
        {0, 0, 0, 0},         // the black border beside the screen: clamped
        {1919, 1079, 639, 479},
    };
    for (const Case& c : cases) {
        int sx = -1, sy = -1;
        WindowToScreen(p, 640, 480, c.wx, c.wy, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.wx;
        EXPECT_EQ(sy, c.sy) << c.wy;
    }
}

}  // namespace
