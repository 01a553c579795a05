// The LISTBOX control: strings, sorting, selection by keys and clicks, notifications, and directory listings.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "controls_fixture.h"

namespace usertest {
namespace {

// Four rows of 16 pixels, without a border, so that rows sit at y = 16 i in the client area.
constexpr int kRows = 4;

// Adds helpers that make a box, read back its strings and its selection, and click its rows.
class ListBox : public ControlTest {
protected:
    HWND Box(DWORD style, std::vector<std::string> items = {}, int x = 10) {
        HWND b = Control("ListBox", style, x, 10, 120, 16 * kRows);
        for (const std::string& s : items) SendMessage(b, LB_ADDSTRING, 0, PtrToLParam(s.c_str()));
        Pump();
        // Pumping and then clearing the record means only notifications caused by the test itself
        // are seen.
        Rec().seen.clear();
        return b;
    }
    // Sizes each buffer from LB_GETTEXTLEN and expects LB_GETTEXT to report that same length.
    static std::vector<std::string> Items(HWND b) {
        std::vector<std::string> out;
        int n = int(SendMessage(b, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            std::string s(size_t(SendMessage(b, LB_GETTEXTLEN, WPARAM(i), 0)), '\0');
            EXPECT_EQ(SendMessage(b, LB_GETTEXT, WPARAM(i), PtrToLParam(s.data())), LRESULT(s.size()));
            // Copying through c_str() keeps only the text up to the first NUL.
            out.push_back(s.c_str());
        }
        return out;
    }
    static std::set<int> Selected(HWND b) {
        int n = int(SendMessage(b, LB_GETSELCOUNT, 0, 0));
        // The -1 fill and one spare slot mean any index that LB_GETSELITEMS does not write shows
        // up as -1 in the set.
        std::vector<int> items(size_t(n) + 1, -1);
        EXPECT_EQ(SendMessage(b, LB_GETSELITEMS, WPARAM(n), PtrToLParam(items.data())), n);
        std::set<int> out(items.begin(), items.begin() + n);
        for (int i = 0; i < int(SendMessage(b, LB_GETCOUNT, 0, 0)); ++i)
            EXPECT_EQ(SendMessage(b, LB_GETSEL, WPARAM(i), 0) > 0, out.count(i) == 1) << i;
        return out;
    }
    // Clicks row `row` of the box, with Shift and/or Ctrl held.
    static void ClickRow(HWND b, int row, int modifier = 0) {
        // Row centre: x = 20 and y = 16 * row + 8. For example, row 2 gives y = 40, inside the
        // 32..47 band of that row.
        POINT p = ClientToScreenPoint(b, 20, 16 * row + 8);
        if (modifier) PlatformKeyEvent(modifier, true);
        Click(p.x, p.y);
        if (modifier) PlatformKeyEvent(modifier, false);
        // Moving the clock 2000 ms ahead keeps the next click from pairing with this one as a
        // double click.
        PlatformHeadlessHost().SetTime(PlatformHeadlessHost().Now() + 2000);  // no double clicks
        Pump();
    }
};

// Sorting ignores case, and a string equal to an existing one goes after it: "Apple" was added
// before "apple", so it stays first.
TEST_F(ListBox, SortedAndUnsortedInsertion) {
    HWND sorted = Box(LBS_SORT, {"pear", "Apple", "banana", "apple2", "Cherry", "apple"});
    EXPECT_EQ(Items(sorted), (std::vector<std::string>{"Apple", "apple", "apple2", "banana", "Cherry", "pear"}));
    // LB_ADDSTRING returns the index it chose: "BANANA2" falls after "banana" (3) and before
    // "Cherry", so it lands at 4.
    EXPECT_EQ(SendMessage(sorted, LB_ADDSTRING, 0, PtrToLParam("BANANA2")), 4);
    // LB_INSERTSTRING places the string where it is told, even in a sorted box; -1 is the end.
    EXPECT_EQ(SendMessage(sorted, LB_INSERTSTRING, 0, PtrToLParam("zz")), 0);
    // There are 8 strings after "zz", so -1 appends "aa" at index 8.
    EXPECT_EQ(SendMessage(sorted, LB_INSERTSTRING, WPARAM(-1), PtrToLParam("aa")), 8);

    HWND plain = Box(0, {"b", "a", "c"});
    SendMessage(plain, LB_SETCURSEL, 1, 0);
    SendMessage(plain, LB_INSERTSTRING, 0, PtrToLParam("x"));
    EXPECT_EQ(Items(plain), (std::vector<std::string>{"x", "b", "a", "c"}));
    // The selection follows its string: the insert at 0 moves "a" from 1 to 2.
    EXPECT_EQ(SendMessage(plain, LB_GETCURSEL, 0, 0), 2);  // the selection stays on "a"
    // LB_DELETESTRING returns the count left (4 to 3), and the selection shifts down with "a" to
    // 1.
    EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(plain, LB_GETCURSEL, 0, 0), 1);
    // Deleting the selected string itself leaves no selection.
    EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(SendMessage(plain, LB_GETCURSEL, 0, 0), LB_ERR);
    // Out-of-range indexes give LB_ERR rather than touching anything.
    EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(plain, LB_GETTEXTLEN, 5, 0), LB_ERR);
    SendMessage(plain, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(plain, LB_GETCOUNT, 0, 0), 0);
}

// Prefix search ignores case, begins after `start` and wraps past the end; -1 searches from the
// top. For example, {2, "B"} skips "charlie" and "alpha" and finds "Beta" at 1, and {3, "al"}
// wraps round to 0. An empty prefix matches the first string, and a prefix longer than every
// string matches none.
TEST_F(ListBox, FindAndSelectStringByPrefix) {
    HWND b = Box(0, {"alpha", "Beta", "bravo", "charlie"});
    struct Case {
        int start;
        const char* prefix;
        int found;
    } cases[] = {
        {-1, "b", 1}, {1, "b", 2}, {2, "B", 1}, {-1, "CHAR", 3}, {-1, "charlies", LB_ERR}, {-1, "", 0}, {3, "al", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + c.prefix);
        EXPECT_EQ(SendMessage(b, LB_FINDSTRING, WPARAM(c.start), PtrToLParam(c.prefix)), c.found);
        // Resetting the selection to 3 first shows that a failed LB_SELECTSTRING leaves the
        // selection where it was.
        SendMessage(b, LB_SETCURSEL, 3, 0);
        EXPECT_EQ(SendMessage(b, LB_SELECTSTRING, WPARAM(c.start), PtrToLParam(c.prefix)), c.found);
        EXPECT_EQ(SendMessage(b, LB_GETCURSEL, 0, 0), c.found == LB_ERR ? 3 : c.found);
    }
}

// Four rows are visible, so a page step is kRows - 1 = 3. For example, PgDn from no selection
// lands on 3, and a second PgDn lands on 6 with top 6 - 4 + 1 = 3. With nothing selected, the
// first Down picks 0. Repeating a letter cycles through the strings that start with it ("bbb"
// wraps back to 1), and letters ignore case ("G").
TEST_F(ListBox, SingleSelectionKeysAndTypeAhead) {
    std::vector<std::string> items = {"alpha", "beta", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    struct Case {
        const char* keys;
        int selected;
        int top;
    } cases[] = {
        {"{Down}", 0, 0},          {"{Down}{Down}{Down}", 2, 0},   {"{End}", 7, 4},
        {"{End}{Up}", 6, 4},       {"{End}{Home}", 0, 0},          {"{PgDn}", 3, 0},
        {"{PgDn}{PgDn}", 6, 3},    {"{End}{PgUp}", 4, 4},          {"b", 1, 0},
        {"bb", 2, 0},              {"bbb", 1, 0},                  {"g", 7, 4},
        {"{Down}{Up}{Up}", 0, 0},  {"G", 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case gets a fresh box so that earlier keys leave no selection behind.
        HWND b = Box(LBS_NOTIFY, items);
        SetFocus(b);
        Type(c.keys);
        EXPECT_EQ(SendMessage(b, LB_GETCURSEL, 0, 0), c.selected);
        EXPECT_EQ(SendMessage(b, LB_GETTOPINDEX, 0, 0), c.top);
        std::vector<UINT> codes = Notifications(b);
        // Every case changes the selection from the keyboard, so at least one LBN_SELCHANGE must
        // reach the parent.
        EXPECT_GT(std::count(codes.begin(), codes.end(), LBN_SELCHANGE), 0);
        DestroyWindow(b);
    }
}

// Shift extends from an anchor, which the last plain or Ctrl click sets. Ctrl toggles one row, and
// Ctrl with an arrow moves only the caret. For example, in "shift range from the ctrl anchor" the
// Ctrl click moves the anchor to 2, so Shift on 3 selects {2, 3} and drops 0.
TEST_F(ListBox, ExtendedSelectionWithShiftAndCtrl) {
    std::vector<std::string> items = {"a", "b", "c", "d"};
    struct Click {
        int row;
        int modifier;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        const char* keys;
        std::set<int> selected;
        int caret;
    } cases[] = {
        {"click", {{2, 0}}, "", {2}, 2},
        {"click again elsewhere", {{2, 0}, {0, 0}}, "", {0}, 0},
        {"shift click range", {{1, 0}, {3, VK_SHIFT}}, "", {1, 2, 3}, 3},
        {"shift click upwards", {{3, 0}, {1, VK_SHIFT}}, "", {1, 2, 3}, 1},
        {"ctrl click adds", {{0, 0}, {2, VK_CONTROL}}, "", {0, 2}, 2},
        {"ctrl click removes", {{0, 0}, {2, VK_CONTROL}, {0, VK_CONTROL}}, "", {2}, 0},
        {"shift range from the ctrl anchor", {{0, 0}, {2, VK_CONTROL}, {3, VK_SHIFT}}, "", {2, 3}, 3},
        {"shift arrows", {{1, 0}}, "{S-Down}{S-Down}", {1, 2, 3}, 3},
        {"shift arrows back over the anchor", {{2, 0}}, "{S-Down}{S-Up}{S-Up}", {1, 2}, 1},
        {"plain arrow collapses", {{0, 0}}, "{S-Down}{S-Down}{Down}", {3}, 3},
        {"ctrl arrow moves the caret alone", {{0, 0}}, "{C-Down}{C-Down}", {0}, 2},
        {"ctrl space toggles at the caret", {{0, 0}}, "{C-Down}{C-Down}{C-Space}", {0, 2}, 2},
        {"shift end", {{1, 0}}, "{S-End}", {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND b = Box(LBS_EXTENDEDSEL | LBS_NOTIFY, items);
        for (const Click& k : c.clicks) ClickRow(b, k.row, k.modifier);
        Type(c.keys);
        EXPECT_EQ(Selected(b), c.selected);
        // In an extended-selection box, LB_GETCURSEL is expected to report the caret row, not a
        // selected one.
        EXPECT_EQ(SendMessage(b, LB_GETCURSEL, 0, 0), c.caret);
        std::vector<UINT> codes = Notifications(b);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), LBN_SELCHANGE) > 0, true);
        DestroyWindow(b);
    }
}

// Each click toggles its row. Afterwards the caret is on 1, so Up, Up stops at 0, Down returns to
// 1, and Space turns 1 back on.
TEST_F(ListBox, MultipleSelectionTogglesWithClicksAndSpace) {
    HWND b = Box(LBS_MULTIPLESEL, {"a", "b", "c", "d"});
    ClickRow(b, 1);
    ClickRow(b, 3);
    EXPECT_EQ(Selected(b), (std::set<int>{1, 3}));
    ClickRow(b, 1);
    EXPECT_EQ(Selected(b), (std::set<int>{3}));
    Type("{Up}{Up}{Down}{Space}");  // arrows move the caret without selecting
    EXPECT_EQ(Selected(b), (std::set<int>{1, 3}));
    // An lParam of -1 applies LB_SETSEL to every row.
    SendMessage(b, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(Selected(b), (std::set<int>{0, 1, 2, 3}));
    SendMessage(b, LB_SETSEL, FALSE, 2);
    EXPECT_EQ(Selected(b), (std::set<int>{0, 1, 3}));
    EXPECT_EQ(SendMessage(b, LB_SETCURSEL, 0, 0), LB_ERR);
    HWND single = Box(0, {"a"});
    EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(single, LB_SETSEL, TRUE, 0), LB_ERR);
}

// A selection set by the program sends nothing even with LBS_NOTIFY. A box without the style stays
// silent on clicks but still changes its selection.
TEST_F(ListBox, NotificationsComeFromTheUserAndNeedLbsNotify) {
    HWND quiet = Box(0, {"a", "b", "c"});
    // Placed at x = 200 so it does not overlap the first box, which spans x = 10..130.
    HWND notify = Box(LBS_NOTIFY, {"a", "b", "c"}, 200);
    SendMessage(notify, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(Notifications(notify).empty());
    ClickRow(quiet, 2);
    EXPECT_TRUE(Notifications(quiet).empty());
    EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 2);
    POINT p = ClientToScreenPoint(notify, 20, 16 * 2 + 8);
    Click(p.x, p.y);
    // The clock is not advanced between the two clicks, so they form a double click. The second
    // click adds LBN_DBLCLK but no second LBN_SELCHANGE.
    Click(p.x, p.y);
    Pump();
    // Advancing the clock here keeps the next ClickRow from joining this pair.
    PlatformHeadlessHost().SetTime(PlatformHeadlessHost().Now() + 2000);
    EXPECT_EQ(Notifications(notify), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
    // A click below the last item selects nothing.
    ClickRow(notify, 3);
    EXPECT_EQ(SendMessage(notify, LB_GETCURSEL, 0, 0), 2);
}

// With 20 strings and 4 rows, the top index ranges over 0..16. SB_PAGEDOWN moves it by kRows - 1 =
// 3.
TEST_F(ListBox, ScrollingAndTheScrollBar) {
    HWND b = Box(WS_VSCROLL, {});
    for (int i = 0; i < 20; ++i) SendMessage(b, LB_ADDSTRING, 0, PtrToLParam(std::to_string(100 + i).c_str()));
    int lo = 0, hi = 0;
    GetScrollRange(b, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 20 - kRows);
    SendMessage(b, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(SendMessage(b, LB_GETTOPINDEX, 0, 0), kRows - 1);
    EXPECT_EQ(GetScrollPos(b, SB_VERT), kRows - 1);
    SendMessage(b, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessage(b, LB_GETTOPINDEX, 0, 0), 20 - kRows);
    // LB_SETTOPINDEX returns 0 on success.
    EXPECT_EQ(SendMessage(b, LB_SETTOPINDEX, 2, 0), 0);
    EXPECT_EQ(SendMessage(b, LB_GETTOPINDEX, 0, 0), 2);
    // Row 15 lies outside rows 2..5, so the box scrolls until it is the last visible row: top = 15
    // - 4 + 1 = 12.
    SendMessage(b, LB_SETCURSEL, 15, 0);  // brought into view
    EXPECT_EQ(SendMessage(b, LB_GETTOPINDEX, 0, 0), 15 - kRows + 1);
    // The system font keeps rows of 16 pixels.
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    SendMessage(b, WM_SETFONT, font.value, TRUE);
    EXPECT_EQ(SendMessage(b, WM_GETFONT, 0, 0), LRESULT(font.value));
    GetScrollRange(b, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 20 - kRows);
    // A short list needs no bar.
    HWND few = Box(WS_VSCROLL, {"a", "b"});
    GetScrollRange(few, SB_VERT, &lo, &hi);
    // Equal ends mean there is no scroll range at all.
    EXPECT_EQ(hi, lo);
}

// Without LBS_NOINTEGRALHEIGHT, the client height is cut down to whole 16-pixel rows. For example,
// 74 becomes 64. With WS_BORDER the window is 71, and after the 2 pixels this case allows for the
// border, the remaining 69 still rounds to 64.
TEST_F(ListBox, HeightShrinksToWholeRowsUnlessTold) {
    struct Case {
        DWORD style;
        int height;
        int clientHeight;
    } cases[] = {
        {0, 16 * 4 + 10, 16 * 4},
        {WS_BORDER, 16 * 4 + 2 + 5, 16 * 4},
        {LBS_NOINTEGRALHEIGHT, 16 * 4 + 10, 16 * 4 + 10},
        {0, 10, 10},  // never below one row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        HWND b = Control("LISTBOX", c.style, 10, 10, 100, c.height);
        RECT r;
        GetClientRect(b, &r);
        EXPECT_EQ(r.bottom, c.clientHeight);
        DestroyWindow(b);
    }
}

TEST_F(ListBox, InsertsRedrawOnlyWhatMovesAndSetRedrawDefers) {
    HWND b = Box(0, {"a", "b", "c", "d", "e", "f"});
    // Validating everything first means GetUpdateRect sees only what the next steps invalidate.
    UpdateWindow(b);
    RECT r;
    // Below the visible rows: nothing to draw.
    SendMessage(b, LB_ADDSTRING, 0, PtrToLParam("g"));
    // "g" becomes row 6, but only rows 0..3 are shown.
    EXPECT_FALSE(GetUpdateRect(b, &r, FALSE));
    // Inside them: from the new row down.
    SendMessage(b, LB_INSERTSTRING, 2, PtrToLParam("x"));
    // Inserting at 2 moves rows 2..3, so the dirty area starts at y = 32.
    ASSERT_TRUE(GetUpdateRect(b, &r, FALSE));
    EXPECT_EQ(r.top, 2 * 16);
    UpdateWindow(b);
    // With redraw off, the insert and delete invalidate nothing. Turning redraw back on
    // invalidates the whole client area, 0..64.
    SendMessage(b, WM_SETREDRAW, FALSE, 0);
    SendMessage(b, LB_INSERTSTRING, 0, PtrToLParam("y"));
    SendMessage(b, LB_DELETESTRING, 1, 0);
    EXPECT_FALSE(GetUpdateRect(b, &r, FALSE));
    SendMessage(b, WM_SETREDRAW, TRUE, 0);
    ASSERT_TRUE(GetUpdateRect(b, &r, FALSE));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 16 * kRows);
}

TEST_F(ListBox, SelectedRowsAreDrawnHighlighted) {
    HWND b = Box(0, {"a", "b", "c"});
    SendMessage(b, LB_SETCURSEL, 1, 0);
    UpdateWindow(b);
    // Samples are taken at x = 100, well right of the short strings, so they compare background
    // colours of row 1 (selected) and row 0.
    POINT sel = ClientToScreenPoint(b, 100, 16 + 8), plain = ClientToScreenPoint(b, 100, 8);
    EXPECT_NE(Pixel(sel.x, sel.y), Pixel(plain.x, plain.y));
    // An index of -1 clears the selection, after which both rows must look the same.
    SendMessage(b, LB_SETCURSEL, WPARAM(-1), 0);
    UpdateWindow(b);
    EXPECT_EQ(Pixel(sel.x, sel.y), Pixel(plain.x, plain.y));
}

// A folder mapped as drive Q: with files, a hidden file and a subfolder.
class DirList : public ListBox {
protected:
    void SetUp() override {
        ListBox::SetUp();
        // The process id keeps the folder apart from other runs, and remove_all clears anything a
        // crashed run left behind.
        root = std::filesystem::temp_directory_path() / ("lumora_dirlist_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Pics");
        // The names mix cases, include one with spaces, one starting with a dot, one without an
        // extension and one inside Pics, so each filter rule below has something to include or
        // exclude.
        for (const char* name : {"cat.gif", "Dog.GIF", "readme.txt", "A long name.gif", ".hidden.gif", "noext",
                                 "Pics/inner.gif"})
            std::ofstream(root / name) << "x";
        PlatformSetDrive('Q', root.string());
        ASSERT_TRUE(PlatformSetCurrentDirectory("Q:\\"));
    }
    // The folder is removed before the base teardown runs.
    void TearDown() override {
        std::filesystem::remove_all(root);
        ListBox::TearDown();
    }
    std::filesystem::path root;
};

// The expectations show the listing rules. Names that fit 8.3 come back upper-cased, while
// ".hidden.gif" and "A long name.gif" keep their case. "*.*" also matches a name with no dot.
// DDL_HIDDEN adds ".hidden.gif", folders appear in brackets, and DDL_EXCLUSIVE lists only the
// asked-for kinds. A path in the spec lists that folder together with "[..]".
TEST_F(DirList, EntriesByPatternAndAttributes) {
    struct Case {
        const char* spec;
        UINT attributes;
        std::vector<std::string> entries;
    } cases[] = {
        {"*.gif", DDL_READWRITE, {"A long name.gif", "CAT.GIF", "DOG.GIF"}},
        {"*.*", DDL_READWRITE, {"A long name.gif", "CAT.GIF", "DOG.GIF", "NOEXT", "README.TXT"}},
        {"*.", DDL_READWRITE, {"NOEXT"}},
        {"?o*.*", DDL_READWRITE, {"DOG.GIF", "NOEXT"}},
        {"*.gif", DDL_HIDDEN, {".hidden.gif", "A long name.gif", "CAT.GIF", "DOG.GIF"}},
        {"*.txt", DDL_DIRECTORY, {"README.TXT", "[PICS]"}},
        {"*.*", DDL_DIRECTORY | DDL_EXCLUSIVE, {"[PICS]"}},
        {"Q:\\PICS\\*.GIF", DDL_DIRECTORY, {"INNER.GIF", "[..]"}},
        {"pics\\*.*", DDL_DIRECTORY | DDL_EXCLUSIVE, {"[..]"}},
        {"Q:\\NONE\\*.*", DDL_DIRECTORY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // The box starts empty, so every string comes from LB_DIR and the sorted order can be
        // compared directly.
        HWND b = Box(LBS_SORT);
        int last = int(SendMessage(b, LB_DIR, c.attributes, PtrToLParam(c.spec)));
        EXPECT_EQ(Items(b), c.entries);
        // LB_DIR is expected to return size - 1, or LB_ERR when nothing was listed.
        EXPECT_EQ(last, c.entries.empty() ? LB_ERR : int(c.entries.size()) - 1);
        DestroyWindow(b);
    }
}

// Drives appear as "[-x-]" (five characters, lower-case letter) after the files and folders,
// sorted among themselves, both with and without LBS_SORT.
TEST_F(DirList, DrivesAreListedAfterFoldersInTheirOwnForm) {
    for (DWORD style : {DWORD(0), LBS_SORT}) {
        SCOPED_TRACE(style);
        HWND b = Box(style);
        // The directory is set again on each pass so that "*.*" lists Q:\PICS both times.
        ASSERT_TRUE(PlatformSetCurrentDirectory("Q:\\PICS"));
        SendMessage(b, LB_DIR, DDL_DRIVES | DDL_DIRECTORY, PtrToLParam("*.*"));
        std::vector<std::string> items = Items(b);
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0], "INNER.GIF");
        EXPECT_EQ(items[1], "[..]");
        EXPECT_NE(std::find(items.begin(), items.end(), "[-q-]"), items.end());
        for (size_t i = 2; i < items.size(); ++i)
            EXPECT_TRUE(items[i].size() == 5 && items[i].starts_with("[-")) << items[i];
        EXPECT_TRUE(std::is_sorted(items.begin() + 2, items.end()));
        DestroyWindow(b);
    }
}

TEST_F(DirList, DlgDirListChangesDirectoryAndDlgDirSelectReadsTheChoice) {
    // The last argument is the control id; DlgDirList and DlgDirSelect find the list (10) and the
    // label (11) on `parent` by these ids.
    HWND list = Control("LISTBOX", LBS_SORT, 10, 10, 200, 160, 10);
    HWND label = Control("Test", 0, 220, 10, 200, 20, 11);
    char spec[64] = "Q:\\Pics\\*.GIF";
    ASSERT_TRUE(DlgDirList(parent, spec, 10, 11, DDL_DIRECTORY | DDL_DRIVES));
    // DlgDirList changes to the folder in the spec, leaves only the pattern in `spec`, and writes
    // the path in lower case into the label.
    EXPECT_STREQ(spec, "*.GIF");
    EXPECT_EQ(PlatformCurrentDirectory(), "Q:\\PICS");
    EXPECT_EQ(Text(label), "q:\\pics");
    std::vector<std::string> items = Items(list);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "INNER.GIF");

    struct Case {
        const char* entry;
        const char* selected;
        BOOL isFolder;
    } cases[] = {{"INNER.GIF", "INNER.GIF", FALSE}, {"[..]", "..\\", TRUE}, {"[-q-]", "q:", TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // If the string could not be selected, reading the choice would mean nothing, so the case
        // stops here.
        ASSERT_GE(SendMessage(list, LB_SELECTSTRING, WPARAM(-1), PtrToLParam(c.entry)), 0);
        char out[64] = {};
        EXPECT_EQ(DlgDirSelect(parent, out, 10), c.isFolder);
        EXPECT_STREQ(out, c.selected);
    }
    // A folder named without a pattern is entered and listed whole.
    char up[64] = "..";
    ASSERT_TRUE(DlgDirList(parent, up, 10, 11, DDL_DIRECTORY));
    EXPECT_EQ(PlatformCurrentDirectory(), "Q:\\");
    EXPECT_EQ(Text(label), "q:\\");
    // In this sorted list "[PICS]" is expected last, after the file names.
    EXPECT_EQ(Items(list).back(), "[PICS]");
    char missing[64] = "Q:\\NOWHERE\\*.*";
    // A missing folder fails and leaves the current directory unchanged.
    EXPECT_FALSE(DlgDirList(parent, missing, 10, 11, DDL_DIRECTORY));
    EXPECT_EQ(PlatformCurrentDirectory(), "Q:\\");
}

}  // namespace
}  // namespace usertest
