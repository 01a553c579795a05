// Shared set-up for the window manager's tests: a fresh display and desktop on the headless host, a window
// procedure that records what it is sent, and helpers that press keys and click like a user.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gdi_control.h"
#include "headless_host.h"
#include "platform_control.h"
#include "windows.h"

namespace usertest {

// One call of RecordingProc: the target window, the message and both parameters as they arrived.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the recording procedure saw, and per-message answers a test can install.
struct Recorder {
    // Every message sent to any window of the test classes, in call order; tests clear it to look
    // at a single step.
    std::vector<Seen> seen;
    // Per-message overrides. A handler may set its bool to false to have RecordingProc go on to
    // DefWindowProc after it has run.
    std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM, bool&)>> on;
    bool Saw(UINT m) const {
        for (const Seen& s : seen)
            if (s.message == m) return true;
        return false;
    }
    std::vector<Seen> Of(UINT m) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.message == m) out.push_back(s);
        return out;
    }
    // Returns the position of the first occurrence, or -1 if the message was never seen; tests
    // compare these positions to check order.
    int IndexOf(UINT m) const {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].message == m) return int(i);
        return -1;
    }
};

// A function-local static, so every window and test shares one recorder. SetUp replaces it with an
// empty one before each test.
inline Recorder& Rec() {
    static Recorder r;
    return r;
}

// The message is recorded before any override runs, so handled messages appear too, and nested
// sends appear in the order they start.
inline LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Rec().seen.push_back(Seen{h, m, w, l});
    auto it = Rec().on.find(m);
    if (it != Rec().on.end()) {
        bool handled = true;
        LRESULT r = it->second(h, w, l, handled);
        if (handled) return r;
    }
    return DefWindowProc(h, m, w, l);
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        PlatformSetHost(nullptr);
        PlatformResetWindows();
        GdiResetDisplay();
        PlatformResetWindows();
        HeadlessHost& host = PlatformHeadlessHost();
        // Every test starts at virtual time 1000 with no idle handler, no recorded beeps and no
        // message-box log or answerer.
        host.SetTime(1000);
        host.SetIdleHandler(nullptr);
        host.ClearBeeps();
        PlatformMessageBoxLog().clear();
        PlatformSetMessageBoxAnswerer(nullptr);
        Rec() = Recorder{};
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = HINSTANCE(uint16_t(1));
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Test";
        ASSERT_TRUE(RegisterClass(&wc));
        // The second class reuses every field of wc and differs from "Test" only in lacking
        // CS_DBLCLKS.
        wc.style = 0;
        wc.lpszClassName = "TestNoDbl";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void TearDown() override {
        PlatformSetMessageBoxAnswerer(nullptr);
        PlatformHeadlessHost().SetIdleHandler(nullptr);
        PlatformResetWindows();
    }

    // EXPECT rather than ASSERT, so a failed creation is reported and the null handle is still
    // returned to the test.
    HWND Make(DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 80, int w = 400, int h = 300, HMENU menu = HMENU(),
              const char* cls = "Test") {
        HWND hw = CreateWindow(cls, "Sample", style, x, y, w, h, HWND(), menu, HINSTANCE(uint16_t(1)), nullptr);
        EXPECT_TRUE(hw);
        return hw;
    }
    HWND Shown(DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 80, int w = 400, int h = 300,
               HMENU menu = HMENU()) {
        // Always uses the "Test" class. Messages caused by showing are pumped and then discarded,
        // so a test's record starts after that point.
        HWND hw = Make(style, x, y, w, h, menu);
        ShowWindow(hw, SW_SHOWNORMAL);
        Pump();
        Rec().seen.clear();
        return hw;
    }

    // Serves the queue until nothing is left, as a message loop would.
    static void Pump(int limit = 1000) {
        MSG m;
        // The limit stops the loop if messages keep coming, such as WM_PAINT for a window that is
        // never validated. On WM_QUIT the quit is posted again, narrowing wParam to 16 bits, so a
        // later GetMessage in the test still sees it.
        while (limit-- > 0 && PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(int(int16_t(m.wParam)));
                return;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    // Press then release. KeyWith holds the modifier down around the whole of such a press.
    static void Key(int vk) {
        PlatformKeyEvent(vk, true);
        PlatformKeyEvent(vk, false);
    }
    static void KeyWith(int modifier, int vk) {
        PlatformKeyEvent(modifier, true);
        Key(vk);
        PlatformKeyEvent(modifier, false);
    }
    static void Click(int x, int y, int button = 0) {
        PlatformMouseMoveEvent(x, y);
        PlatformMouseButtonEvent(button, true, x, y);
        PlatformMouseButtonEvent(button, false, x, y);
    }
    static POINT ClientToScreenPoint(HWND h, int x, int y) {
        // The coordinates are narrowed to int16_t before the conversion to screen coordinates.
        POINT p{int16_t(x), int16_t(y)};
        ClientToScreen(h, &p);
        return p;
    }
    // Composes the whole frame on every call and indexes it row by row, with w pixels to a row.
    static uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        PlatformComposeFrame(px, w, h, false);
        return px[size_t(y) * size_t(w) + size_t(x)];
    }
    static std::vector<UINT> CommandsSeen() {
        std::vector<UINT> ids;
        // Collects the wParam of each WM_COMMAND in the order they were sent.
        for (const Seen& s : Rec().Of(WM_COMMAND)) ids.push_back(s.wParam);
        return ids;
    }
};

}  // namespace usertest
