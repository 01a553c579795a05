// Message boxes: answered by the script's answerer while on the screen, answered with keys and the mouse in
// the modal loop, the default caption, the owner kept from input, and beeps.
#include "user_fixture.h"

using namespace usertest;

namespace {

class Boxes : public UserTest {};

TEST_F(Boxes, TheAnswererSeesTheBoxOnTheScreen) {
    HWND main = Shown();
    bool visible = false, ownerDisabled = false;
    std::string caption;
    PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord& r) {
        HWND box = FindWindow("#MSGBOX", nullptr);
        visible = box && IsWindowVisible(box);
        char text[40] = {};
        GetWindowText(box, text, sizeof text);
        caption = text;
        ownerDisabled = !IsWindowEnabled(main);
        EXPECT_EQ(r.text, "Exit Lumora?");
        return IDNO;
    });
    EXPECT_EQ(MessageBox(main, "Exit Lumora?", "Lumora", MB_ICONQUESTION | MB_YESNO), IDNO);
    EXPECT_TRUE(visible);
    EXPECT_EQ(caption, "Lumora");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(main)) << "the owner takes input again afterwards";
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_FALSE(FindWindow("#MSGBOX", nullptr));
    ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
    const MessageBoxRecord& r = PlatformMessageBoxLog()[0];
    EXPECT_EQ(r.caption, "Lumora");
    EXPECT_EQ(r.type, UINT(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(r.answer, IDNO);
}

TEST_F(Boxes, WithoutOwnerTheDefaultCaptionAndEveryWindowWaits) {
    HWND main = Shown();
    bool mainDisabled = false;
    PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord&) {
        mainDisabled = !IsWindowEnabled(main);
        return IDOK;
    });
    EXPECT_EQ(MessageBox(HWND(), "Unable to save GIF File", nullptr, MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(PlatformMessageBoxLog().back().caption, "Error");
    EXPECT_TRUE(mainDisabled) << "no other window of the program takes input while the box is up";
    EXPECT_TRUE(IsWindowEnabled(main));
    // Without an answerer the headless host takes the default button.
    PlatformSetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(MessageBox(main, "Replace?", "Lumora", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

// Without an answerer, a box waits for the user only on a host that has one at it (as the SDL host does).
TEST_F(Boxes, WithoutAnAnswererAnAttendedHostLeavesTheBoxToTheUser) {
    HWND main = Shown();
    struct AttendedHost : HeadlessHost {
        bool AnswersMessageBoxes() const override { return true; }
    } attended;
    int waits = 0;
    attended.SetIdleHandler([&](DWORD) {
        ++waits;
        Key(VK_ESCAPE);
        return true;
    });
    PlatformSetHost(&attended);
    EXPECT_EQ(MessageBox(main, "Replace?", "Lumora", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(waits, 1);
    PlatformSetHost(nullptr);
}

TEST_F(Boxes, KeysAndClicksAnswerInTheModalLoop) {
    HWND main = Shown();
    struct Case {
        const char* name;
        UINT type;
        std::function<void()> input;
        int answer;
    };
    const Case cases[] = {
        {"Enter takes the default button", MB_OKCANCEL | MB_DEFBUTTON2, [] { Key(VK_RETURN); }, IDCANCEL},
        {"Escape cancels", MB_OKCANCEL, [] { Key(VK_ESCAPE); }, IDCANCEL},
        {"Escape on OK alone is OK", MB_OK, [] { Key(VK_ESCAPE); }, IDOK},
        {"the mnemonic N", MB_YESNO, [] { Key('N'); }, IDNO},
        {"Tab then Enter", MB_YESNO, [] { Key(VK_TAB); Key(VK_RETURN); }, IDNO},
        {"Alt+F4 on Yes/No does nothing, then Y", MB_YESNO,
         [] {
             KeyWith(VK_MENU, VK_F4);
             Key('Y');
         },
         IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool idle = false;
        // An answer of 0 leaves the box to the user, whose keys are waiting.
        PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord&) {
            c.input();
            return 0;
        });
        PlatformHeadlessHost().SetIdleHandler([&](DWORD) {
            idle = true;
            Key(VK_ESCAPE);
            return true;
        });
        EXPECT_EQ(MessageBox(main, "Question", "Lumora", c.type | MB_ICONQUESTION), c.answer);
        EXPECT_FALSE(idle) << "the box ended on the given input";
        Rec().seen.clear();
    }
    // The mouse: a click on the second button.
    PlatformSetMessageBoxAnswerer([&](const MessageBoxRecord&) {
        HWND box = FindWindow("#MSGBOX", nullptr);
        RECT r, c;
        GetWindowRect(box, &r);
        GetClientRect(box, &c);
        POINT p = ClientToScreenPoint(box, c.right / 2 + 40, c.bottom - 16 - 12);
        Click(p.x, p.y);
        return 0;
    });
    EXPECT_EQ(MessageBox(main, "Question", "Lumora", MB_YESNO), IDNO);

    // While the box waits for the user, its owner hears that the box is idle.
    Rec().seen.clear();
    PlatformSetMessageBoxAnswerer([](const MessageBoxRecord&) { return 0; });
    PlatformHeadlessHost().SetIdleHandler([](DWORD) {
        Key('Y');
        return true;
    });
    EXPECT_EQ(MessageBox(main, "Question", "Lumora", MB_YESNO), IDYES);
    auto idle = Rec().Of(WM_ENTERIDLE);
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle[0].wParam, MSGF_MESSAGEBOX);
    EXPECT_EQ(idle[0].window, main);
}

TEST_F(Boxes, BeepsAreRecorded) {
    MessageBeep(0);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(PlatformHeadlessHost().Beeps(), (std::vector<UINT>{0, MB_ICONEXCLAMATION}));
}

}  // namespace
