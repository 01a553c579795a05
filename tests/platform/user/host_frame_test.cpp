// What the host learns with each frame besides its pixels.
#include "scoped_state.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// A host that keeps the last frame's word on covering the screen; asked to wait, it lets a message in.
class FrameHost : public Host {
public:
    const char* Name() const override { return "frames"; }
    DWORD Now() override { return 0; }
    void Present(const HostFrame& frame) override { covers = frame.coversScreen; }
    bool Pump(bool wait, DWORD) override {
        if (wait) PostMessage(HWND(), WM_USER, 0, 0);
        return true;
    }
    void Beep(UINT) override {}
    bool covers = false;
};

class HostFrames : public UserTest {};

// Only a window in front without caption over the whole screen has the picture alone on it.
TEST_F(HostFrames, SayWhenACaptionlessWindowCoversTheScreen) {
    FrameHost host;
    PlatformSetHost(&host);
    testsupport::OnScopeExit headless([] { PlatformSetHost(nullptr); });
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* what;
        DWORD style;
        bool dropCaption;
        int show, x, y, w, h;
        bool covers;
    };
    const Case cases[] = {
        {"a captionless window shown maximized", 0, true, SW_SHOWMAXIMIZED, 10, 10, 100, 100, true},
        {"a popup of the screen's size", WS_POPUP, false, SW_SHOWNORMAL, 0, 0, sw, sh, true},
        {"a framed window shown maximized", WS_OVERLAPPEDWINDOW, false, SW_SHOWMAXIMIZED, 10, 10, 100, 100, false},
        {"a captionless window over part of the screen", 0, true, SW_SHOWNORMAL, 24, 24, 649, 527, false},
        {"a popup one pixel short of the screen", WS_POPUP, false, SW_SHOWNORMAL, 0, 0, sw, sh - 1, false},
    };
    HWND below = Shown(WS_OVERLAPPEDWINDOW, 0, 0, sw, sh);
    for (const Case& c : cases) {
        HWND h = Make(c.style, c.x, c.y, c.w, c.h);
        if (c.dropCaption) SetWindowLong(h, GWL_STYLE, LONG(DWORD(GetWindowLong(h, GWL_STYLE)) & ~WS_CAPTION));
        ShowWindow(h, c.show);
        Pump();
        WaitMessage();
        EXPECT_EQ(host.covers, c.covers) << c.what;
        // Hidden, it no longer counts: the window below it has a caption.
        ShowWindow(h, SW_HIDE);
        Pump();
        WaitMessage();
        EXPECT_FALSE(host.covers) << c.what << ", hidden";
        DestroyWindow(h);
    }
    DestroyWindow(below);
}

}  // namespace
