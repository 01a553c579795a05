// Menus: loading from resource tables, item states, keyboard and mouse navigation, WM_INITMENU and
// WM_ENTERIDLE, the system menu, and the menu bar taking more rows in a narrow window.
#include "user_fixture.h"

using namespace usertest;

namespace {

const MenuItemTemplate kMenu[] = {
    {MF_POPUP, 0, "&File"},
    {0, 1002, "&Open..."},
    {0, 1015, "&Save..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 1003, "E&xit"},
    {MF_POPUP, 0, "&Edit"},
    {0, 1030, "Resize x &2"},
    {MF_GRAYED, 1031, "Resize x &3"},
    {MF_POPUP, 0, "&Palette"},
    {0, 1053, "&256 Grays"},
    {MF_END, 1061, "&Contrast+\tF10"},
    {MF_END, 1070, "&Clip...\tF3"},
    {MF_POPUP, 0, "&Options"},
    {MF_END, 1018, "&Full Screen\tF2"},
    {MF_POPUP | MF_END, 0, "\b&Help"},
    {0, 1075, "&Index"},
    {MF_END, 1004, "&About Lumora ..."},
};

// Registers the table under "LUMORA" for instance 1. Loads by "lumora" and "Lumora" succeed, so
// the name is matched without regard to case.
class Menus : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(RegisterMenuResource("LUMORA", kMenu, int(std::size(kMenu))));
    }
    HWND MainWithMenu(int width = 500) {
        return Shown(WS_OVERLAPPEDWINDOW, 100, 80, width, 300, LoadMenu(HINSTANCE(uint16_t(1)), "lumora"));
    }
    // Runs the queued input through a message loop. If the menu still waits when the input is used up,
    // `leftOpen` is set and Escape closes it.
    bool leftOpen = false;
    // Each time the queue runs dry the idle handler presses Escape and sets leftOpen. On its sixth
    // call it returns false instead, and Pump then returns. The handler is removed afterwards so
    // later pumps press nothing.
    void RunInput() {
        leftOpen = false;
        int escapes = 0;
        PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
            if (escapes++ > 4) return false;
            leftOpen = true;
            Key(VK_ESCAPE);
            return true;
        });
        Pump();
        PlatformHeadlessHost().SetIdleHandler(nullptr);
    }
    // Presses vk while Alt is held.
    static void AltKey(int vk) { KeyWith(VK_MENU, vk); }
};

TEST_F(Menus, ResourceTablesBecomeMenus) {
    int before = PlatformLiveMenus();
    HMENU bar = LoadMenu(HINSTANCE(uint16_t(1)), "Lumora");
    ASSERT_TRUE(bar);
    HMENU second = LoadMenu(HINSTANCE(uint16_t(1)), "LUMORA");
    // Each LoadMenu builds its own tree, so destroying one leaves the other intact.
    EXPECT_NE(second, bar) << "each load makes a menu of its own";
    EXPECT_EQ(PlatformLiveMenus(), before + 12) << "a bar, four popups and a nested one, twice";
    EXPECT_FALSE(LoadMenu(HINSTANCE(uint16_t(1)), "NoSuchMenu"));
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    char text[32];
    GetMenuString(bar, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Help") << "the backspace is a placement, not text";
    EXPECT_EQ(GetMenuState(bar, 3, MF_BYPOSITION) & (MF_HELP | MF_POPUP), UINT(MF_HELP | MF_POPUP));
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 3), 1003u);
    // "&Palette" is item 2 of the Edit popup.
    HMENU palette = GetSubMenu(GetSubMenu(bar, 1), 2);
    ASSERT_TRUE(palette);
    EXPECT_EQ(GetMenuItemID(palette, 1), 1061u);
    // States by command reach into nested popups; the previous state comes back, -1 for no such item.
    EXPECT_EQ(EnableMenuItem(bar, 1061, MF_GRAYED), 0);
    EXPECT_EQ(EnableMenuItem(bar, 1061, MF_ENABLED), int(MF_GRAYED));
    // 1031 starts gray because of MF_GRAYED in the table.
    EXPECT_EQ(EnableMenuItem(bar, 1031, MF_ENABLED), int(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(bar, 1018, MF_CHECKED), int(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(bar, 1018, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 1018, MF_UNCHECKED), int(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(bar, 9999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(HMENU(uint16_t(0x7777)), 1018, MF_CHECKED), -1);
    DestroyMenu(bar);
    // Once destroyed, the handle is unknown and reports -1.
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(PlatformLiveMenus(), before + 6) << "the popups went with their bar";
    DestroyMenu(second);
    EXPECT_EQ(PlatformLiveMenus(), before);
}

// Opening a popup highlights its first item, and gray items can be highlighted but not chosen. For
// example, in the third case Enter opens Edit on "Resize x 2", two Downs reach "&Palette", Right
// opens it on "&256 Grays", and Down reaches 1061.
TEST_F(Menus, KeyboardNavigationChoosesCommands) {
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"Alt, Down opens File, Down, Enter", [] { Key(VK_MENU); Key(VK_DOWN); Key(VK_DOWN); Key(VK_RETURN); }, {1015}},
        {"Alt+F then the mnemonic x", [] { AltKey('F'); Key('X'); }, {1003}},
        {"F10, Right, Enter, two Downs, Right into the nested popup, Down, Enter",
         [] {
             for (int k : {VK_F10, VK_RIGHT, VK_RETURN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}) Key(k);
         },
         {1061}},
        {"Left from File wraps by the system box to Help",
         [] {
             for (int k : {VK_MENU, VK_LEFT, VK_LEFT, VK_RETURN, VK_RETURN}) Key(k);
         },
         {1075}},
        {"Escape twice leaves without a command", [] { for (int k : {VK_MENU, VK_DOWN, VK_ESCAPE, VK_ESCAPE}) Key(k); }, {}},
        {"Enter on a gray item does nothing", [] { AltKey('E'); for (int k : {VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}) Key(k); }, {}},
        {"Alt pressed again leaves the menu", [] { Key(VK_MENU); Key(VK_DOWN); Key(VK_MENU); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = MainWithMenu();
        c.keys();
        RunInput();
        EXPECT_FALSE(leftOpen) << "the keys should have closed the menu";
        EXPECT_EQ(CommandsSeen(), c.commands);
        int init = Rec().IndexOf(WM_INITMENU);
        ASSERT_GE(init, 0);
        // WM_INITMENU carries the bar's handle in wParam.
        EXPECT_EQ(Rec().seen[size_t(init)].wParam, GetMenu(h).value);
        EXPECT_FALSE(FindWindow("#MENU", nullptr)) << "no popup stays behind";
        DestroyWindow(h);
    }
}

TEST_F(Menus, AnUnknownMnemonicOnlyBeeps) {
    MainWithMenu();
    // No bar item starts with Z, so the menu is never entered and the only effect is one beep.
    AltKey('Z');
    RunInput();
    EXPECT_FALSE(Rec().Saw(WM_INITMENU));
    EXPECT_EQ(PlatformHeadlessHost().Beeps().size(), 1u);
}

TEST_F(Menus, EnterIdleLetsTheOwnerChooseWhileAKeyIsHeld) {
    HWND h = MainWithMenu();
    // As a program does for context help: F1 held in an open menu chooses the highlighted item.
    Rec().on[WM_ENTERIDLE] = [](HWND hw, WPARAM code, LPARAM, bool&) -> LRESULT {
        // Fires only when the menu, not some other loop, idles while F1 is down. The posted Enter
        // chooses "&Save...", where Alt, Down, Down left the highlight.
        if (code == MSGF_MENU && GetKeyState(VK_F1) < 0) PostMessage(hw, WM_KEYDOWN, VK_RETURN, 0);
        return 0;
    };
    Key(VK_MENU);
    Key(VK_DOWN);
    Key(VK_DOWN);
    PlatformKeyEvent(VK_F1, true);
    RunInput();
    // F1 is released only after the menu has ended, so it is still down when the idle message
    // arrives.
    PlatformKeyEvent(VK_F1, false);
    Pump();
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(CommandsSeen(), std::vector<UINT>{1015});
    auto idle = Rec().Of(WM_ENTERIDLE);
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle[0].wParam, MSGF_MENU);
    EXPECT_EQ(idle[0].window, h);
    EXPECT_TRUE(Rec().Saw(WM_INITMENUPOPUP));
}

TEST_F(Menus, MouseOpensPopupsAndChooses) {
    HWND h = MainWithMenu();
    RECT w;
    GetWindowRect(h, &w);
    int f = GetSystemMetrics(SM_CXFRAME);
    // 8 pixels into the bar row, which starts just below the caption inside the frame.
    int barY = w.top + f + GetSystemMetrics(SM_CYCAPTION) - 1 + 8;
    int fileX = w.left + f + 10;
    HDC screen = GetDC(HWND());
    // The low word of GetTextExtent is the width. Adding 8 pixels on each side gives the width of
    // the File item, and editX lands 10 pixels into the Edit item.
    int fileW = LOWORD(GetTextExtent(screen, "File", 4)) + 2 * 8;  // "&File" in the system font and its margins
    ReleaseDC(HWND(), screen);
    int editX = w.left + f + fileW + 10;
    // Each step runs when the program waits for input, so the open menu can be looked at.
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    bool popupSeen = false;
    RECT pr{};
    // Installs a handler that runs one step per idle call and returns false once the steps run
    // out, then performs `first` and pumps until that happens.
    auto run = [&](std::function<void()> first) {
        next = 0;
        PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
            if (next >= steps.size()) return false;
            steps[next++]();
            return true;
        });
        first();
        Pump();
        PlatformSetHost(nullptr);  // forget that input ran out
    };
    steps = {[&] {
                 HWND popup = FindWindow("#MENU", nullptr);
                 popupSeen = popup && IsWindowVisible(popup);
                 GetWindowRect(popup, &pr);
                 // The fourth item, "&Clip...", under the nested "&Palette".
                 Click(pr.left + 20, pr.top + 1 + 3 * 18 + 9);
             }};
    run([&] { Click(editX, barY); });
    EXPECT_TRUE(popupSeen) << "a click on the bar opens the popup and leaves it open";
    // The popup's left edge lines up with the Edit item, which is editX - 10.
    EXPECT_EQ(pr.left, editX - 10);
    EXPECT_EQ(CommandsSeen(), std::vector<UINT>{1070});
    EXPECT_FALSE(FindWindow("#MENU", nullptr));

    // Pressing on "File", dragging to "Save..." and releasing there.
    Rec().seen.clear();
    steps.clear();
    run([&] {
        PlatformMouseMoveEvent(fileX, barY);
        PlatformMouseButtonEvent(0, true, fileX, barY);
        // From 8 pixels into the bar, 10 more reaches the popup, then 1 for its border, 18 to skip
        // "&Open..." and 9 to the middle of "&Save...".
        int saveY = barY + 10 + 1 + 18 + 9;
        PlatformMouseMoveEvent(fileX, saveY);
        PlatformMouseButtonEvent(0, false, fileX, saveY);
    });
    EXPECT_EQ(CommandsSeen(), std::vector<UINT>{1015});

    // A click outside closes the menu without a command: the menu does not wait for more input after it.
    Rec().seen.clear();
    bool stillOpen = false;
    // The second step runs only if the menu waits for input again after the outside click.
    steps = {[&] { Click(w.right + 50, w.bottom + 50); }, [&] { stillOpen = true; }};
    run([&] { Click(fileX, barY); });
    EXPECT_TRUE(Rec().Saw(WM_INITMENU));
    EXPECT_FALSE(stillOpen);
    EXPECT_FALSE(FindWindow("#MENU", nullptr));
    EXPECT_TRUE(CommandsSeen().empty());
}

TEST_F(Menus, TheSystemMenuClosesTheWindow) {
    HWND h = MainWithMenu();
    HMENU sys = GetSystemMenu(h, FALSE);
    ASSERT_TRUE(sys);
    char text[32];
    ASSERT_GT(GetMenuString(sys, SC_CLOSE, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Close\tAlt+F4");
    // Alt+Space opens the system menu, and 'C' chooses Close. That produces WM_SYSCOMMAND with
    // SC_CLOSE, then WM_CLOSE, and DefWindowProc destroys the window.
    AltKey(VK_SPACE);
    Key('C');
    RunInput();
    EXPECT_FALSE(leftOpen);
    auto sc = Rec().Of(WM_SYSCOMMAND);
    ASSERT_FALSE(sc.empty());
    EXPECT_EQ(sc.back().wParam, SC_CLOSE);
    EXPECT_TRUE(Rec().Saw(WM_CLOSE));
    EXPECT_FALSE(IsWindow(h)) << "DefWindowProc destroys the window on WM_CLOSE";
}

TEST_F(Menus, TheSystemMenuMovesTheWindowWithTheArrows) {
    HWND h = MainWithMenu();
    RECT before;
    GetWindowRect(h, &before);
    AltKey(VK_SPACE);
    // 'M' starts a keyboard move. Two Rights and one Down give an offset of 16 and 8, so each
    // arrow moves 8 pixels, and Enter keeps the new place.
    for (int k : {int('M'), VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}) Key(k);
    RunInput();
    EXPECT_FALSE(leftOpen);
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left - before.left, 16);
    EXPECT_EQ(after.top - before.top, 8);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(Menus, ANarrowWindowWrapsTheBarAndLosesClientHeight) {
    HWND h = MainWithMenu(500);
    RECT wide;
    GetClientRect(h, &wide);
    SetWindowPos(h, HWND(), 0, 0, 150, 300, SWP_NOMOVE | SWP_NOZORDER);
    RECT narrow;
    GetClientRect(h, &narrow);
    // Each extra bar row costs one SM_CYMENU of client height, so the lost height gives the row
    // count.
    int rows = (wide.bottom - narrow.bottom) / GetSystemMetrics(SM_CYMENU) + 1;
    EXPECT_GE(rows, 2);
    EXPECT_EQ(wide.bottom - narrow.bottom, (rows - 1) * GetSystemMetrics(SM_CYMENU));
    ASSERT_FALSE(Rec().Of(WM_SIZE).empty());
    // The last WM_SIZE carries the new client height in its high word.
    EXPECT_EQ(HIWORD(DWORD(Rec().Of(WM_SIZE).back().lParam)), narrow.bottom);
}

TEST_F(Menus, SetMenuChangesTheClientArea) {
    HWND h = Shown();
    RECT before;
    GetClientRect(h, &before);
    HMENU m = LoadMenu(HINSTANCE(uint16_t(1)), "LUMORA");
    EXPECT_TRUE(SetMenu(h, m));
    EXPECT_EQ(GetMenu(h), m);
    RECT after;
    GetClientRect(h, &after);
    // A bar takes SM_CYMENU plus one more pixel from the client height.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU) + 1);
    ASSERT_FALSE(Rec().Of(WM_SIZE).empty());
    SetMenu(h, HMENU());
    EXPECT_FALSE(GetMenu(h));
    GetClientRect(h, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    // SetMenu with a null menu detached m, so the test destroys it itself.
    DestroyMenu(m);
}

}  // namespace
