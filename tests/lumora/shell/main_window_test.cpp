// The main window procedure, busy control and commands, on a main window made as start-up makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dialogs/settings.h"
#include "dib_builder.h"
#include "gdi_control.h"
#include "headless_host.h"
#include "image/draw_from_file.h"
#include "launcher.h"
#include "platform_control.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "test_support.h"
#include "../fixtures/program_fixture.h"

namespace {

using programtest::kInstance;

// A main window of class "Lumora", as start-up creates it, with the document empty.
class MainWindowTest : public programtest::ProgramTest {
protected:
    // The window is made half the screen size. ASSERT_NO_FATAL_FAILURE ends SetUp at once if
    // creation fails, so no test runs without a window.
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CreateMainWindow(CW_USEDEFAULT, 0, ScreenWidth / 2, ScreenHeight / 2));
        ShowMainWindow();
    }

    void TearDown() override {
        // Flags that tests set are cleared here so they do not carry into the next test.
        SlideShowActive = 0;
        AutoMin = 0;
        ProgramTest::TearDown();
        ReopenEnabled = 0;
        HelpMode = 0;
    }

    UINT MenuState(UINT id) {
        // WM_INITMENU goes first, so the window procedure brings the check marks and grayed items
        // up to date before the state is read.
        SendMessage(window_, WM_INITMENU, WPARAM(GetMenu(window_).value), 0);
        return GetMenuState(GetMenu(window_), id, MF_BYCOMMAND);
    }

    // Reads the text of a top-level menu item by its position. If the read fails, the buffer
    // starts as "" so an empty string is returned.
    std::string MenuBarText(int position) {
        char text[64] = "";
        GetMenuString(GetMenu(window_), UINT(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
};

// An 8-bit image of the given size as the document, fitted to the window.
void LoadImage(HWND window, int width, int height) {
    // The block holds a header, a 256-entry colour table (4 bytes each) and the pixel rows, each
    // stride times height bytes.
    HGLOBAL block = testsupport::PackDib(testsupport::DibHeader(width, height, 8), nullptr, 256 * 4, nullptr,
                                         testsupport::DibStride(width, 8) * DWORD(height));
    // The earlier image is discarded first, so its blocks are freed before the handles are
    // overwritten.
    DiscardDocument();
    ImageDib = block;
    // ImageDib and DisplayInfo name the same block, the sharing the document's discard is tested
    // to allow.
    DisplayInfo = block;
    ImageLoaded = 1;
    std::strcpy(CurrentFileName, "C:\\PICS\\TEST.BMP");
    // The window is resized to the image unless NoAutoResize is set, as
    // ArrowStepIsOnePixelBelowSixteen does.
    FitWindowToImage(window);
}

TEST_F(MainWindowTest, FittedWindowShowsEveryRowEvenWhenTheMenuBarWraps) {
    // Narrow pictures make a narrow window whose menu bar wraps onto several lines.
    const struct {
        int width, height;
    } cases[] = {{33, 17}, {1, 1}, {33, 1}, {8, 40}, {60, 5}, {200, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LoadImage(window_, c.width, c.height);
        RECT client;
        GetClientRect(window_, &client);
        // The checks are greater-or-equal because a window can stay larger than a tiny picture.
        // The point is that no row or column is hidden.
        EXPECT_GE(client.bottom - client.top, c.height);
        EXPECT_GE(client.right - client.left, c.width);
    }
}

// EnterBusy puts the busy menu, titled "Processing" with its item grayed, in the main menu's
// place. LeaveBusy puts the main menu back and clears SavedMenu.
TEST_F(MainWindowTest, BusyMenuReplacesMainMenuAndComesBack) {
    HMENU main = GetMenu(window_);
    EnterBusy(window_);
    EXPECT_EQ(GetMenu(window_), BusyMenu);
    EXPECT_EQ(MenuBarText(0), "Processing");
    EXPECT_TRUE(GetMenuState(BusyMenu, CMD_BUSY, MF_BYCOMMAND) & MF_GRAYED);
    LeaveBusy(window_);
    EXPECT_EQ(GetMenu(window_), main);
    EXPECT_FALSE(SavedMenu);
}

TEST_F(MainWindowTest, BusyDuringSlideShowLeavesTheMenuBarEmpty) {
    // Starts from the state a running slide show leaves: the main menu held in SavedMenu and no
    // menu bar shown.
    HMENU main = GetMenu(window_);
    // The slide show holds the main menu in the one slot and shows no menu bar.
    SavedMenu = main;
    SetMenu(window_, HMENU());
    SlideShowActive = 1;
    EnterBusy(window_);
    EXPECT_FALSE(GetMenu(window_));
    LeaveBusy(window_);
    EXPECT_FALSE(GetMenu(window_)) << "the show still runs";
    // SavedMenu still holds the main menu, ready for the show to restore when it ends.
    EXPECT_EQ(SavedMenu, main);
}

TEST_F(MainWindowTest, AutoMinimizeStaysMinimizedAfterBusy) {
    // With AutoMin set, entering busy minimizes the window, and leaving busy does not restore it.
    AutoMin = 1;
    EnterBusy(window_);
    EXPECT_TRUE(IsIconic(window_));
    LeaveBusy(window_);
    EXPECT_TRUE(IsIconic(window_));
}

// While busy, WM_COMMAND does nothing. WM_CLOSE asks first: answering No sets only StopRequested,
// while Yes sets QuitRequested and destroys the window at the next paint after busy ends.
TEST_F(MainWindowTest, BusyWindowRunsNoCommandAndClosingAsks) {
    int16_t clean = CleanBg;
    EnterBusy(window_);
    SendMessage(window_, WM_COMMAND, CMD_CLEAN_BG, 0);
    EXPECT_EQ(CleanBg, clean) << "commands wait while busy";

    answer_ = IDNO;
    SendMessage(window_, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Exit Lumora?");
    EXPECT_EQ(StopRequested, 1);
    EXPECT_EQ(QuitRequested, 0);
    EXPECT_TRUE(IsWindow(window_));

    answer_ = IDYES;
    SendMessage(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_TRUE(IsWindow(window_)) << "the window goes at the next paint, not now";
    LeaveBusy(window_);
    // An invalidated window queues a paint. Pump dispatches it, and that paint is where the window
    // is destroyed.
    InvalidateRect(window_, nullptr, TRUE);
    Pump();
    EXPECT_FALSE(IsWindow(window_));
}

// Counts WM_PAINT for ServeOnePaint.
int paints = 0;
// BeginPaint and EndPaint validate the window, so a single invalidation produces exactly one
// WM_PAINT.
LRESULT CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        ++paints;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(MainWindowTest, ServeOnePaintDispatchesOnlyAWaitingPaint) {
    WNDCLASS wc;
    // The class is registered only if it is not already there, so the test still works when tests
    // are repeated in one process.
    if (!GetClassInfo(kInstance, "PaintCounter", &wc)) {
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = kInstance;
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "PaintCounter";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    HWND counter = CreateWindow("PaintCounter", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND(), HMENU(), kInstance,
                                nullptr);
    ShowWindow(counter, SW_SHOWNORMAL);
    // The first paint after showing the window is dispatched here, so the count starts with no
    // paint pending.
    Pump();
    paints = 0;
    // With nothing invalidated, ServeOnePaint dispatches nothing.
    ServeOnePaint();
    EXPECT_EQ(paints, 0);
    InvalidateRect(counter, nullptr, TRUE);
    ServeOnePaint();
    EXPECT_EQ(paints, 1);
    ServeOnePaint();
    EXPECT_EQ(paints, 1) << "the paint validated the window";
    DestroyWindow(counter);
}

TEST_F(MainWindowTest, ArrowStepIsOnePixelBelowSixteen) {
    // The window keeps its size (no fitting), and the picture is narrower than it: only a vertical bar.
    NoAutoResize = 1;
    LoadImage(window_, 300, 400);
    NoAutoResize = 0;
    // Shrink the window until the client area is 10 pixels high.
    RECT w, c;
    GetWindowRect(window_, &w);
    GetClientRect(window_, &c);
    // The new height is the window height minus the old client height plus 10, which leaves a
    // client area 10 pixels high.
    SetWindowPos(window_, HWND(), w.left, w.top, w.right - w.left, (w.bottom - w.top) - c.bottom + 10, SWP_NOZORDER);
    Pump();
    GetClientRect(window_, &c);
    ASSERT_EQ(c.bottom, 10);
    // Worked case: the client is 10 high and the image is 400, so the range is 0 to 390. Line down
    // moves by 1 pixel, page down moves from 1 to 7, a thumb track goes straight to 300, and a
    // thumb position of 2000 is clamped to 390.
    SendMessage(window_, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 1);
    SendMessage(window_, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 7);
    SendMessage(window_, WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(300, 0));
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 300);
    // The range ends at the image height less the client height.
    SendMessage(window_, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(2000, 0));
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 390);
    // With BandDrawing set, scroll messages leave the position unchanged.
    BandDrawing = 1;
    SendMessage(window_, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 390) << "no scrolling while a picture is drawn from its file";
}

// When another window realizes a palette for the first time, the main window gets no update
// region. The second time, with UpdateColorsCount at 1 from the first round, the window is
// invalidated and repainted.
TEST_F(MainWindowTest, PaletteChangesAreFollowedByUpdateColorsOnceThenRepaints) {
    // The image's palette, realized by the main window.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 128 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 64;
    for (int i = 0; i < 64; ++i) lp->palPalEntry[i] = PALETTEENTRY{BYTE(i * 4), BYTE(255 - i * 4), 77, 0};
    LoadImage(window_, 50, 50);
    ImagePalette = CreatePalette(lp);
    ASSERT_TRUE(ImagePalette);
    SetActiveWindow(window_);
    Pump();

    // Another program's window takes the foreground and realizes colours of its own, twice. (A window of
    // its own class: one of class "Lumora" would paint this program's picture with this program's palette.)
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // A second instance handle, not kInstance, keeps this class and its window apart from the
    // program's own.
    wc.hInstance = HINSTANCE(uint16_t(2));
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "OtherProgram";
    RegisterClass(&wc);
    HWND other = CreateWindow("OtherProgram", "other", WS_OVERLAPPEDWINDOW, 600, 0, 200, 200, HWND(), HMENU(),
                              HINSTANCE(uint16_t(2)), nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    SetActiveWindow(other);
    Pump();
    for (int round = 0; round < 2; ++round) {
        // The second palette is larger, so that it also takes the entries the image's colours moved to.
        lp->palNumEntries = WORD(64 * (round + 1));
        for (int i = 0; i < lp->palNumEntries; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{BYTE(3 + round), BYTE(i * 2), BYTE(i), 0};
        HPALETTE foreign = CreatePalette(lp);
        // The update region is cleared first, so GetUpdateRect afterwards shows only what this
        // realization caused.
        ValidateRect(window_, nullptr);
        EXPECT_EQ(UpdateColorsCount, round);
        HDC dc = GetDC(other);
        HPALETTE previous = SelectPalette(dc, foreign, FALSE);
        // A non-zero result means the foreign palette really changed entries in the system
        // palette.
        EXPECT_GT(RealizePalette(dc), 0u);
        RECT update;
        bool repaint = GetUpdateRect(window_, &update, FALSE);
        EXPECT_EQ(repaint, round == 1) << "round " << round;
        SelectPalette(dc, previous, FALSE);
        ReleaseDC(other, dc);
        DeleteObject(foreign);
    }
    DestroyWindow(other);
    Pump();
    UnregisterClass("OtherProgram", HINSTANCE(uint16_t(2)));
}

TEST_F(MainWindowTest, ExitClosesWithoutAsking) {
    // CMD_EXIT destroys the window once messages are pumped, and shows no question box.
    DispatchCommand(window_, CMD_EXIT);
    Pump();
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindowTest, TogglesFlipTheirFlagAndCheckMark) {
    struct Toggle {
        UINT id;
        int16_t* flag;
    };
    const Toggle toggles[] = {
        {CMD_DECODE_TO_SCREEN, &DecodeToScreen}, {CMD_CLEAN_BG, &CleanBg},         {CMD_DIB_ONLY, &DIBOnly},
        {CMD_RESIZE_TO_SCALE, &ResizeToScale},   {CMD_AUTO_MIN, &AutoMin},         {CMD_STRETCH_PRINT, &StretchPrint},
        {CMD_LTE_GRAY, &LTEGray},                {CMD_QUICK_DITHER, &QuickDither},
    };
    // For each toggle: the check mark matches the flag, one dispatch returns 1 and flips both, and
    // a second dispatch puts the flag back, so the test leaves the settings as it found them.
    for (const Toggle& t : toggles) {
        int16_t before = *t.flag;
        EXPECT_EQ(bool(MenuState(t.id) & MF_CHECKED), before != 0) << t.id;
        EXPECT_EQ(DispatchCommand(window_, t.id), 1);
        EXPECT_EQ(*t.flag, before ? 0 : 1) << t.id;
        EXPECT_EQ(bool(MenuState(t.id) & MF_CHECKED), before == 0) << t.id;
        DispatchCommand(window_, t.id);
        EXPECT_EQ(*t.flag, before) << t.id;
    }
    // Toggles without a menu item.
    int16_t shadow = ShadowDither, alt = AltDitherPalette, bitmaps = UseDisplayBitmaps;
    DispatchCommand(window_, CMD_SHADOW_DITHER);
    DispatchCommand(window_, CMD_ALT_DITHER_PALETTE);
    DispatchCommand(window_, CMD_DISPLAY_BITMAPS);
    EXPECT_EQ(ShadowDither, shadow ? 0 : 1);
    EXPECT_EQ(AltDitherPalette, alt ? 0 : 1);
    EXPECT_EQ(UseDisplayBitmaps, bitmaps ? 0 : 1);
    // LabelBkMode does not flip between 0 and 1. It switches between 1 and 2.
    EXPECT_EQ(LabelBkMode, 1);
    DispatchCommand(window_, CMD_LABEL_BK_MODE);
    EXPECT_EQ(LabelBkMode, 2);
    DispatchCommand(window_, CMD_LABEL_BK_MODE);
    EXPECT_EQ(LabelBkMode, 1);
}

TEST_F(MainWindowTest, CopyWithoutImageAndUnknownIds) {
    // With no image loaded, CMD_COPY returns 0, both through DispatchCommand and through
    // WM_COMMAND.
    EXPECT_EQ(DispatchCommand(window_, CMD_COPY), 0);
    EXPECT_EQ(SendMessage(window_, WM_COMMAND, CMD_COPY, 0), 0);
    // Ids that no command handles still return 1.
    for (UINT id : {1001u, 1007u, 1037u, 1086u, 999u, 40000u}) EXPECT_EQ(DispatchCommand(window_, id), 1) << id;
}

TEST_F(MainWindowTest, DeleteCurrentAsksAndAlwaysGraysReopen) {
    testsupport::TempDir dir;
    // Drive T is mapped to the temporary directory, so the DOS path below names a real file.
    PlatformSetDrive('T', dir.path().string());
    std::ofstream(dir / "CAT.GIF") << "GIF87a";
    std::strcpy(CurrentFileName, "T:\\CAT.GIF");

    // ReopenEnabled ends at 0 after either answer, and both the Reopen and Delete items are grayed
    // once it is cleared.
    ReopenEnabled = 1;
    answer_ = IDNO;
    DispatchCommand(window_, CMD_DELETE_CURRENT);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Are you sure you want to delete T:\\CAT.GIF?");
    EXPECT_TRUE(std::filesystem::exists(dir / "CAT.GIF"));
    EXPECT_EQ(ReopenEnabled, 0);
    EXPECT_TRUE(MenuState(CMD_REOPEN) & MF_GRAYED);
    EXPECT_TRUE(MenuState(CMD_DELETE_CURRENT) & MF_GRAYED);

    ReopenEnabled = 1;
    answer_ = IDYES;
    DispatchCommand(window_, CMD_DELETE_CURRENT);
    EXPECT_FALSE(std::filesystem::exists(dir / "CAT.GIF"));
    EXPECT_EQ(ReopenEnabled, 0);
}

TEST_F(MainWindowTest, DeleteQuestionKeepsTheEndOfALongName) {
    // The name is 3 + 116 + 8 = 127 characters. It is copied with a bound of kFileNameSize - 1 and
    // a terminator.
    std::string name = "C:\\" + std::string(127 - 3 - 8, 'D') + "\\CAT.GIF";
    std::strncpy(CurrentFileName, name.c_str(), kFileNameSize - 1);
    CurrentFileName[kFileNameSize - 1] = 0;
    answer_ = IDNO;
    DispatchCommand(window_, CMD_DELETE_CURRENT);
    ASSERT_EQ(boxes_.size(), 1u);
    const std::string& text = boxes_[0];
    // The question holds at most 127 characters and starts with "..." where the start of the path
    // was dropped, so the file's own name at the end is kept.
    EXPECT_LE(text.size(), 127u);
    EXPECT_EQ(text.rfind("Are you sure you want to delete ...", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 9), "\\CAT.GIF?") << text;
}

TEST_F(MainWindowTest, CommandLineFileThatCannotBeOpenedEndsWithThree) {
    // CurrentFileName holds the command line before the window is created. The name is cut at the
    // space, so the file cannot be opened, and creating the window posts WM_QUIT with 3.
    std::strcpy(CurrentFileName, "C:\\PICS\\A.GIF B.GIF");
    HWND w = CreateWindow("Lumora", "Lumora", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, HWND(), HMENU(), kInstance, nullptr);
    MSG msg;
    // Only WM_QUIT is removed from the queue. Any other queued message is left where it is.
    ASSERT_TRUE(PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3);
    DestroyWindow(w);
}

TEST(HelpFile, HasATopicForEveryContextAndTheKeyboard) {
    std::ifstream in(std::string(LUMORA_SOURCE_DIR) + "/lumora/resources/lumora.hlp");
    ASSERT_TRUE(in);
    std::set<DWORD> contexts;
    bool index = false, keyboard = false;
    std::string line;
    while (std::getline(in, line)) {
        // The numbers after "#CONTEXT " (9 characters) are read until a non-number stops the
        // stream, and each is added to the set.
        if (line.rfind("#CONTEXT ", 0) == 0) {
            std::istringstream numbers(line.substr(9));
            DWORD n;
            while (numbers >> n) contexts.insert(n);
        }
        index = index || line == "#INDEX";
        keyboard = keyboard || line == "#KEYWORD Keyboard";
    }
    EXPECT_TRUE(index);
    EXPECT_TRUE(keyboard);
    // HelpContextFor returns 0 for an id with no help topic, so only ids with a context are
    // checked.
    for (UINT id = 1001; id <= 1085; ++id) {
        DWORD context = HelpContextFor(id);
        if (context) {
            EXPECT_TRUE(contexts.count(context)) << "no topic for context " << context << " of " << id;
        }
    }
}

TEST(Launcher, HostPathsBecomeDosPaths) {
    PlatformInit();
    testsupport::TempDir dir;
    std::ofstream(dir / "cat.gif") << "x";
    PlatformSetDrive('D', dir.path().string());
    std::string file = (dir / "cat.gif").string();
    std::string words[] = {"lumora", file, "-x", "NAME.GIF"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
    // A host path under the directory mapped as D becomes D:\cat.gif. The other words pass through
    // unchanged, and with argc 1 there are no words, so the result is empty.
    EXPECT_EQ(ProgramCommandLine(4, argv, 1), "D:\\cat.gif -x NAME.GIF");
    EXPECT_EQ(ProgramCommandLine(1, argv, 1), "");
}

}  // namespace
