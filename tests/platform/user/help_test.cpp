// WinHelp and the help viewer: index, keyword and context topics, links and Back, missing topics and files,
// and HELP_QUIT.
#include "test_support.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// A help source: #TOPIC opens a topic, #INDEX marks the one HELP_INDEX shows, #CONTEXT lists the
// numbers HELP_CONTEXT maps to it, and #KEYWORD lists words for HELP_KEY. {text|topic} is a link.
const char kHelp[] =
    "; a small help file\n"
    "#CAPTION Sample Help\n"
    "#TOPIC contents\n"
    "#TITLE Contents\n"
    "#INDEX\n"
    "Start here. See {Opening a file|open} or the {keys|keyboard}.\n"
    "#TOPIC open\n"
    "#TITLE Opening a file\n"
    "#CONTEXT 100 101\n"
    "Choose Open from the File menu.\n"
    "\n"
    "  F2    shown as it stands\n"
    "#TOPIC keyboard\n"
    "#TITLE Keys\n"
    "#KEYWORD Keyboard, keys\n"
    "Arrow keys scroll.\n";

class Help : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // sizeof - 1 leaves the array's terminating NUL out of the file.
        testsupport::WriteFileBytes(dir.path() / "sample.hlp", std::vector<uint8_t>(kHelp, kHelp + sizeof kHelp - 1));
        // WinHelp takes the DOS form of the path; an empty result means the conversion failed.
        file = PlatformHostToDos((dir.path() / "sample.hlp").string());
        ASSERT_FALSE(file.empty());
    }
    void TearDown() override {
        // HELP_QUIT here closes the viewer even when a test fails before quitting.
        WinHelp(HWND(), file.c_str(), HELP_QUIT, 0);
        UserTest::TearDown();
    }
    testsupport::TempDir dir;
    std::string file;
};

TEST_F(Help, CommandsLeadToTheirTopics) {
    HWND main = Shown();
    struct Case {
        UINT command;
        DWORD data;
        const char* topic;
    };
    // Static, because its address travels in the DWORD data. It is upper case against the keyword
    // "Keyboard", so the match ignores case.
    static const char keyword[] = "KEYBOARD";
    const Case cases[] = {{HELP_INDEX, 0, "contents"},
                          {HELP_CONTEXT, 101, "open"},
                          {HELP_CONTEXT, 100, "open"},
                          {HELP_KEY, DWORD(PtrToLParam(keyword)), "keyboard"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(WinHelp(main, file.c_str(), c.command, c.data));
        HelpViewerState s = PlatformHelpViewer();
        EXPECT_TRUE(s.open);
        EXPECT_EQ(s.topic, c.topic) << c.command << " " << c.data;
        EXPECT_EQ(s.file, file);
    }
    HWND viewer = FindWindow("#HELP", nullptr);
    ASSERT_TRUE(viewer);
    char caption[64];
    GetWindowText(viewer, caption, sizeof caption);
    // The caption is the file's #CAPTION, " - ", and the title of the last topic shown.
    EXPECT_STREQ(caption, "Sample Help - Keys");
    EXPECT_EQ(GetActiveWindow(), viewer);
    EXPECT_TRUE(PlatformMessageBoxLog().empty());
    EXPECT_TRUE(WinHelp(main, file.c_str(), HELP_QUIT, 0));
    EXPECT_FALSE(PlatformHelpViewer().open);
    EXPECT_FALSE(FindWindow("#HELP", nullptr));
}

TEST_F(Help, MissingTopicsAndFilesAreReportedByTheViewer) {
    HWND main = Shown();
    // No topic lists context 999, so the call fails and the viewer reports it in one message box.
    EXPECT_FALSE(WinHelp(main, file.c_str(), HELP_CONTEXT, 999));
    ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
    EXPECT_EQ(PlatformMessageBoxLog()[0].text, "There is no help topic for context 999.");
    EXPECT_EQ(PlatformMessageBoxLog()[0].caption, "Help");
    EXPECT_FALSE(WinHelp(main, "C:\\NO\\SUCH\\lumora.hlp", HELP_INDEX, 0));
    ASSERT_EQ(PlatformMessageBoxLog().size(), 2u);
    EXPECT_EQ(PlatformMessageBoxLog()[1].text, "Unable to open the help file C:\\NO\\SUCH\\lumora.hlp.");
    EXPECT_FALSE(PlatformHelpViewer().open);
    // HELP_QUIT succeeds with a name that is no file.
    EXPECT_TRUE(WinHelp(main, "?", HELP_QUIT, 0)) << "quitting needs no file";
}

TEST_F(Help, LinksAreFollowedAndBackReturns) {
    HWND main = Shown();
    ASSERT_TRUE(WinHelp(main, file.c_str(), HELP_INDEX, 0));
    HWND viewer = FindWindow("#HELP", nullptr);
    Pump();
    // Tab to the first link, Enter follows it.
    Key(VK_TAB);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(PlatformHelpViewer().topic, "open");
    // Back from the viewer's menu bar (Alt+B), then the second link by the mouse.
    KeyWith(VK_MENU, 'B');
    PlatformHeadlessHost().SetIdleHandler([](DWORD) { return false; });
    Pump();
    PlatformSetHost(nullptr);
    EXPECT_EQ(PlatformHelpViewer().topic, "contents");
    // Line 3 of the topic (after the title and an empty line): "Start here. See Opening a file or the keys."
    const std::string line = "Start here. See Opening a file or the keys.";
    // The margin is 8, each character is 8 wide, and 4 more reaches mid-character. "keys" starts
    // at index 38, so x = 316. The y value is the middle of the third 16-pixel line.
    int x = 8 + int(line.find("keys")) * 8 + 4;
    POINT p = ClientToScreenPoint(viewer, x, 2 * 16 + 8);
    Click(p.x, p.y);
    Pump();
    EXPECT_EQ(PlatformHelpViewer().topic, "keyboard");
}

}  // namespace
