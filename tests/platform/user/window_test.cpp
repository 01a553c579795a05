// Windows: creation and WM_CREATE, default placement, the frame's metrics against AdjustWindowRect, showing,
// maximizing and minimizing, the minimum tracking size, styles, text, focus and activation, destruction.
#include "user_fixture.h"

using namespace usertest;

namespace {

class Windows : public UserTest {};

// Stays null until CreateWindow returns, which lets the WM_CREATE handler show that it runs before
// creation finishes.
HWND createdHandle;

TEST_F(Windows, CreateRunsWmCreateBeforeItReturns) {
    int param = 42;
    bool checked = false;
    Rec().on[WM_CREATE] = [&](HWND h, WPARAM, LPARAM l, bool&) -> LRESULT {
        // Inside WM_CREATE the caller has no handle yet, but the window exists and has its size.
        EXPECT_FALSE(createdHandle);
        EXPECT_TRUE(IsWindow(h));
        // The CREATESTRUCT reaches the handler as a pointer token in lParam and must carry the
        // &param passed to CreateWindow.
        auto* cs = LParamToPtr<CREATESTRUCT>(l);
        EXPECT_NE(cs, nullptr);
        if (cs) {
            EXPECT_EQ(cs->lpCreateParams, &param);
            EXPECT_EQ(cs->cx, 400);
        }
        RECT r;
        GetClientRect(h, &r);
        EXPECT_GT(r.right, 0);
        checked = true;
        return 0;
    };
    // The global outlives each test, so it is cleared again before every creation.
    createdHandle = HWND();
    createdHandle = CreateWindow("Test", "Sample", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, HWND(), HMENU(),
                                 HINSTANCE(uint16_t(1)), &param);
    ASSERT_TRUE(createdHandle);
    EXPECT_TRUE(checked);
    // Each position is the first occurrence, so the expected order is WM_NCCREATE, then WM_CREATE,
    // then the first WM_SIZE.
    int nc = Rec().IndexOf(WM_NCCREATE), c = Rec().IndexOf(WM_CREATE), size = Rec().IndexOf(WM_SIZE);
    EXPECT_GE(nc, 0);
    EXPECT_LT(nc, c);
    EXPECT_LT(c, size) << "the first WM_SIZE follows WM_CREATE";
    EXPECT_FALSE(IsWindowVisible(createdHandle)) << "a window without WS_VISIBLE waits for ShowWindow";
}

TEST_F(Windows, CreateFailsWhenWmCreateSaysSo) {
    // Answering -1 makes CreateWindow fail. The half-made window is destroyed, so WM_DESTROY is
    // recorded and no live window remains.
    Rec().on[WM_CREATE] = [](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return -1; };
    HWND h = CreateWindow("Test", "x", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND(), HMENU(), HINSTANCE(uint16_t(1)),
                          nullptr);
    EXPECT_FALSE(h);
    EXPECT_TRUE(Rec().Saw(WM_DESTROY));
    EXPECT_EQ(PlatformLiveWindows(), 0);
    // An unregistered class name fails as well.
    EXPECT_FALSE(CreateWindow("NoSuchClass", "x", 0, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr));
}

TEST_F(Windows, DefaultPositionKeepsTheGivenSize) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(sw, PlatformConfig().displayWidth);
    // CW_USEDEFAULT as x chooses the position; the given width and height are still used.
    HWND h = Make(WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, sw / 2, sh / 2);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, sw / 2);
    EXPECT_EQ(r.bottom - r.top, sh / 2);
    EXPECT_GT(r.left, 0);
    EXPECT_EQ(r.left, r.top) << "default places step down the diagonal";
    // 0x8000 given as an unsigned value means the same.
    HWND h2 = Make(WS_OVERLAPPEDWINDOW, 0x8000, 0, 200, 100);
    RECT r2;
    GetWindowRect(h2, &r2);
    // A second default-placed window lands further along the diagonal than the first.
    EXPECT_GT(r2.left, r.left);
    // An overlapped window always gets a caption.
    HWND plain = Make(0, 0, 0, 200, 100);
    EXPECT_EQ(DWORD(GetWindowLong(plain, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);
}

// One frame style to check: the style, whether a menu is attached, and the expected shortfall of
// the client area.
struct FrameCase {
    const char* name;
    DWORD style;
    bool menu;
    int lessWidth;   // what the client loses against the rectangle asked of AdjustWindowRect
    int lessHeight;
};

// A menu bar with a "File" popup holding "Exit" (100) and a top-level "Help" (101); MF_END marks
// the last item at each level.
const MenuItemTemplate kTinyMenu[] = {{MF_POPUP, 0, "&File"}, {MF_END, 100, "E&xit"}, {MF_END, 101, "&Help"}};

TEST_F(Windows, FrameMetricsAgreeWithAdjustWindowRect) {
    // Registered as "Tiny" but loaded below as "tiny" and "TINY".
    RegisterMenuResource("Tiny", kTinyMenu, 3);
    const FrameCase cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, false, 0, 0},
        {"overlapped with menu: the line under the bar is not counted", WS_OVERLAPPEDWINDOW, true, 0, 1},
        {"scroll bars are not counted", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, false,
         GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)},
        {"popup with border", WS_POPUP | WS_BORDER, false, 0, 0},
        {"popup with caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, false, 0, 0},
        {"bare popup", WS_POPUP, false, 0, 0},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, false, 0, 0},
    };
    // Each case asks AdjustWindowRect for the window size that should give a 300x200 client area,
    // creates a window of that size, and checks the client against 300x200 less the listed
    // shortfall.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{0, 0, 300, 200};
        AdjustWindowRect(&r, c.style, c.menu);
        HMENU m = c.menu ? LoadMenu(HINSTANCE(uint16_t(1)), "tiny") : HMENU();
        HWND h = Make(c.style, 50, 50, r.right - r.left, r.bottom - r.top, m);
        RECT client;
        GetClientRect(h, &client);
        EXPECT_EQ(client.right, 300 - c.lessWidth);
        EXPECT_EQ(client.bottom, 200 - c.lessHeight);
        DestroyWindow(h);
    }
    // The fit of an image: a window made from (0, 0, w - 1, h - 1) adjusted, one more row for the menu line,
    // and both sizes taken inclusively, has a client area of exactly w x h.
    RECT r{0, 0, 639, 479};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    r.bottom += 1;
    // Worked through: (0,0,639,479) adjusted for the frame and menu, one row added for the menu
    // line, and 1 added to each size for the inclusive count gives a client area of exactly
    // 640x480.
    HWND h = Make(WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left + 1, r.bottom - r.top + 1,
                  LoadMenu(HINSTANCE(uint16_t(1)), "TINY"));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

TEST_F(Windows, MaximizeFillsTheScreenAndRestoreComesBack) {
    HWND h = Shown();
    RECT before;
    GetWindowRect(h, &before);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    RECT r, c;
    GetWindowRect(h, &r);
    GetClientRect(h, &c);
    int f = GetSystemMetrics(SM_CXFRAME);
    // The maximized frame reaches SM_CXFRAME beyond each screen edge, so the client area alone
    // spans the screen width.
    EXPECT_EQ(r.left, -f);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) + f);
    EXPECT_EQ(c.right, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_FALSE(Rec().Of(WM_SIZE).empty());
    EXPECT_EQ(Rec().Of(WM_SIZE).back().wParam, SIZEFULLSCREEN);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    EXPECT_TRUE(EqualRect(&r, &before));
}

TEST_F(Windows, CloseWindowMinimizes) {
    HWND h = Shown();
    // CloseWindow only minimizes; the window survives.
    CloseWindow(h);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_TRUE(DWORD(GetWindowLong(h, GWL_STYLE)) & WS_MINIMIZE);
    EXPECT_TRUE(IsWindow(h));
    ASSERT_FALSE(Rec().Of(WM_SIZE).empty());
    EXPECT_EQ(Rec().Of(WM_SIZE).back().wParam, SIZEICONIC);
    EXPECT_EQ(GetActiveWindow(), h) << "the minimized window stays active";
    EXPECT_FALSE(GetFocus()) << "but it has no focus";
    OpenIcon(h);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_EQ(GetFocus(), h);
}

TEST_F(Windows, SizesBelowTheMinimumTrackingSizeAreRaised) {
    HWND h = Shown();
    // Asks for 10x5, below the minimum tracking size. The requested position is kept and the size
    // is raised.
    SetWindowPos(h, HWND(), 20, 30, 10, 5, SWP_NOZORDER);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
    // A window without frame or caption is not held to it.
    HWND p = Make(WS_POPUP, 0, 0, 100, 100);
    SetWindowPos(p, HWND(), 0, 0, 3, 2, SWP_NOZORDER | SWP_NOMOVE);
    GetWindowRect(p, &r);
    EXPECT_EQ(r.right - r.left, 3);
}

TEST_F(Windows, StyleChangesReLayTheFrame) {
    // Style 0 is given a caption, so the client area is shorter than the 200-pixel window.
    HWND h = Make(0, 10, 10, 300, 200);
    RECT c;
    GetClientRect(h, &c);
    EXPECT_LT(c.bottom, 200);
    // Changing the style through SetWindowLong alone lays out the frame again: the client area
    // grows to the full 300x200, and a WM_SIZE reports width 300.
    SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~LONG(WS_CAPTION));
    GetClientRect(h, &c);
    EXPECT_EQ(c.right, 300);
    EXPECT_EQ(c.bottom, 200);
    EXPECT_EQ(LOWORD(DWORD(Rec().Of(WM_SIZE).back().lParam)), 300);
}

TEST_F(Windows, ClassWordsTextAndEnabling) {
    HWND h = Make();
    EXPECT_EQ(GetClassWord(h, GCW_HCURSOR), LoadCursor(HINSTANCE(), IDC_ARROW).value);
    char buf[8];
    // The text is 16 characters long. An 8-byte buffer takes 7 of them plus the terminator.
    SetWindowText(h, "Lumora (CAT.GIF)");
    EXPECT_EQ(GetWindowTextLength(h), 16);
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 7) << "the text is cut to the buffer";
    EXPECT_STREQ(buf, "Lumora ");
    // The window starts enabled, so disabling it returns FALSE.
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, TRUE)) << "returns whether it was disabled";
    EXPECT_TRUE(IsWindowEnabled(h));
}

TEST_F(Windows, ActivationMovesBetweenWindowsWithTheFocus) {
    HWND a = Shown(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // b is created hidden, and only ShowWindow activates it.
    HWND b = Make(WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
    Rec().seen.clear();
    ShowWindow(b, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    // a hears WA_INACTIVE before b hears WA_ACTIVE.
    auto acts = Rec().Of(WM_ACTIVATE);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].window, a);
    EXPECT_EQ(acts[0].wParam, WA_INACTIVE);
    EXPECT_EQ(acts[1].window, b);
    EXPECT_EQ(acts[1].wParam, WA_ACTIVE);
    EXPECT_TRUE(Rec().Saw(WM_QUERYNEWPALETTE));
    EXPECT_TRUE(Rec().Saw(WM_KILLFOCUS));
    // Destroying the active window gives the activation back.
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(Windows, DestroySendsItsMessagesAndStaleHandlesFailQuietly) {
    HWND h = Shown();
    // A timer and a posted message are left pending on purpose, so the checks below can show both
    // are dropped with the window.
    UINT t = SetTimer(h, 5, 100, nullptr);
    EXPECT_EQ(t, 5);
    PostMessage(h, WM_USER, 1, 2);
    DestroyWindow(h);
    int d = Rec().IndexOf(WM_DESTROY), n = Rec().IndexOf(WM_NCDESTROY);
    EXPECT_GE(d, 0);
    EXPECT_LT(d, n);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    // Calls on the stale handle fail without effect: PostMessage returns FALSE and SendMessage
    // returns 0.
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(KillTimer(h, 5)) << "its timers went with it";
    // r starts non-empty, so the check shows GetWindowRect cleared it for the dead handle.
    RECT r{1, 2, 3, 4};
    GetWindowRect(h, &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_FALSE(DestroyWindow(h));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, HWND(), WM_USER, WM_USER, PM_REMOVE)) << "its posted messages went too";
}

TEST_F(Windows, HiddenMainWindowComesBackWithSetWindowPos) {
    HWND main = Shown();
    // Style 0 gets a caption; the maximized view becomes the active window.
    HWND view = Make(0, 0, 0, 200, 100);
    ShowWindow(view, SW_SHOWMAXIMIZED);
    // Hides main while leaving activation with view, its position, size and z-order unchanged.
    SetWindowPos(main, HWND(), 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(GetActiveWindow(), view);
    DestroyWindow(view);
    // With view gone, showing main through SetWindowPos makes main the active window again.
    SetWindowPos(main, HWND(), 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetActiveWindow(), main);
}

}  // namespace
