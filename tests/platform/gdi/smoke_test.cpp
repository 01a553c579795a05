/*
 * Starts the platform, resets the display, fills a 10×10 white square on the screen DC, and checks
 * one pixel inside it (white) and one outside it (black) before drawing text.
 */
#include <gtest/gtest.h>

#include "gdi_control.h"
#include "platform_control.h"
#include "windows.h"

TEST(GdiSmoke, ScreenDcFillsAndReadsBack) {
    PlatformInit();
    GdiResetDisplay();
    HDC dc = GetDC(HWND());
    ASSERT_TRUE(dc);
    RECT r{10, 10, 20, 20};
    FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    TextOut(dc, 100, 100, "Lumora", 6);
    ReleaseDC(HWND(), dc);
}
