// The EDIT control: keys, clicks and messages to text, selection and notifications.
#include <set>

#include "controls_fixture.h"

namespace usertest {
namespace {

class Edit : public ControlTest {
protected:
    // Creates an edit control at (10,10), 20 pixels high, focuses it and pumps so the focus
    // messages are delivered. Only then is the record cleared, so a test's Notifications hold only
    // what its own input caused. The default "hello world" has 11 characters, so End puts the
    // caret at 11.
    HWND Field(DWORD style = ES_AUTOHSCROLL, int width = 200, const char* text = "hello world") {
        HWND e = Control("edit", style, 10, 10, width, 20, 7, text);
        SetFocus(e);
        Pump();
        Rec().seen.clear();
        return e;
    }
    // EM_GETSEL packs the start in the low word and the end in the high word. With no selection
    // both equal the caret.
    static std::pair<int, int> Sel(HWND e) {
        DWORD s = DWORD(SendMessage(e, EM_GETSEL, 0, 0));
        return {LOWORD(s), HIWORD(s)};
    }
};

// Each case types into a fresh "hello world" field. Trace of the last case: Shift+Right selects
// "h" and Shift+Del cuts it, leaving "ello world". End puts the caret at 10, and Shift+Left
// selects "d" at 9..10. Shift+Ins replaces it with "h", giving "ello worlh" with the caret at 10.
TEST_F(Edit, KeysEditTextAndSelection) {
    struct Case {
        const char* keys;
        const char* text;
        int selStart, selEnd;
    } cases[] = {
        {"{End}{S-Left}{S-Left}{S-Left}X", "hello woX", 9, 9},
        {"{Home}{Right}{Right}{Back}", "hllo world", 1, 1},
        {"{Home}{Del}", "ello world", 0, 0},
        {"{End}{Del}", "hello world", 11, 11},
        {"{Home}{Back}", "hello world", 0, 0},
        {"{Home}{S-End}{Del}", "", 0, 0},
        {"{End}{S-Home}ab", "ab", 2, 2},
        {"{Home}{S-Right}{S-Right}", "hello world", 0, 2},
        {"{Home}{S-Right}{S-Right}{Left}", "hello world", 0, 0},
        {"{Home}{S-Right}{S-Right}{Right}", "hello world", 2, 2},
        {"{End}{S-Left}{S-Left}{Back}", "hello wor", 9, 9},
        // The clipboard: Ctrl+C / Ctrl+Ins copy, Ctrl+X / Shift+Del cut, Ctrl+V / Shift+Ins paste.
        {"{Home}{S-Right}{S-Right}{C-C}{End}{C-V}", "hello worldhe", 13, 13},
        {"{Home}{S-Right}{S-Right}{C-Ins}{End}{S-Ins}", "hello worldhe", 13, 13},
        {"{Home}{S-Right}{S-Right}{C-X}{End}{C-V}", "llo worldhe", 11, 11},
        {"{Home}{S-Right}{S-Del}{End}{S-Left}{S-Ins}", "ello worlh", 10, 10},
    };
    // A new field per case, destroyed after it, so no case starts from another's text. The
    // clipboard carries over, which is why each paste case copies or cuts first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HWND e = Field();
        Type(c.keys);
        EXPECT_EQ(Text(e), c.text);
        // The reported length must follow the edits too, e.g. 13 after "he" is pasted at the end.
        EXPECT_EQ(GetWindowTextLength(e), int(std::string(c.text).size()));
        EXPECT_EQ(Sel(e), std::make_pair(c.selStart, c.selEnd));
        DestroyWindow(e);
    }
}

// Without ES_AUTOHSCROLL, "abcdefgh" in a 40-pixel field keeps "abcd" and refuses the rest with a
// beep. The same width with ES_AUTOHSCROLL takes all eight.
TEST_F(Edit, CaseStylesAndWidthLimitTypedText) {
    struct Case {
        DWORD style;
        int width;
        const char* typed;
        const char* text;
        bool beeped;
    } cases[] = {
        {ES_AUTOHSCROLL | ES_UPPERCASE, 200, "abC1", "ABC1", false},
        {ES_AUTOHSCROLL | ES_LOWERCASE, 200, "AbC1", "abc1", false},
        // Without ES_AUTOHSCROLL the text must fit the field: 40 pixels hold four characters of the fixed font.
        {ES_LEFT, 40, "abcdefgh", "abcd", true},
        {ES_AUTOHSCROLL, 40, "abcdefgh", "abcdefgh", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared per case, so the beep check sees only this case's typing.
        PlatformHeadlessHost().ClearBeeps();
        HWND e = Field(c.style, c.width, "");
        // The fixed font sets the character width that the 40-pixel cases rely on.
        SendMessage(e, WM_SETFONT, GetStockObject(SYSTEM_FIXED_FONT).value, FALSE);
        Type(c.typed);
        EXPECT_EQ(Text(e), c.text);
        EXPECT_EQ(!PlatformHeadlessHost().Beeps().empty(), c.beeped);
        DestroyWindow(e);
    }
}

TEST_F(Edit, LimitTextBeepsAndReportsMaxText) {
    HWND e = Field(ES_AUTOHSCROLL, 200, "");
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    Type("abcdefg");
    EXPECT_EQ(Text(e), "abcde");
    EXPECT_FALSE(PlatformHeadlessHost().Beeps().empty());
    std::vector<UINT> codes = Notifications(e);
    // Limit 5 and seven keys: the two refused characters each send EN_MAXTEXT, and the five
    // accepted ones each send EN_CHANGE.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5);
    // A replacement keeps to the limit too, cutting what does not fit.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(1, 2));
    // With "b" selected, four characters stay, so only one more fits: "X" goes in and the caret
    // follows it at 2.
    SendMessage(e, EM_REPLACESEL, 0, PtrToLParam("XYZ"));
    EXPECT_EQ(Text(e), "aXcde");
    EXPECT_EQ(Sel(e), std::make_pair(2, 2));
}

TEST_F(Edit, MessagesSetTextSelectionAndModify) {
    HWND e = Field();
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    // EM_SETSEL takes either order; -1 as an end means the end of the text.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(7, 3));
    EXPECT_EQ(Sel(e), std::make_pair(3, 7));
    // 0xFFFF in the high word is -1 as an end, so the end becomes the length 11.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(2, 0xFFFF));
    EXPECT_EQ(Sel(e), std::make_pair(2, 11));
    SendMessage(e, EM_SETSEL, 0, MAKELONG(40, 50));
    EXPECT_EQ(Sel(e), std::make_pair(11, 11));
    Type("!");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Notifications(e), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    // Setting the text from outside clears the modified flag and moves the caret to the start.
    SetWindowText(e, "new");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
    // A font given by the dialog manager is the one the control answers with.
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    EXPECT_EQ(SendMessage(e, WM_GETFONT, 0, 0), 0);
    SendMessage(e, WM_SETFONT, font.value, TRUE);
    EXPECT_EQ(SendMessage(e, WM_GETFONT, 0, 0), LRESULT(font.value));
    // Three bytes hold two characters and the terminator, so "new" comes back as "ne" and the call
    // returns 2.
    char small[3];
    EXPECT_EQ(GetWindowText(e, small, sizeof small), 2);
    EXPECT_STREQ(small, "ne");
}

TEST_F(Edit, FocusNotifications) {
    HWND e = Field();
    HWND other = Control("edit", ES_AUTOHSCROLL, 10, 40, 100, 20, 8);
    // Creating the second field may have recorded messages; only the two focus moves should count.
    Rec().seen.clear();
    SetFocus(other);
    SetFocus(e);
    Pump();
    EXPECT_EQ(Notifications(e), (std::vector<UINT>{EN_KILLFOCUS, EN_SETFOCUS}));
    EXPECT_EQ(Notifications(other), (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(Edit, MouseDragAndShiftClickSelect) {
    HWND e = Field(ES_AUTOHSCROLL, 200, "abcdefghij");
    SendMessage(e, WM_SETFONT, GetStockObject(SYSTEM_FIXED_FONT).value, FALSE);
    // With no focus, the drag below must itself give the field the focus.
    SetFocus(HWND());
    Pump();
    // In the fixed-pitch font characters are 8 pixels wide after a 1-pixel margin: character i starts at
    // x = 1 + 8 i.
    auto at = [&](int ch) { return ClientToScreenPoint(e, 1 + 8 * ch + 1, 10); };
    POINT a = at(2), b = at(6), c = at(4);
    PlatformMouseMoveEvent(a.x, a.y);
    PlatformMouseButtonEvent(0, true, a.x, a.y);
    PlatformMouseMoveEvent(b.x, b.y);
    PlatformMouseButtonEvent(0, false, b.x, b.y);
    Pump();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(Sel(e), std::make_pair(2, 6));
    // Shift+click moves only the end; the anchor stays at 2.
    PlatformKeyEvent(VK_SHIFT, true);
    Click(c.x, c.y);
    PlatformKeyEvent(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Sel(e), std::make_pair(2, 4));
    // The clock moves on, so the next click at the same point is not paired with the last one as a
    // double click.
    PlatformHeadlessHost().SetTime(5000);
    Click(c.x, c.y);
    Pump();
    EXPECT_EQ(Sel(e), std::make_pair(4, 4));
}

TEST_F(Edit, DoubleClickSelectsAWord) {
    HWND e = Field(ES_AUTOHSCROLL, 200, "abc defg hi");
    POINT p = ClientToScreenPoint(e, 1 + 8 * 5 + 1, 10);
    Click(p.x, p.y);
    Click(p.x, p.y);
    Pump();
    // Character 5 is the "e" of "defg", so the word spans 4..8, without the space after it.
    EXPECT_EQ(Sel(e), std::make_pair(4, 8));
}

TEST_F(Edit, SelectionIsDrawnHighlightedOnlyWithTheFocus) {
    HWND e = Field(ES_AUTOHSCROLL, 200, "MMMM");
    SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 2));
    UpdateWindow(e);
    // inside lies in the selected first cell; outside lies in unselected cell 3 near the bottom
    // and gives the background colour.
    POINT inside = ClientToScreenPoint(e, 1 + 8 * 0 + 4, 10), outside = ClientToScreenPoint(e, 1 + 8 * 3 + 4, 19);
    uint32_t background = Pixel(outside.x, outside.y);
    int highlighted = 0;
    for (int y = 0; y < 20; ++y)
        if (Pixel(inside.x, ClientToScreenPoint(e, 0, y).y) != background) ++highlighted;
    EXPECT_GT(highlighted, 12);  // the selection's background fills the row, not just the glyph
    SetFocus(HWND());
    UpdateWindow(e);
    int after = 0;
    for (int y = 0; y < 20; ++y)
        if (Pixel(inside.x, ClientToScreenPoint(e, 0, y).y) != background) ++after;
    EXPECT_LT(after, highlighted);
}

// Sampling the first character cell gives exactly two colours, background and ink, both enabled
// and disabled. The sets differ, so disabling changed the colours.
TEST_F(Edit, DisabledTextIsGray) {
    HWND e = Field(ES_AUTOHSCROLL, 200, "MMMM");
    SetFocus(HWND());
    UpdateWindow(e);
    // The colours of one character cell: background and ink.
    auto inks = [&] {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        PlatformComposeFrame(px, w, h, false);
        std::set<uint32_t> colours;
        for (int y = 0; y < 20; ++y)
            for (int x = 1; x < 9; ++x) {
                POINT p = ClientToScreenPoint(e, x, y);
                colours.insert(px[size_t(p.y) * size_t(w) + size_t(p.x)]);
            }
        return colours;
    };
    std::set<uint32_t> enabled = inks();
    EnableWindow(e, FALSE);
    UpdateWindow(e);
    std::set<uint32_t> disabled = inks();
    EXPECT_EQ(enabled.size(), 2u);
    EXPECT_EQ(disabled.size(), 2u);
    EXPECT_NE(enabled, disabled);
}

}  // namespace
}  // namespace usertest
