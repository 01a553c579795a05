// Accelerators: virtual keys with Shift and Alt, Alt+letter characters, gray menu items, WM_INITMENU first,
// and keys of other windows left alone.
#include "user_fixture.h"

using namespace usertest;

namespace {

const ACCEL kAccels[] = {
    {FVIRTKEY, VK_F2, 1018},          {FVIRTKEY | FALT, VK_F2, 1060}, {FVIRTKEY | FSHIFT, VK_F2, 1024},
    {FVIRTKEY, VK_F10, 1061},         {FVIRTKEY | FSHIFT, VK_F10, 1065}, {FVIRTKEY | FALT, VK_F10, 1080},
    {FVIRTKEY, VK_F3, 1070},          {FALT, 's', 1072},              {FALT, 'g', 1073},
};

const MenuItemTemplate kMenu[] = {
    {MF_POPUP | MF_END, 0, "&Edit"},
    {0, 1018, "&Full Screen\tF2"},
    {MF_END, 1070, "&Clip...\tF3"},
};

class Accelerators : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // The tables are registered as "lumora", while the tests load "Lumora" and "LUMORA"; the
        // ASSERT_TRUE at the first load shows that the name is matched regardless of case.
        RegisterAcceleratorResource("lumora", kAccels, int(std::size(kAccels)));
        RegisterMenuResource("lumora", kMenu, int(std::size(kMenu)));
    }
    // The program's loop: keys the table takes are not dispatched.
    static void Loop(HWND main, HACCEL table) {
        MSG m;
        int guard = 0;
        // PeekMessage with a null window takes queued messages of every window, so keys meant for
        // another window pass through here too. The guard stops the loop after 1000 messages, so a
        // message that keeps coming back cannot hang the test.
        while (guard++ < 1000 && PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
            // A nonzero return means the table consumed the key and sent WM_COMMAND. Such a key
            // then skips TranslateMessage, so no WM_CHAR is made from it, and it is never
            // dispatched to the window.
            if (!TranslateAccelerator(main, table, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
    }
};

TEST_F(Accelerators, KeysBecomeCommands) {
    // The menu is attached so that commands which are also menu items (1018, 1070) go through the
    // menu's update before they are sent.
    HWND h = Shown(WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, LoadMenu(HINSTANCE(uint16_t(1)), "LUMORA"));
    HACCEL table = LoadAccelerators(HINSTANCE(uint16_t(1)), "Lumora");
    ASSERT_TRUE(table);
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::vector<UINT> commands;
    };
    // Each case lists its key presses and the commands they must produce, in order. An empty list
    // means the keys must reach the window as ordinary input.
    const Case cases[] = {
        {"F2", [] { Key(VK_F2); }, {1018}},
        {"Shift+F2", [] { KeyWith(VK_SHIFT, VK_F2); }, {1024}},
        {"Alt+F2", [] { KeyWith(VK_MENU, VK_F2); }, {1060}},
        {"F10 is a command here and opens no menu", [] { Key(VK_F10); }, {1061}},
        {"Shift+F10", [] { KeyWith(VK_SHIFT, VK_F10); }, {1065}},
        {"Alt+F10", [] { KeyWith(VK_MENU, VK_F10); }, {1080}},
        {"Alt+s typed", [] { KeyWith(VK_MENU, 'S'); }, {1072}},
        {"s alone is a character", [] { Key('S'); }, {}},
        {"Alt+Shift+S types S, not s", [] {
             // Alt is held around Shift+S, so the character is an uppercase 'S'. It does not match
             // the entry for lowercase 's', so no command is expected.
             PlatformKeyEvent(VK_MENU, true);
             KeyWith(VK_SHIFT, 'S');
             PlatformKeyEvent(VK_MENU, false);
         }, {}},
        {"F4 has no entry", [] { Key(VK_F4); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is cleared before each case, so it holds only that case's messages.
        Rec().seen.clear();
        c.keys();
        Loop(h, table);
        EXPECT_EQ(CommandsSeen(), c.commands);
        // The high word of lParam is the notification code, and a command sent by an accelerator
        // carries 1 there.
        for (const Seen& s : Rec().Of(WM_COMMAND)) EXPECT_EQ(HIWORD(DWORD(s.lParam)), 1) << "marked as an accelerator";
        // F10 and Alt would normally enter the menu. Here the table takes them, so no popup is
        // ever initialised.
        EXPECT_FALSE(Rec().Saw(WM_INITMENUPOPUP)) << "no menu opened";
        if (!c.commands.empty()) {
            // Only the modifier keys (and the letter of an Alt+letter, whose character is the accelerator) reach
            // the window: the key itself was consumed.
            for (const Seen& s : Rec().seen) {
                if (s.message == WM_KEYDOWN || s.message == WM_SYSKEYDOWN) {
                    // 'S' is allowed because for Alt+s the key-down itself reaches the window.
                    // TranslateMessage turns it into WM_SYSCHAR, and the table consumes that
                    // character.
                    EXPECT_TRUE(s.wParam == VK_SHIFT || s.wParam == VK_MENU || s.wParam == 'S') << s.wParam;
                }
            }
            // The characters that keys like Alt+s produce must be consumed, never delivered.
            EXPECT_FALSE(Rec().Saw(WM_CHAR) || Rec().Saw(WM_SYSCHAR));
        }
    }
}

TEST_F(Accelerators, MenuCommandsAreUpdatedFirstAndGrayOnesDoNothing) {
    HWND h = Shown(WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, LoadMenu(HINSTANCE(uint16_t(1)), "LUMORA"));
    HACCEL table = LoadAccelerators(HINSTANCE(uint16_t(1)), "LUMORA");
    // The window grays "Clip" whenever its menu is brought up to date, as a program does on WM_INITMENU.
    Rec().on[WM_INITMENU] = [](HWND, WPARAM menu, LPARAM, bool&) -> LRESULT {
        // This runs on every WM_INITMENU, so Clip (1070) is gray each time the table looks at the
        // menu before sending a command.
        EnableMenuItem(HMENU(menu), 1070, MF_GRAYED);
        return 0;
    };
    // F3 maps to 1070, a menu item. The table sends WM_INITMENU first, the handler grays the item,
    // and so no command follows.
    Key(VK_F3);
    Loop(h, table);
    EXPECT_TRUE(Rec().Saw(WM_INITMENU));
    EXPECT_TRUE(CommandsSeen().empty()) << "a gray item's key does nothing";
    EXPECT_FALSE(Rec().Saw(WM_KEYDOWN)) << "but the key is still taken";
    Rec().seen.clear();
    Key(VK_F2);
    Loop(h, table);
    // IndexOf gives the position of the first such message in the record. WM_INITMENU must come
    // before the F2 command.
    int init = Rec().IndexOf(WM_INITMENU), cmd = Rec().IndexOf(WM_COMMAND);
    ASSERT_GE(init, 0);
    EXPECT_LT(init, cmd);
    // A command without a menu item needs no menu update.
    Rec().seen.clear();
    // Alt+G matches the 'g' entry (1073). No menu item has that command, so the menu is not
    // brought up to date.
    KeyWith(VK_MENU, 'G');
    Loop(h, table);
    EXPECT_EQ(CommandsSeen(), std::vector<UINT>{1073});
    EXPECT_FALSE(Rec().Saw(WM_INITMENU));
}

TEST_F(Accelerators, KeysOfAnotherWindowAreLeftAlone) {
    HWND main = Shown(WS_OVERLAPPEDWINDOW, 50, 50, 400, 300);
    // The window shown second takes the focus, as the assertion on the next line checks.
    HWND other = Shown(WS_OVERLAPPEDWINDOW, 200, 200, 300, 200);
    ASSERT_EQ(GetFocus(), other);
    HACCEL table = LoadAccelerators(HINSTANCE(uint16_t(1)), "LUMORA");
    Key(VK_F2);
    // The loop translates against main, but the F2 key-down is addressed to other, so the table
    // leaves it alone and it is dispatched as usual.
    Loop(main, table);
    EXPECT_TRUE(CommandsSeen().empty());
    auto keys = Rec().Of(WM_KEYDOWN);
    // Exactly one key-down arrives, and it reaches the focused window rather than producing a
    // command for main.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].window, other);
}

}  // namespace
