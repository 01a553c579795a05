// What a desktop host hands over beyond keys and clicks: wheel steps as scroll-bar line steps to the window
// under the pointer, files dropped on a window that accepts them, and a double click on the control-menu box.
#include <cstring>

#include "desktop_host.h"
#include "shellapi.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

class DesktopInput : public UserTest {};

TEST_F(DesktopInput, WheelStepsGoToTheNearestWindowWithTheBar) {
    HWND framed = Shown(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    HWND child = CreateWindow("Test", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, framed, HMENU(),
                              HINSTANCE(uint16_t(1)), nullptr);
    HWND plain = Shown(WS_OVERLAPPEDWINDOW, 600, 80, 200, 200);
    POINT overChild = ClientToScreenPoint(child, 5, 5);
    POINT overPlain = ClientToScreenPoint(plain, 5, 5);
    struct Case {
        POINT at;
        int steps;
        bool horizontal;
        UINT message;          // 0: nothing is sent
        WPARAM code;
    } cases[] = {
        {overChild, 2, false, WM_VSCROLL, SB_LINEDOWN},
        {overChild, -1, false, WM_VSCROLL, SB_LINEUP},
        {overChild, 3, true, WM_HSCROLL, SB_LINEDOWN},
        {overPlain, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + (c.horizontal ? " horizontal" : " vertical"));
        PlatformMouseMoveEvent(c.at.x, c.at.y);
        Pump();
        Rec().seen.clear();
        PlatformWheelEvent(c.steps, c.horizontal);
        Pump();
        std::vector<Seen> got = Rec().Of(WM_VSCROLL), h = Rec().Of(WM_HSCROLL);
        got.insert(got.end(), h.begin(), h.end());
        if (!c.message) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        int n = c.steps < 0 ? -c.steps : c.steps;
        ASSERT_EQ(got.size(), size_t(n + 1));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(got[size_t(i)].window, framed);
            EXPECT_EQ(got[size_t(i)].message, c.message);
            EXPECT_EQ(got[size_t(i)].wParam, c.code);
        }
        EXPECT_EQ(got.back().wParam, SB_ENDSCROLL);
    }
    // A window kept from input by a modal box gets no steps.
    EnableWindow(framed, FALSE);
    PlatformMouseMoveEvent(overChild.x, overChild.y);
    Pump();
    Rec().seen.clear();
    PlatformWheelEvent(1, false);
    Pump();
    EXPECT_FALSE(Rec().Saw(WM_VSCROLL));
}

TEST_F(DesktopInput, DroppedFilesReachAWindowThatAcceptsThem) {
    HWND accepting = Shown();
    HWND child = CreateWindow("Test", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, accepting, HMENU(),
                              HINSTANCE(uint16_t(1)), nullptr);
    HWND refusing = Shown(WS_OVERLAPPEDWINDOW, 600, 80, 200, 200);
    DragAcceptFiles(accepting, TRUE);
    std::vector<std::string> names;
    Rec().on[WM_DROPFILES] = [&](HWND, WPARAM w, LPARAM, bool&) -> LRESULT {
        HDROP drop(w);
        UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char buffer[128];
            UINT length = DragQueryFile(drop, i, buffer, sizeof buffer);
            EXPECT_EQ(length, DragQueryFile(drop, i, nullptr, 0));
            EXPECT_EQ(length, std::strlen(buffer));
            names.push_back(buffer);
        }
        char cut[5];
        EXPECT_EQ(DragQueryFile(drop, 0, cut, sizeof cut), 4u);
        EXPECT_EQ(std::string(cut), names[0].substr(0, 4));
        DragFinish(drop);
        return 0;
    };
    const int blocks = PlatformLiveGlobalBlocks();
    POINT overChild = ClientToScreenPoint(child, 5, 5);
    PlatformDropFilesEvent({"/pics/cat.gif", "/pics/more/dog.bmp"}, overChild.x, overChild.y);
    Pump();
    ASSERT_EQ(Rec().Of(WM_DROPFILES).size(), 1u);
    EXPECT_EQ(Rec().Of(WM_DROPFILES)[0].window, accepting);
    EXPECT_EQ(names, (std::vector<std::string>{PlatformHostToDos("/pics/cat.gif"),
                                               PlatformHostToDos("/pics/more/dog.bmp")}));
    EXPECT_EQ(PlatformLiveGlobalBlocks(), blocks) << "DragFinish frees the block";

    // Not over a window that takes files, or one that stopped taking them: nothing arrives.
    Rec().seen.clear();
    POINT overRefusing = ClientToScreenPoint(refusing, 5, 5);
    PlatformDropFilesEvent({"/pics/cat.gif"}, overRefusing.x, overRefusing.y);
    DragAcceptFiles(accepting, FALSE);
    PlatformDropFilesEvent({"/pics/cat.gif"}, overChild.x, overChild.y);
    Pump();
    EXPECT_FALSE(Rec().Saw(WM_DROPFILES));

    // A window that does not read the files leaves them to DefWindowProc, which frees the block.
    Rec().on.erase(WM_DROPFILES);
    DragAcceptFiles(accepting, TRUE);
    PlatformDropFilesEvent({"/pics/cat.gif"}, overChild.x, overChild.y);
    Pump();
    EXPECT_TRUE(Rec().Saw(WM_DROPFILES));
    EXPECT_EQ(PlatformLiveGlobalBlocks(), blocks);
}

TEST_F(DesktopInput, DoubleClickOnTheControlMenuBoxCloses) {
    // Two presses within the double-click time close the window; slower ones open and close its menu.
    for (DWORD gap : {100u, 700u}) {
        SCOPED_TRACE(gap);
        HWND h = Shown();
        RECT r;
        GetWindowRect(h, &r);
        int f = GetSystemMetrics(SM_CXFRAME);
        Click(r.left + f + 5, r.top + f + 5);
        PlatformHeadlessHost().Advance(gap);
        Click(r.left + f + 5, r.top + f + 5);
        Pump();
        bool closed = false;
        for (const Seen& s : Rec().Of(WM_SYSCOMMAND))
            if ((s.wParam & 0xFFF0) == SC_CLOSE) closed = true;
        EXPECT_EQ(closed, gap < GetDoubleClickTime());
        EXPECT_EQ(Rec().Saw(WM_CLOSE), gap < GetDoubleClickTime());
        if (IsWindow(h)) DestroyWindow(h);
        Pump();
    }
}

}  // namespace
