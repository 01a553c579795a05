// Controls on a plain test window: the parent records the WM_COMMAND notifications, and a small key language
// types into the focused control: "{End}", "{S-Left}" (Shift), "{C-Ins}" (Ctrl); other characters are typed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "user_fixture.h"

namespace usertest {

class ControlTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // Every test gets a fresh, visible top-level parent. The WM_COMMAND notifications it
        // receives are the ones Notifications reads.
        parent = Shown(WS_OVERLAPPEDWINDOW, 50, 50, 500, 400);
    }

    HWND Control(const char* cls, DWORD style, int x, int y, int w, int h, int id = 7, const char* text = "") {
        // For a child window the HMENU argument carries the control id (7 by default). That id is
        // what GetDlgCtrlID returns and what notifications carry in wParam.
        HWND c = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, HMENU(uint16_t(id)),
                              HINSTANCE(uint16_t(1)), nullptr);
        EXPECT_TRUE(c);
        // The pump lets the creation messages be handled before the test starts working with the
        // control.
        Pump();
        return c;
    }

    // Example: "ab{S-Left}" types 'a' and 'b', then presses Left with Shift held. All of it is
    // pumped once at the end.
    static void Type(const std::string& keys) {
        static const std::map<std::string, int> names = {
            {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},       {"Down", VK_DOWN},   {"Home", VK_HOME},
            {"End", VK_END},   {"Del", VK_DELETE},  {"Ins", VK_INSERT}, {"Back", VK_BACK},   {"PgUp", VK_PRIOR},
            {"PgDn", VK_NEXT}, {"Space", VK_SPACE}, {"X", 'X'},         {"C", 'C'},          {"V", 'V'}};
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != '{') {
                PlatformTypeChar(static_cast<unsigned char>(keys[i]));
                continue;
            }
            // The text between the braces is the key name, and i moves to the closing brace so the
            // loop continues after it.
            size_t close = keys.find('}', i);
            std::string name = keys.substr(i + 1, close - i - 1);
            i = close;
            int modifier = 0;
            // Only one prefix, S- or C-, is recognised, and it is stripped before the lookup.
            if (name.starts_with("S-")) modifier = VK_SHIFT;
            if (name.starts_with("C-")) modifier = VK_CONTROL;
            if (modifier) name = name.substr(2);
            // at() throws std::out_of_range for a name missing from the table, which fails the
            // test.
            int vk = names.at(name);
            if (modifier) KeyWith(modifier, vk);
            else Key(vk);
        }
        Pump();
    }

    // The notification codes `control` sent its parent, in order.
    static std::vector<UINT> Notifications(HWND control) {
        std::vector<UINT> codes;
        for (const Seen& s : Rec().Of(WM_COMMAND))
            if (LOWORD(DWORD(s.lParam)) == control.value) {
                EXPECT_EQ(s.wParam, WPARAM(GetDlgCtrlID(control)));
                codes.push_back(HIWORD(DWORD(s.lParam)));
            }
        return codes;
    }

    static std::string Text(HWND h) {
        // The buffer holds 256 bytes, so longer window text comes back cut short by GetWindowText.
        char buf[256] = {};
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }

    HWND parent;
};

}  // namespace usertest
