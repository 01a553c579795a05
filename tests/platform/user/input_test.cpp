// Mouse and scroll bars: client and frame clicks, double clicks by class, capture, the cursor, scroll ranges
// changing the client area, and clicks on arrows, page areas and the thumb.
#include "user_fixture.h"

using namespace usertest;

namespace {

class Input : public UserTest {};

TEST_F(Input, ClicksReachTheClientInClientCoordinates) {
    HWND h = Shown();
    POINT p = ClientToScreenPoint(h, 30, 40);
    Click(p.x, p.y);
    Pump();
    auto downs = Rec().Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    // The point was made from client (30,40), so those numbers must come back in lParam, x low and
    // y high.
    EXPECT_EQ(LOWORD(DWORD(downs[0].lParam)), 30);
    EXPECT_EQ(HIWORD(DWORD(downs[0].lParam)), 40);
    EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_TRUE(Rec().Saw(WM_LBUTTONUP));
    EXPECT_TRUE(Rec().Saw(WM_SETCURSOR));
    // Shift held at the click shows in wParam.
    Rec().seen.clear();
    PlatformKeyEvent(VK_SHIFT, true);
    Click(p.x, p.y + 100);
    PlatformKeyEvent(VK_SHIFT, false);
    Pump();
    ASSERT_EQ(Rec().Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Rec().Of(WM_LBUTTONDOWN)[0].wParam & MK_SHIFT, MK_SHIFT);
}

// A second click 1 pixel off, 100 ms later, counts as a double click only for a class that asks
// for them. A 600 ms gap gives two plain downs instead.
TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem) {
    struct Case {
        const char* cls;
        DWORD gap;
        bool dbl;
    };
    const Case cases[] = {{"Test", 100, true}, {"Test", 600, false}, {"TestNoDbl", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " gap " + std::to_string(c.gap));
        HWND h = CreateWindow(c.cls, "x", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, HWND(), HMENU(),
                              HINSTANCE(uint16_t(1)), nullptr);
        Pump();
        Rec().seen.clear();
        POINT p = ClientToScreenPoint(h, 20, 20);
        Click(p.x, p.y);
        Pump();
        PlatformHeadlessHost().Advance(c.gap);
        Click(p.x + 1, p.y + 1);
        Pump();
        EXPECT_EQ(Rec().Of(WM_LBUTTONDBLCLK).size(), c.dbl ? 1u : 0u);
        // When paired, the second press arrives as WM_LBUTTONDBLCLK, so only one WM_LBUTTONDOWN is
        // seen.
        EXPECT_EQ(Rec().Of(WM_LBUTTONDOWN).size(), c.dbl ? 1u : 2u);
        DestroyWindow(h);
        // The clock moves a second on, so the next case's first click cannot pair with this case's
        // last click.
        PlatformHeadlessHost().Advance(1000);
    }
}

TEST_F(Input, FrameClicksAreNonClientMessages) {
    HWND h = Shown();
    RECT r;
    GetWindowRect(h, &r);
    // The middle of the caption; the window is not moved by a click without motion.
    Click((r.left + r.right) / 2, r.top + 10);
    Pump();
    auto nc = Rec().Of(WM_NCLBUTTONDOWN);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wParam, HTCAPTION);
    EXPECT_FALSE(Rec().Saw(WM_LBUTTONDOWN));
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_TRUE(EqualRect(&r, &after));
    struct Hit {
        int x, y, code;
    };
    int f = GetSystemMetrics(SM_CXFRAME);
    // The points lie 1 pixel inside the left edge at mid height, on the bottom-right corner pixel,
    // and frame width + 5 in from the top corners. The last lies 5 pixels below the caption.
    const Hit hits[] = {{r.left + 1, (r.top + r.bottom) / 2, HTLEFT},
                        {r.right - 1, r.bottom - 1, HTBOTTOMRIGHT},
                        {r.left + f + 5, r.top + f + 5, HTSYSMENU},
                        {r.right - f - 5, r.top + f + 5, HTZOOM},
                        {(r.left + r.right) / 2, r.top + f + GetSystemMetrics(SM_CYCAPTION) + 5, HTCLIENT}};
    for (const Hit& hit : hits)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(hit.x), WORD(hit.y))), hit.code)
            << hit.x << "," << hit.y;
}

TEST_F(Input, DraggingTheCaptionMovesAndTheBorderSizes) {
    HWND h = Shown();
    RECT r;
    GetWindowRect(h, &r);
    int cx = (r.left + r.right) / 2, cy = r.top + 10;
    // Separate move and button events give the drag motion between press and release. A plain
    // click on the caption did not move the window.
    PlatformMouseMoveEvent(cx, cy);
    PlatformMouseButtonEvent(0, true, cx, cy);
    PlatformMouseMoveEvent(cx + 40, cy + 25);
    PlatformMouseButtonEvent(0, false, cx + 40, cy + 25);
    Pump();
    RECT moved;
    GetWindowRect(h, &moved);
    EXPECT_EQ(moved.left, r.left + 40);
    EXPECT_EQ(moved.top, r.top + 25);
    EXPECT_EQ(moved.right - moved.left, r.right - r.left);
    // The bottom-right corner pixel: dragging it by (+30,-20) grows the width by 30 and cuts the
    // height by 20.
    int bx = moved.right - 1, by = moved.bottom - 1;
    PlatformMouseMoveEvent(bx, by);
    PlatformMouseButtonEvent(0, true, bx, by);
    PlatformMouseMoveEvent(bx + 30, by - 20);
    PlatformMouseButtonEvent(0, false, bx + 30, by - 20);
    Pump();
    RECT sized;
    GetWindowRect(h, &sized);
    EXPECT_EQ(sized.right - sized.left, r.right - r.left + 30);
    EXPECT_EQ(sized.bottom - sized.top, r.bottom - r.top - 20);
    EXPECT_TRUE(Rec().Saw(WM_SIZE));
}

TEST_F(Input, CaptureTakesTheMouseEverywhere) {
    HWND h = Shown();
    SetCapture(h);
    EXPECT_EQ(GetCapture(), h);
    Click(5, 5);  // far outside the window
    Pump();
    auto downs = Rec().Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    POINT c = ClientToScreenPoint(h, 0, 0);
    // Under capture lParam is client-relative and here negative, so it is read back through
    // int16_t to keep the sign.
    EXPECT_EQ(int16_t(LOWORD(DWORD(downs[0].lParam))), 5 - c.x);
    ReleaseCapture();
    EXPECT_FALSE(GetCapture());
    Rec().seen.clear();
    Click(5, 5);
    Pump();
    EXPECT_FALSE(Rec().Saw(WM_LBUTTONDOWN)) << "the desktop is nobody's window";
}

TEST_F(Input, CursorPositionAndShape) {
    HWND h = Shown();
    SetCursorPos(250, 260);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 250);
    EXPECT_EQ(p.y, 260);
    Pump();
    EXPECT_TRUE(Rec().Saw(WM_MOUSEMOVE)) << "moving the cursor moves the mouse";
    HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
    HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(LoadCursor(HINSTANCE(), IDC_WAIT), wait) << "system cursors are shared";
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
    // The cursor is drawn over the desktop in composed frames: the hourglass's top edge is black.
    std::vector<uint32_t> with, without;
    int w = 0, hgt = 0;
    PlatformComposeFrame(with, w, hgt, true);
    PlatformComposeFrame(without, w, hgt, false);
    // Row 250, column 246: the index takes the cursor image's top-left as 8 left of and 10 above
    // the cursor position, then 4 pixels into the top row. Comparing frames with and without the
    // cursor shows the black comes from the cursor.
    size_t at = size_t(260 - 10) * size_t(w) + size_t(250 - 8 + 4);
    EXPECT_EQ(with[at], 0x000000u);
    EXPECT_NE(without[at], 0x000000u);
    // Moving over the window puts the class cursor back.
    POINT q = ClientToScreenPoint(h, 50, 50);
    PlatformMouseMoveEvent(q.x, q.y);
    Pump();
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(Input, ScrollRangesShowAndHideBarsAndSendWmSize) {
    HWND h = Shown();
    RECT c0;
    GetClientRect(h, &c0);
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    RECT c1;
    GetClientRect(h, &c1);
    EXPECT_EQ(c1.right, c0.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_TRUE(DWORD(GetWindowLong(h, GWL_STYLE)) & WS_VSCROLL);
    auto sizes = Rec().Of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(DWORD(sizes[0].lParam)), c1.right);
    // 500 is clamped to the maximum 100; the return value is the old position, 0.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 500, TRUE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 100) << "positions stay inside the range";
    int mn = -1, mx = -1;
    GetScrollRange(h, SB_VERT, &mn, &mx);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 100);
    Rec().seen.clear();
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    RECT c2;
    GetClientRect(h, &c2);
    EXPECT_EQ(c2.right, c0.right);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    ASSERT_EQ(Rec().Of(WM_SIZE).size(), 1u);
    EXPECT_EQ(LOWORD(DWORD(Rec().Of(WM_SIZE)[0].lParam)), c0.right);
    Rec().seen.clear();
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(Rec().Saw(WM_SIZE)) << "no change, no WM_SIZE";
}

TEST_F(Input, ClicksOnTheBarSendTheScrollCodes) {
    HWND h = Shown(WS_OVERLAPPEDWINDOW, 100, 80, 400, 300);
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    SetScrollPos(h, SB_VERT, 50, TRUE);
    // Only thumb codes move the thumb, so arrow and page clicks leave it at 50, in mid-bar. The
    // page targets below then stay on either side of it.
    Rec().on[WM_VSCROLL] = [](HWND hw, WPARAM code, LPARAM l, bool&) -> LRESULT {
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) SetScrollPos(hw, SB_VERT, int16_t(LOWORD(DWORD(l))), TRUE);
        return 0;
    };
    RECT r;
    GetClientRect(h, &r);
    POINT top = ClientToScreenPoint(h, r.right, 0);  // the bar lies just right of the client area
    int x = top.x + 8, y0 = top.y, bar = r.bottom;
    int a = GetSystemMetrics(SM_CYVSCROLL);
    struct Case {
        int y;
        WPARAM code;
    };
    // The arrows are a pixels high: a/2 is mid-arrow, and a + 3 from either end is just inside the
    // page area.
    const Case cases[] = {{y0 + a / 2, SB_LINEUP},
                          {y0 + bar - a / 2, SB_LINEDOWN},
                          {y0 + a + 3, SB_PAGEUP},
                          {y0 + bar - a - 3, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        Rec().seen.clear();
        Click(x, c.y);
        Pump();
        auto v = Rec().Of(WM_VSCROLL);
        ASSERT_EQ(v.size(), 2u) << "code " << c.code;
        EXPECT_EQ(v[0].wParam, c.code);
        EXPECT_EQ(v[1].wParam, SB_ENDSCROLL);
    }
    // Holding an arrow repeats it.
    Rec().seen.clear();
    PlatformMouseMoveEvent(x, y0 + a / 2);
    PlatformMouseButtonEvent(0, true, x, y0 + a / 2);
    int ticks = 0;
    // While the button is held the loop keeps idling. Each idle advances the clock by the wait it
    // was given, or 50 ms for an endless wait, so repeat timers fire. The fifth idle releases the
    // button.
    PlatformHeadlessHost().SetIdleHandler([&](DWORD timeout) {
        if (++ticks > 4) {
            PlatformMouseButtonEvent(0, false, x, y0 + a / 2);
            return true;
        }
        PlatformHeadlessHost().Advance(timeout == 0xFFFFFFFF ? 50 : timeout);
        return true;
    });
    Pump();
    auto v = Rec().Of(WM_VSCROLL);
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(v.front().wParam, SB_LINEUP);
    EXPECT_EQ(v[1].wParam, SB_LINEUP);
    EXPECT_EQ(v.back().wParam, SB_ENDSCROLL);
    PlatformHeadlessHost().SetIdleHandler(nullptr);

    // Dragging the thumb to the bottom: track positions, then the final one, then the end.
    SetScrollPos(h, SB_VERT, 0, TRUE);
    Rec().seen.clear();
    int thumbY = y0 + a + a / 2;
    PlatformMouseMoveEvent(x, thumbY);
    PlatformMouseButtonEvent(0, true, x, thumbY);
    PlatformMouseMoveEvent(x, y0 + bar);
    PlatformMouseButtonEvent(0, false, x, y0 + bar);
    Pump();
    v = Rec().Of(WM_VSCROLL);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[0].wParam, SB_THUMBTRACK);
    EXPECT_EQ(v[v.size() - 2].wParam, SB_THUMBPOSITION);
    EXPECT_EQ(LOWORD(DWORD(v[v.size() - 2].lParam)), 100);
    EXPECT_EQ(v.back().wParam, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 100);
}

}  // namespace
