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

// A flat menu template: MF_POPUP starts a submenu whose items follow it, and MF_END closes the
// current level. Palette is nested in Edit, and the last top-level popup, Help, carries MF_END for
// the bar itself.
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
        // Set before UserTest::SetUp so the platform starts with this display; the test asserts a
        // width of 640.
        display.emplace("LUMORA_DISPLAY", "640x480x8");
        UserTest::SetUp();
    }
    // Compares the screen with the golden image of the same name.
    void ExpectScreen(const std::string& name) {
        // The shot goes to the temporary directory under the golden image's name and is compared
        // with the file in the source tree.
        std::filesystem::path shot = dir.path() / name;
        ASSERT_TRUE(PlatformScreenshot(shot.string(), true));
        EXPECT_TRUE(testsupport::MatchesGolden(
            shot, std::filesystem::path(LUMORA_SOURCE_DIR) / "tests/platform/user/golden" / name));
    }
    // The variable is dropped before PlatformInit and GdiResetDisplay, so the reset no longer sees
    // the 640x480 setting.
    void TearDown() override {
        display.reset();
        PlatformInit();
        GdiResetDisplay();
        UserTest::TearDown();
    }
    // Optional, so the variable can be set in SetUp and removed in TearDown before the display is
    // reset.
    std::optional<testsupport::ScopedEnv> display;
    testsupport::TempDir dir;
};

TEST_F(Golden, MenuOpenAndMessageBox) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    RegisterMenuResource("G", kMenu, int(std::size(kMenu)));
    HWND h = Shown(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 40, 30, 420, 320,
                   LoadMenu(HINSTANCE(uint16_t(1)), "G"));
    SetWindowText(h, "Lumora (CAT.GIF 640x480x256 RGB)");
    // Both ranges are non-empty, so both bars are drawn, the vertical thumb at 30.
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    SetScrollRange(h, SB_HORZ, 0, 100, TRUE);
    SetScrollPos(h, SB_VERT, 30, TRUE);
    Pump();
    // (520,400) lies outside the window, which ends at (460,350), so the pointer is not in the
    // picture.
    PlatformMouseMoveEvent(520, 400);
    // Alt+E opens Edit; three Downs reach Palette, Right opens it.
    int step = 0;
    bool shot = false;
    // The handler runs when the loop would wait, so only after all the keys below are handled. The
    // first call takes the shot and sends one Escape for each open level. Later calls return
    // false.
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
    // Called while the box is up, so the shot shows it. Its answer is what MessageBox returns.
    PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord&) {
        ExpectScreen("message-box.png");
        return IDYES;
    });
    EXPECT_EQ(MessageBox(h, "Exit Lumora?", "Lumora", MB_ICONQUESTION | MB_YESNO), IDYES);
}

const DialogItemTemplate kControls[] = {
    {"STATIC", "Left text", 10, SS_LEFT, 4, 4, 60, 8},
    {"STATIC", "Centred", 11, SS_CENTER, 68, 4, 60, 8},
    {"STATIC", "Right", 12, SS_RIGHT, 132, 4, 60, 8},
    {"STATIC", "No &prefix", 13, SS_LEFT | SS_NOPREFIX, 4, 14, 60, 8},
    {"STATIC", "RING", 14, SS_ICON, 196, 4, 16, 16},
    {"STATIC", "", 15, SS_BLACKFRAME, 68, 14, 20, 10},
    {"STATIC", "", 16, SS_GRAYRECT, 92, 14, 20, 10},
    {"STATIC", "", 17, SS_BLACKRECT, 116, 14, 20, 10},
    {"BUTTON", "&Options", 20, BS_GROUPBOX, 4, 28, 110, 62},
    {"BUTTON", "&Fast", 21, BS_AUTOCHECKBOX, 10, 40, 60, 12},
    {"BUTTON", "&Sharp", 22, BS_CHECKBOX, 10, 52, 60, 12},
    {"BUTTON", "&Red", 23, BS_AUTORADIOBUTTON | WS_GROUP, 10, 64, 40, 12},
    {"BUTTON", "&Blue", 24, BS_AUTORADIOBUTTON, 56, 64, 40, 12},
    {"BUTTON", "&Left text", 25, BS_CHECKBOX | BS_LEFTTEXT, 10, 76, 60, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP, 124, 30, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON, 124, 48, 40, 14},
    {"BUTTON", "&Apply", 26, BS_PUSHBUTTON | WS_DISABLED, 124, 66, 40, 14},
};
const DialogTemplate kControlsDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 220, 96,
                                        "Controls", nullptr, 0, kControls, int(std::size(kControls))};

// Init checks "Sharp" (a plain BS_CHECKBOX, so only code checks it) and "Blue". OK or Cancel ends
// the dialog with that id as its result.
BOOL ControlsProc(HWND h, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CheckDlgButton(h, 22, 1);
        CheckDlgButton(h, 24, 1);
        return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(h, int(wParam));
        return TRUE;
    }
    return FALSE;
}

// Every kind of static and button, the focus on the first check box, the default button's thick border.
TEST_F(Golden, DialogControls) {
    ASSERT_TRUE(RegisterDialogResource("CONTROLS", &kControlsDialog));
    // A ring for the icon static.
    static std::string rows[32];
    static IconTemplate ring{};
    for (int y = 0; y < 32; ++y) {
        rows[y].clear();
        for (int x = 0; x < 32; ++x) {
            // A point is 'C' when its squared distance from (16,16) is between 81 and 225,
            // exclusive. For example, (16,4) gives 144, so 'C', while the centre gives 0, so '.'.
            int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            rows[y] += d2 < 15 * 15 && d2 > 9 * 9 ? 'C' : '.';
        }
        ring.rows[y] = rows[y].c_str();
    }
    ASSERT_TRUE(RegisterIconResource("RING", &ring));
    HWND h = Shown(WS_OVERLAPPEDWINDOW, 40, 30, 420, 320);
    PlatformMouseMoveEvent(600, 460);
    bool shot = false;
    // The first idle takes the shot; every idle sends Escape, which ends the dialog with IDCANCEL.
    PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
        if (!shot) {
            ExpectScreen("dialog-controls.png");
            shot = true;
        }
        Key(VK_ESCAPE);
        return true;
    });
    EXPECT_EQ(DialogBox(HINSTANCE(uint16_t(1)), "CONTROLS", h, ControlsProc), IDCANCEL);
    EXPECT_TRUE(shot);
}

}  // namespace
