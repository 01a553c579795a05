// Dialog boxes: templates made into windows, the modal loop, the keyboard interface (Tab, arrows in a group,
// Enter, Escape, mnemonics), the default button, buttons and their notifications, and numbers in controls.
#include <string>
#include <vector>

#include "user_fixture.h"

using namespace usertest;

namespace {

constexpr int kSpeedLabel = 100, kFast = 101, kRed = 102, kGreen = 103, kBlue = 104, kApply = 105, kNumber = 106;

// Item coordinates are in dialog units. "button" is written in lowercase on purpose, and a later
// test reads its class back as "BUTTON". WS_GROUP on Red starts the radio group, and WS_GROUP on
// OK ends it, so the arrow keys wrap among Red, Green and Blue only. The last static is where
// numbers are read and written.
const DialogItemTemplate kItems[] = {
    {"STATIC", "&Speed:", kSpeedLabel, SS_LEFT, 4, 4, 40, 10},
    {"button", "&Fast", kFast, BS_AUTOCHECKBOX, 48, 4, 50, 12},
    {"BUTTON", "&Red", kRed, BS_AUTORADIOBUTTON | WS_GROUP, 4, 20, 40, 12},
    {"BUTTON", "&Green", kGreen, BS_AUTORADIOBUTTON, 4, 34, 40, 12},
    {"BUTTON", "&Blue", kBlue, BS_AUTORADIOBUTTON, 4, 48, 40, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP, 100, 20, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON, 100, 38, 40, 14},
    {"BUTTON", "&Apply", kApply, BS_PUSHBUTTON, 100, 56, 40, 14},
    {"STATIC", "", kNumber, SS_LEFT | SS_NOPREFIX, 4, 64, 40, 10},
};
// The dialog is 150 by 80 units, placed at (10, 8) from its owner's client area. It has no
// template font, so the system's dialog units apply.
const DialogTemplate kDialog = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                10, 8, 150, 80, "Options", nullptr, 0, kItems, int(std::size(kItems))};

struct Command {
    int id;
    int code;
    // Equality is defaulted, so whole vectors of commands can be compared in EXPECT_EQ.
    bool operator==(const Command&) const = default;
};

// What the dialog procedure saw; a modal dialog ends on OK and Cancel with the id.
struct DialogLog {
    // When set, the procedure ends the dialog on OK or Cancel, with that id as the result.
    bool modal = false;
    std::vector<Command> commands;
    // It starts at -1, so a dialog that never received WM_INITDIALOG shows up as a mismatch.
    LPARAM initParam = -1;
    int focusAtInit = 0;  // a procedure answering FALSE moves the focus here itself
};
DialogLog& Log() {
    // The procedure is a plain function and cannot reach the fixture, so its record lives here.
    // SetUp and each table case reset it.
    static DialogLog log;
    return log;
}

BOOL TestDialogProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Returning TRUE lets the dialog manager put the focus on the first tab stop. Returning
        // FALSE keeps the focus the procedure set itself.
        case WM_INITDIALOG:
            Log().initParam = lParam;
            if (Log().focusAtInit) {
                SetFocus(GetDlgItem(h, Log().focusAtInit));
                return FALSE;
            }
            return TRUE;
        case WM_COMMAND: {
            // The sender's handle is the low word of lParam. It is zero for commands that come
            // from no control, such as Cancel from the close command.
            HWND from = HWND(LOWORD(DWORD(lParam)));
            EXPECT_TRUE(!from || GetDlgCtrlID(from) == int(wParam)) << "the notification names its control";
            Log().commands.push_back(Command{int(wParam), int(HIWORD(DWORD(lParam)))});
            if (Log().modal && (wParam == IDOK || wParam == IDCANCEL)) EndDialog(h, int(wParam));
            return TRUE;
        }
        // FALSE leaves every other message to the dialog manager's default handling.
        default: return FALSE;
    }
}

class Dialogs : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        Log() = DialogLog{};
        // The dialog is registered as "OPTIONS" while Modeless loads "options", so its name must
        // match regardless of case.
        ASSERT_TRUE(RegisterDialogResource("OPTIONS", &kDialog));
        owner = Shown();
    }
    HWND Modeless(LPARAM param = 0) {
        // param comes back as the lParam of WM_INITDIALOG.
        HWND d = CreateDialogParam(HINSTANCE(uint16_t(1)), "options", owner, TestDialogProc, param);
        EXPECT_TRUE(d);
        DialogPump(d);
        return d;
    }
    // One step of input: "Tab", "S-Tab", "Up", "Down", "Enter", "Esc", "Space", "A-x", "x", "click ID",
    // "disable ID"; then the dialog's messages are handled.
    void Input(HWND dialog, const std::string& in);
    // A program's loop for a modeless dialog.
    static void DialogPump(HWND dialog) {
        MSG m;
        // IsDialogMessage takes the dialog's keyboard input (Tab, arrows, Enter, Escape,
        // mnemonics). Only the messages it declines are translated and dispatched. The loop also
        // stops after 1000 messages.
        for (int limit = 1000; limit > 0 && PeekMessage(&m, HWND(), 0, 0, PM_REMOVE); --limit)
            if (!IsDialogMessage(dialog, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    }
    static POINT CentreOf(HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        // The centre of the control's window rectangle, in screen coordinates.
        return POINT{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
    }
    HWND owner;
};

TEST_F(Dialogs, TheTemplateBecomesADialogInDialogUnits) {
    HWND d = Modeless(42);
    EXPECT_EQ(Log().initParam, 42);
    DWORD units = GetDialogBaseUnits();
    int bx = LOWORD(units), by = HIWORD(units);
    HDC dc = GetDC(HWND());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // All 52 letters are measured in the system font of a screen DC.
    int letters = LOWORD(GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52));
    ReleaseDC(HWND(), dc);
    // Worked example: if the letters measure 286 pixels, (286 + 26) / 52 = 6, which is 5.5 rounded
    // up.
    EXPECT_EQ(bx, (letters + 26) / 52) << "the rounded average width of the letters";
    EXPECT_EQ(by, tm.tmHeight);
    RECT client;
    GetClientRect(d, &client);
    // A horizontal dialog unit is bx/4 pixels and a vertical one by/8. With bx = 6 and by = 13 the
    // client area would be 225 by 130.
    EXPECT_EQ(client.right, 150 * bx / 4);
    EXPECT_EQ(client.bottom, 80 * by / 8);
    // Placed from the owner's client area; the controls in dialog units inside the dialog's.
    RECT dr;
    GetWindowRect(d, &dr);
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    // The dialog's x of 10 units is measured from the owner's client origin, not from the screen.
    EXPECT_EQ(dr.left, origin.x + 10 * bx / 4);
    EXPECT_EQ(dr.top, origin.y + 8 * by / 8);
    RECT ok;
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    POINT dialogOrigin{0, 0};
    ClientToScreen(d, &dialogOrigin);
    EXPECT_EQ(ok.left - dialogOrigin.x, 100 * bx / 4);
    EXPECT_EQ(ok.bottom - ok.top, 14 * by / 8);
    char caption[32] = {};
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Options");
    // Class names are matched without regard to case.
    char cls[16] = {};
    // The template spelled this class "button", yet the control's class reads back as the
    // registered "BUTTON".
    GetClassName(GetDlgItem(d, kFast), cls, sizeof cls);
    EXPECT_STREQ(cls, "BUTTON");
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kFast)) << "the first tab stop has the focus";
    // The low word of DM_GETDEFID is the default button's id, taken here from BS_DEFPUSHBUTTON in
    // the template.
    EXPECT_EQ(DWORD(SendMessage(d, DM_GETDEFID, 0, 0)) & 0xFFFF, DWORD(IDOK));
}

TEST_F(Dialogs, ATemplateFontSetsTheUnitsAndReachesEveryControl) {
    // Same items and size, but DS_SETFONT with 8-point Helv makes that font the base of the dialog
    // units.
    const DialogTemplate helv = {kDialog.style | DS_SETFONT, 10, 8, 150, 80, "Options", "Helv", 8, kItems, int(std::size(kItems))};
    ASSERT_TRUE(RegisterDialogResource("HELV", &helv));
    HWND d = CreateDialogParam(HINSTANCE(uint16_t(1)), "helv", owner, TestDialogProc, 0);
    ASSERT_TRUE(d);
    // WM_GETFONT returns the dialog's font handle in the low 16 bits of the result.
    HFONT font = HFONT(uint16_t(SendMessage(d, WM_GETFONT, 0, 0)));
    ASSERT_TRUE(font);
    LOGFONT lf{};
    ASSERT_EQ(GetObject(font, sizeof lf, &lf), int(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Helv");
    EXPECT_EQ(lf.lfHeight, -11) << "8 points on the display";
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    HDC dc = GetDC(HWND());
    HFONT old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int letters = LOWORD(GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52));
    SelectObject(dc, old);
    ReleaseDC(HWND(), dc);
    EXPECT_EQ(tm.tmHeight, 13);
    // With bx = 6 and by = 13 the client area works out to 150 * 6 / 4 = 225 by 80 * 13 / 8 = 130.
    int bx = (letters + 26) / 52, by = tm.tmHeight;
    EXPECT_EQ(bx, 6);
    EXPECT_NE(DWORD(MAKELONG(WORD(bx), WORD(by))), GetDialogBaseUnits()) << "the font's units, not the system's";
    RECT client;
    GetClientRect(d, &client);
    EXPECT_EQ(client.right, 150 * bx / 4);
    EXPECT_EQ(client.bottom, 80 * by / 8);
    // OK's template rectangle, mapped with the dialog's own units; its width comes to 210 - 150 =
    // 60 pixels.
    RECT mapped{100, 20, 140, 34};
    MapDialogRect(d, &mapped);
    RECT ok;
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    EXPECT_EQ(ok.right - ok.left, mapped.right - mapped.left);
    EXPECT_EQ(ok.bottom - ok.top, mapped.bottom - mapped.top);
    // Labels and statics receive the dialog's font as well as the buttons do.
    for (int id : {kSpeedLabel, kFast, kRed, IDOK, kNumber})
        EXPECT_EQ(SendDlgItemMessage(d, id, WM_GETFONT, 0, 0), LRESULT(font.value)) << id;
    DialogPump(d);  // the controls paint in the font
    DestroyWindow(d);
    // GetObject returns 0 once the font has been deleted together with the dialog.
    EXPECT_EQ(GetObject(font, sizeof lf, &lf), 0) << "the dialog's font goes with it";
}

TEST_F(Dialogs, AnIconStaticTakesTheSizeOfItsIcon) {
    // A blank 32 by 32 icon. Both objects are static, so the row pointers stay valid for as long
    // as the registered resource may refer to them.
    static const std::string row(32, '.');
    static IconTemplate blank{};
    for (const char*& r : blank.rows) r = row.c_str();
    ASSERT_TRUE(RegisterIconResource("BLANK", &blank));
    const DialogItemTemplate items[] = {
        {"STATIC", "BLANK", 1, SS_ICON, 4, 4, 0, 0},
        {"STATIC", "NOSUCHICON", 2, SS_ICON, 40, 4, 0, 0},
    };
    const DialogTemplate t = {WS_POPUP | WS_CAPTION, 0, 0, 100, 40, "Icon", nullptr, 0, items, 2};
    ASSERT_TRUE(RegisterDialogResource("ICON", &t));
    HWND d = CreateDialog(HINSTANCE(uint16_t(1)), "ICON", owner, TestDialogProc);
    ASSERT_TRUE(d);
    RECT icon, none;
    GetClientRect(GetDlgItem(d, 1), &icon);
    GetClientRect(GetDlgItem(d, 2), &none);
    // An icon static given a size of 0 by 0 takes the system's icon size.
    EXPECT_EQ(icon.right, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon.bottom, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(none.right, 0) << "without its icon it keeps the template's size";
    DestroyWindow(d);
}

TEST_F(Dialogs, AProcedureAnsweringFalseKeepsTheFocusItPlaced) {
    // The procedure sets the focus on Blue and answers FALSE to WM_INITDIALOG.
    Log().focusAtInit = kBlue;
    HWND d = Modeless();
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kBlue));
}

// One row: keys and clicks from the starting focus, then where the focus is, what the procedure heard, and the
// check marks of Fast, Red, Green and Blue.
struct NavCase {
    const char* name;
    // Each entry is applied by Input in order, starting from the focus on Fast.
    std::vector<std::string> input;  // "Tab", "S-Tab", "Up", "Down", "Enter", "Esc", "Space", "A-x", "x", "click N"
    int focus;
    std::vector<Command> commands;
    // Check states in the order Fast, Red, Green, Blue, each 0 or 1.
    std::vector<UINT> checks;
};

TEST_F(Dialogs, KeysAndClicksMoveTheFocusAndNotify) {
    // Worked row "arrows stay in the group": Tab moves to Red without checking it. Down three
    // times checks Green, then Blue, then wraps to Red, with one BN_CLICKED each, leaving {0, 1,
    // 0, 0}. "shift-tab wraps to the last" goes back from Fast to Apply, since the last static is
    // no tab stop.
    const std::vector<NavCase> cases = {
        {"tab to the next tab stop", {"Tab"}, kRed, {}, {0, 0, 0, 0}},
        {"shift-tab wraps to the last", {"S-Tab"}, kApply, {}, {0, 0, 0, 0}},
        {"every radio button is a tab stop", {"Tab", "Tab", "Tab"}, kBlue, {}, {0, 0, 0, 0}},
        {"tab leaves disabled controls out", {"disable 102", "Tab"}, kGreen, {}, {0, 0, 0, 0}},
        {"down checks the next auto radio", {"Tab", "Down"}, kGreen, {{kGreen, BN_CLICKED}}, {0, 0, 1, 0}},
        {"up wraps inside the group", {"Tab", "Up"}, kBlue, {{kBlue, BN_CLICKED}}, {0, 0, 0, 1}},
        {"arrows stay in the group", {"Tab", "Down", "Down", "Down"}, kRed,
         {{kGreen, BN_CLICKED}, {kBlue, BN_CLICKED}, {kRed, BN_CLICKED}}, {0, 1, 0, 0}},
        {"arrows move among push buttons", {"S-Tab", "Down"}, IDOK, {}, {0, 0, 0, 0}},
        {"space clicks a check box", {"Space"}, kFast, {{kFast, BN_CLICKED}}, {1, 0, 0, 0}},
        {"space twice unchecks it", {"Space", "Space"}, kFast, {{kFast, BN_CLICKED}, {kFast, BN_CLICKED}},
         {0, 0, 0, 0}},
        {"enter presses the default button", {"Tab", "Enter"}, kRed, {{IDOK, BN_CLICKED}}, {0, 0, 0, 0}},
        {"enter on a push button presses it", {"S-Tab", "Enter"}, kApply, {{kApply, BN_CLICKED}}, {0, 0, 0, 0}},
        {"escape is cancel", {"Esc"}, kFast, {{IDCANCEL, BN_CLICKED}}, {0, 0, 0, 0}},
        {"alt and a mnemonic clicks a radio", {"A-g"}, kGreen, {{kGreen, BN_CLICKED}}, {0, 0, 1, 0}},
        {"a letter alone is a mnemonic too", {"a"}, kApply, {{kApply, BN_CLICKED}}, {0, 0, 0, 0}},
        {"a label's mnemonic focuses the control after it", {"Tab", "A-s"}, kFast, {}, {0, 0, 0, 0}},
        {"a mouse click focuses and checks", {"click 104"}, kBlue, {{kBlue, BN_CLICKED}}, {0, 0, 0, 1}},
        {"a click on the check box toggles it", {"click 101", "click 101"}, kFast,
         {{kFast, BN_CLICKED}, {kFast, BN_CLICKED}}, {0, 0, 0, 0}},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a clean record and a fresh dialog.
        Log() = DialogLog{};
        HWND d = Modeless();
        for (const std::string& in : c.input) Input(d, in);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
        EXPECT_EQ(Log().commands, c.commands);
        std::vector<UINT> checks;
        for (int id : {kFast, kRed, kGreen, kBlue}) checks.push_back(IsDlgButtonChecked(d, id));
        EXPECT_EQ(checks, c.checks);
        // The window is checked before it is destroyed, since a case could leave it already gone.
        if (IsWindow(d)) DestroyWindow(d);
    }
}

// The push button with the focus wears the default border; the focus on any other control gives it back to
// the dialog's default button.
TEST_F(Dialogs, TheFocusedPushButtonTakesTheDefaultBorder) {
    const struct {
        const char* name;
        std::vector<std::string> input;
        // bordered is the only push button that must carry BS_DEFPUSHBUTTON when the inputs are
        // done.
        int focus, bordered;
    } cases[] = {
        {"at the start the template's default", {}, kFast, IDOK},
        {"tab onto a push button", {"S-Tab"}, kApply, kApply},
        {"arrows carry it among push buttons", {"S-Tab", "Up"}, IDCANCEL, IDCANCEL},
        {"on to the default itself", {"S-Tab", "Up", "Up"}, IDOK, IDOK},
        {"on to a check box gives it back", {"S-Tab", "Tab"}, kFast, IDOK},
        {"on to a radio button gives it back", {"S-Tab", "Up", "S-Tab", "S-Tab"}, kBlue, IDOK},
        {"a click on a push button", {"click 105"}, kApply, kApply},
        {"a mnemonic of a push button", {"A-a"}, kApply, kApply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND d = Modeless();
        for (const std::string& in : c.input) Input(d, in);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
        // The low four bits of a button's style are its type, so only one of the three may be
        // BS_DEFPUSHBUTTON.
        for (int id : {IDOK, IDCANCEL, kApply})
            EXPECT_EQ(GetWindowLong(GetDlgItem(d, id), GWL_STYLE) & 0x0F,
                      LONG(id == c.bordered ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)) << id;
        // Moving the border with the focus does not change which button DM_GETDEFID names.
        EXPECT_EQ(DWORD(SendMessage(d, DM_GETDEFID, 0, 0)) & 0xFFFF, DWORD(IDOK)) << "the default stays OK";
        DestroyWindow(d);
    }
}

void Dialogs::Input(HWND d, const std::string& in) {
    if (in == "Tab") Key(VK_TAB);
    else if (in == "S-Tab") KeyWith(VK_SHIFT, VK_TAB);
    else if (in == "Up") Key(VK_UP);
    else if (in == "Down") Key(VK_DOWN);
    else if (in == "Enter") Key(VK_RETURN);
    else if (in == "Esc") Key(VK_ESCAPE);
    else if (in == "Space") Key(VK_SPACE);
    else if (in.rfind("A-", 0) == 0) KeyWith(VK_MENU, std::toupper(in[2]));
    else if (in.rfind("click ", 0) == 0) {
        // For example, "click 104" clicks the centre of the control with id 104, which is Blue.
        POINT p = CentreOf(GetDlgItem(d, std::stoi(in.substr(6))));
        Click(p.x, p.y);
    } else if (in.rfind("disable ", 0) == 0) {
        // For example, "disable 102" disables Red.
        EnableWindow(GetDlgItem(d, std::stoi(in.substr(8))), FALSE);
    } else {
        // Any other entry is a single letter pressed with no modifier, as in "a".
        Key(std::toupper(in[0]));
    }
    // Each step is pumped before the next, so the focus and the checks have settled between steps.
    DialogPump(d);
}

// A control that takes text as an edit does: it asks for characters and arrows and has a selection.
TEST_F(Dialogs, AControlThatTakesTextGetsItsKeysAndIsSelectedOnEntry) {
    // Only the middle item, 200, takes text. It lies between a check box and a push button whose
    // mnemonic is 'a'.
    const DialogItemTemplate items[] = {
        {"BUTTON", "&Fast", kFast, BS_AUTOCHECKBOX, 4, 4, 50, 12},
        {"Test", "", 200, WS_TABSTOP | WS_BORDER, 4, 20, 80, 12},
        {"BUTTON", "&Apply", kApply, BS_PUSHBUTTON, 100, 20, 40, 14},
    };
    const DialogTemplate t = {WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 150, 40, "Text", nullptr, 0, items, 3};
    ASSERT_TRUE(RegisterDialogResource("TEXT", &t));
    // This handler answers WM_GETDLGCODE on the recorded windows, so control 200 asks for
    // characters and arrows and says it has a selection.
    Rec().on[WM_GETDLGCODE] = [](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    };
    HWND d = CreateDialog(HINSTANCE(uint16_t(1)), "TEXT", owner, TestDialogProc);
    HWND text = GetDlgItem(d, 200);
    DialogPump(d);
    Rec().seen.clear();
    Key(VK_TAB);
    DialogPump(d);
    EXPECT_EQ(GetFocus(), text);
    auto selections = Rec().Of(EM_SETSEL);
    ASSERT_EQ(selections.size(), 1u) << "Tab into it selects all of its text";
    EXPECT_EQ(selections[0].window, text);
    // A selection from 0 to 0xFFFF covers all of the text.
    EXPECT_EQ(DWORD(selections[0].lParam), MAKELONG(0, 0xFFFF));
    Key('A');
    Key(VK_DOWN);
    DialogPump(d);
    auto chars = Rec().Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    // Without Shift, the key 'A' types 'a'. The control wants characters, so the letter is not
    // taken as Apply's mnemonic.
    EXPECT_EQ(chars[0].wParam, WPARAM('a')) << "a letter is typed, not taken as a mnemonic";
    EXPECT_TRUE(Log().commands.empty());
    EXPECT_EQ(GetFocus(), text) << "the arrows are its own";
    KeyWith(VK_MENU, 'A');
    DialogPump(d);
    EXPECT_EQ(Log().commands, (std::vector<Command>{{kApply, BN_CLICKED}})) << "with Alt it is a mnemonic again";
}

TEST_F(Dialogs, TheDefaultButtonMovesWithSetDefId) {
    HWND d = Modeless();
    HWND ok = GetDlgItem(d, IDOK), apply = GetDlgItem(d, kApply);
    // OK, the template's default, reports DLGC_DEFPUSHBUTTON.
    EXPECT_EQ(SendMessage(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    // wParam holds the id of the new default button.
    SendMessage(d, DM_SETDEFID, kApply, 0);
    EXPECT_EQ(DWORD(SendMessage(d, DM_GETDEFID, 0, 0)) & 0xFFFF, DWORD(kApply));
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, LONG(BS_PUSHBUTTON)) << "the old default loses its border";
    EXPECT_EQ(GetWindowLong(apply, GWL_STYLE) & 0x0F, LONG(BS_DEFPUSHBUTTON));
    Key(VK_RETURN);
    DialogPump(d);
    EXPECT_EQ(Log().commands, (std::vector<Command>{{kApply, BN_CLICKED}}));
    // A disabled default button is not pressed.
    Log().commands.clear();
    EnableWindow(apply, FALSE);
    Key(VK_RETURN);
    DialogPump(d);
    EXPECT_TRUE(Log().commands.empty());
}

TEST_F(Dialogs, ButtonMessagesReportAndChangeTheState) {
    HWND d = Modeless();
    HWND fast = GetDlgItem(d, kFast), ok = GetDlgItem(d, IDOK);
    CheckDlgButton(d, kFast, 1);
    EXPECT_EQ(SendMessage(fast, BM_GETCHECK, 0, 0), 1);
    // Bits 0x0003 hold the check, 0x0004 the pressed look and 0x0008 the focus. The mask 0x000B
    // keeps check and focus, so 0x0009 means checked and focused.
    EXPECT_EQ(SendMessage(fast, BM_GETSTATE, 0, 0) & 0x000B, 0x0009) << "checked and focused";
    // BM_SETSTATE with TRUE sets the pressed bit, 0x0004.
    SendMessage(fast, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessage(fast, BM_GETSTATE, 0, 0) & 0x0004, 0x0004);
    EXPECT_EQ(SendMessage(ok, BM_GETCHECK, 0, 0), 0) << "push buttons carry no check";
    SendMessage(ok, BM_SETCHECK, 1, 0);
    EXPECT_EQ(SendMessage(ok, BM_GETCHECK, 0, 0), 0);
    // Green is checked, and every other button from Red to Blue is cleared.
    CheckRadioButton(d, kRed, kBlue, kGreen);
    EXPECT_EQ(IsDlgButtonChecked(d, kGreen), 1u);
    EXPECT_EQ(IsDlgButtonChecked(d, kRed) + IsDlgButtonChecked(d, kBlue), 0u);
    // Pressing with the mouse and leaving the button before the release is no click.
    POINT p = CentreOf(ok);
    PlatformMouseMoveEvent(p.x, p.y);
    PlatformMouseButtonEvent(0, true, p.x, p.y);
    // The pointer moves 300 pixels right, well off the button, before the release.
    PlatformMouseMoveEvent(p.x + 300, p.y);
    PlatformMouseButtonEvent(0, false, p.x + 300, p.y);
    DialogPump(d);
    EXPECT_TRUE(Log().commands.empty());
}

TEST_F(Dialogs, TheCloseCommandIsCancel) {
    HWND d = Modeless();
    SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0);
    DialogPump(d);
    // The close command arrives as IDCANCEL with code 0 and no sending control.
    EXPECT_EQ(Log().commands, (std::vector<Command>{{IDCANCEL, 0}}));
}

TEST_F(Dialogs, DialogItemNumbersAsTheSystemReadsThem) {
    struct IntCase {
        const char* text;
        bool isSigned;
        BOOL translated;
        int value;
    };
    // Rules shown by the table: empty text and trailing letters fail. A leading space is skipped.
    // A minus sign is only read when signed. Signed values must fit 16 bits, so 32768 fails signed
    // but passes unsigned. 70000 fails both ways.
    const IntCase cases[] = {
        {"", true, FALSE, 0},      {"", false, FALSE, 0},     {"12", true, TRUE, 12},    {"12", false, TRUE, 12},
        {"-3", true, TRUE, -3},    {"-3", false, FALSE, 0},   {"70000", true, FALSE, 0}, {"70000", false, FALSE, 0},
        {" 5", true, TRUE, 5},     {" 5", false, TRUE, 5},    {"32768", true, FALSE, 0}, {"32768", false, TRUE, 32768},
        {"-32768", true, TRUE, -32768}, {"4x", true, FALSE, 0},
    };
    HWND d = Modeless();
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" " + (c.isSigned ? "signed" : "unsigned"));
        SetDlgItemText(d, kNumber, c.text);
        // 2 is neither TRUE nor FALSE, so a call that never writes the flag fails the check below.
        BOOL translated = 2;
        UINT v = GetDlgItemInt(d, kNumber, &translated, c.isSigned);
        EXPECT_EQ(translated, c.translated);
        // Signed results are read through int16_t, so that -32768 and -3 compare as negative
        // numbers.
        EXPECT_EQ(c.isSigned ? int(int16_t(v)) : int(v), c.value);
    }
    // UINT(-3) written as signed appears as "-3", while 65535 written as unsigned keeps all five
    // digits.
    SetDlgItemInt(d, kNumber, UINT(-3), TRUE);
    char text[16] = {};
    GetDlgItemText(d, kNumber, text, sizeof text);
    EXPECT_STREQ(text, "-3");
    SetDlgItemInt(d, kNumber, 65535, FALSE);
    GetDlgItemText(d, kNumber, text, sizeof text);
    EXPECT_STREQ(text, "65535");
}

TEST_F(Dialogs, AModalDialogRunsItsOwnLoopWithTheOwnerDisabled) {
    bool ownerEnabled = true, shown = false;
    int focusId = 0, idles = 0;
    Log().modal = true;
    // The modal loop calls this when it runs out of messages. The first call records the state
    // while the dialog runs. It then queues Space (checks Fast), Tab (moves to Red), Down (checks
    // Green) and Enter (presses the default, OK).
    PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
        if (++idles == 1) {
            HWND d = GetActiveWindow();
            ownerEnabled = IsWindowEnabled(owner);
            shown = IsWindowVisible(d);
            focusId = GetDlgCtrlID(GetFocus());
            Key(VK_SPACE);
            Key(VK_TAB);
            Key(VK_DOWN);
            Key(VK_RETURN);
        } else {
            // Escape sends IDCANCEL, so a dialog still open after the Enter would end here with a
            // result other than IDOK.
            Key(VK_ESCAPE);  // a dialog that did not end on Enter ends here
        }
        return idles < 10;
    });
    int result = DialogBoxParam(HINSTANCE(uint16_t(1)), "OPTIONS", owner, TestDialogProc, 7);
    // The procedure passes the command id to EndDialog, so the Enter on OK gives IDOK.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Log().initParam, 7);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(shown);
    EXPECT_EQ(focusId, kFast);
    EXPECT_EQ(Log().commands,
              (std::vector<Command>{{kFast, BN_CLICKED}, {kGreen, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // Nothing follows the owner among the windows once the dialog has been destroyed.
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), HWND()) << "the dialog is gone";
}

// The dialog ends during WM_INITDIALOG with result 9, before any message loop starts.
BOOL EndAtOnce(HWND h, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(h, 9);
    return FALSE;
}

// Only the Apply command is handled; every other message falls to the default.
BOOL AsksFirst(HWND h, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || wParam != kApply) return FALSE;
    // The answerer ends the dialog while the box asks, two loops deep.
    PlatformSetMessageBoxAnswerer([h](const MessageBoxRecord&) {
        EndDialog(h, 5);
        return IDOK;
    });
    // EndDialog runs inside the message box's own loop. The dialog's loop sees the ending only
    // after MessageBox returns and this procedure answers TRUE.
    MessageBox(h, "Apply now?", "Options", MB_OK);
    return TRUE;
}

TEST_F(Dialogs, EndDialogFromANestedLoopEndsTheDialogAfterIt) {
    int presses = 0;
    PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
        // Each idle presses Alt+A, Apply's mnemonic, which makes AsksFirst open its message box.
        KeyWith(VK_MENU, 'A');
        return ++presses <= 3;
    });
    EXPECT_EQ(DialogBox(HINSTANCE(uint16_t(1)), "OPTIONS", owner, AsksFirst), 5);
    // The first Apply already ended the dialog, so the later idle presses never opened another
    // box.
    EXPECT_EQ(PlatformMessageBoxLog().size(), 1u) << "the dialog ended without a second press";
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialogs, EndDialogDuringInitReturnsWithoutALoop) {
    EXPECT_EQ(DialogBox(HINSTANCE(uint16_t(1)), "OPTIONS", owner, EndAtOnce), 9);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // A template name that cannot be found makes DialogBox return -1.
    EXPECT_EQ(DialogBox(HINSTANCE(uint16_t(1)), "NO SUCH DIALOG", owner, EndAtOnce), -1);
}

TEST_F(Dialogs, AQuitEndsTheDialogWithNoChoiceAndStaysForTheProgram) {
    PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
        // A quit posted while the dialog runs ends it with result 0.
        PostQuitMessage(4);
        return true;
    });
    EXPECT_EQ(DialogBox(HINSTANCE(uint16_t(1)), "OPTIONS", owner, TestDialogProc), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG m{};
    // The WM_QUIT is still queued, with its exit code 4, for the program's own loop to find.
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, WPARAM(4));
}

}  // namespace
