// Golden screenshots of the frame as the platform draws it: a window with its menu open down to a nested
// popup, and a message box over it. Set LUMORA_UPDATE_GOLDEN=1 to write new golden images after a change
// that was looked at.
#include <optional>

#include "golden.h"
#include "scoped_state.h"
#include "test_support.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

const MenuItemTemplate kMenu[] = {
    {MF_POPUP, 0, "&File"},       {0, 1002, "&Open..."},       {0, 1015, "&Save..."},
    {MF_SEPARATOR, 0, nullptr},   {MF_END, 1003, "E&xit"},     {MF_POPUP, 0, "&Edit"},
    {0, 1030, "Resize x &2"},     {MF_CHECKED, 1031, "Resize x &3"}, {MF_GRAYED, 1032, "Resize to &VGA"},
    {MF_POPUP, 0, "&Palette"},    {0, 1053, "&256 Grays"},     {MF_SEPARATOR, 0, nullptr},
    {MF_END, 1061, "&Contrast+\tF10"}, {MF_END, 1070, "&Clip...\tF3"}, {MF_POPUP, 0, "&Options"},
    {MF_END, 1018, "&Full Screen\tF2"}, {MF_POPUP | MF_END, 0, "\b&Help"}, {0, 1075, "&Index"},
    {MF_END, 1004, "&About Lumora ..."},
};

class Golden : public UserTest {
protected:
    // A small screen keeps the golden images small.
    void SetUp() override {
        display.emplace("LUMORA_DISPLAY", "640x480x8");
        UserTest::SetUp();
    }
    // Compares the screen with the golden image of the same name.
    void ExpectScreen(const std::string& name) {
        std::filesystem::path shot = dir.path() / name;
        ASSERT_TRUE(PlatformScreenshot(shot.string(), true));
        EXPECT_TRUE(testsupport::MatchesGolden(
            shot, std::filesystem::path(LUMORA_SOURCE_DIR) / "tests/platform/user/golden" / name));
    }
    void TearDown() override {
        display.reset();
        PlatformInit();
        GdiResetDisplay();
        UserTest::TearDown();
    }
    std::optional<testsupport::ScopedEnv> display;
    testsupport::TempDir dir;
};

TEST_F(Golden, MenuOpenAndMessageBox) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    RegisterMenuResource("G", kMenu, int(std::size(kMenu)));
    HWND h = Shown(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 40, 30, 420, 320,
                   LoadMenu(HINSTANCE(uint16_t(1)), "G"));
    SetWindowText(h, "Lumora (CAT.GIF 640x480x256 RGB)");
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    SetScrollRange(h, SB_HORZ, 0, 100, TRUE);
    SetScrollPos(h, SB_VERT, 30, TRUE);
    Pump();
    PlatformMouseMoveEvent(520, 400);
    // Alt+E opens Edit; three Downs reach Palette, Right opens it.
    int step = 0;
    bool shot = false;
    PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
        switch (step++) {
            case 0:
                ExpectScreen("menu-open.png");
                shot = true;
                Key(VK_ESCAPE);
                Key(VK_ESCAPE);
                Key(VK_ESCAPE);
                return true;
            default: return false;
        }
    });
    KeyWith(VK_MENU, 'E');
    for (int k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) Key(k);
    Pump();
    EXPECT_TRUE(shot);
    PlatformSetHost(nullptr);
    PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord&) {
        ExpectScreen("message-box.png");
        return IDYES;
    });
    EXPECT_EQ(MessageBox(h, "Exit Lumora?", "Lumora", MB_ICONQUESTION | MB_YESNO), IDYES);
}

}  // namespace
