// End-to-end runs: every scripts/NAME.script runs the program through the script runner, and its transcript
// must equal scripts/NAME.expected. Screenshots named golden-*.png must equal golden/ pictures.
// LUMORA_UPDATE_TRANSCRIPTS=1 writes the transcripts (and missing golden pictures) instead, LUMORA_UPDATE_GOLDEN=1
// the missing and differing golden pictures; review them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dib_builder.h"
#include "edit_hooks.h"
#include "golden.h"
#include "image/packed_dib.h"
#include "isolated_run.h"
#include "memory_hook.h"
#include "platform_control.h"
#include "resources/command_ids.h"
#include "scoped_state.h"
#include "script_runner.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "show_hooks.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path E2eDir() { return fs::path(LUMORA_SOURCE_DIR) / "tests" / "e2e"; }

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Updating() {
    const char* v = std::getenv("LUMORA_UPDATE_TRANSCRIPTS");
    return v && *v == '1';
}

// "hook image W H BITS [rgb|rle8|rle4] [CLRUSED] [NAME]": an image of that form becomes the document, as if
// it had been opened from NAME, and the window is fitted to it.
bool ImageHook(const std::vector<std::string>& args, std::string& output) {
    output = "hook image W H BITS [rgb|rle8|rle4] [CLRUSED] [NAME]";
    if (args.size() < 3) return false;
    int width = std::atoi(args[0].c_str());
    int height = std::atoi(args[1].c_str());
    int bits = std::atoi(args[2].c_str());
    DWORD compression = BI_RGB;
    if (args.size() > 3) compression = args[3] == "rle8" ? BI_RLE8 : args[3] == "rle4" ? BI_RLE4 : BI_RGB;
    DWORD clrUsed = args.size() > 4 ? DWORD(std::atol(args[4].c_str())) : 0;
    std::string name = args.size() > 5 ? args[5] : "C:\\PICS\\TEST.BMP";
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return false;

    DWORD colors = bits == 24 ? 0 : (clrUsed ? clrUsed : (1u << bits));
    DWORD pixels = compression == BI_RGB ? testsupport::DibStride(width, bits) * DWORD(height) : 2;
    BITMAPINFOHEADER header = testsupport::DibHeader(width, height, bits, compression, clrUsed);
    header.biSizeImage = pixels;
    std::vector<RGBQUAD> table(colors);
    for (DWORD i = 0; i < colors; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i * 3), BYTE(i * 7), 0};
    std::vector<BYTE> data(pixels, 0);
    if (compression != BI_RGB) data[1] = 1;  // end of bitmap
    HGLOBAL block = testsupport::PackDib(header, table, data);
    output = "no memory for the image";
    if (!block) return false;

    DiscardDocument();
    ImageDib = block;
    DisplayInfo = block;
    ImageLoaded = 1;
    ImageDibCompressed = compression != BI_RGB;
    std::strncpy(CurrentFileName, name.c_str(), kFileNameSize - 1);
    FitWindowToImage(MainWindow);
    output.clear();
    return true;
}

// "hook selection L T R B": a selection rectangle in image coordinates, as the mouse would leave it.
// "hook selection" reports the rectangle.
bool SelectionHook(const std::vector<std::string>& args, std::string& output) {
    if (args.empty()) {
        const RECT& r = SelectionRect;
        output = "selection " + std::to_string(r.left) + "," + std::to_string(r.top) + " to " +
                 std::to_string(r.right) + "," + std::to_string(r.bottom);
        return true;
    }
    if (args.size() != 4) {
        output = "hook selection [LEFT TOP RIGHT BOTTOM]";
        return false;
    }
    SetRect(&SelectionRect, std::atoi(args[0].c_str()), std::atoi(args[1].c_str()), std::atoi(args[2].c_str()),
            std::atoi(args[3].c_str()));
    return true;
}

// "hook discard": the document goes, as after a failed open.
bool DiscardHook(const std::vector<std::string>&, std::string&) {
    DiscardDocument();
    return true;
}

// "hook busy on|off": a long operation starts or ends around the script's steps, as a decode would; "off"
// repaints, as the end of an operation does. "hook busy" reports the stop and quit requests.
bool BusyHook(const std::vector<std::string>& args, std::string& output) {
    if (args.size() == 1 && args[0] == "on") {
        EnterBusy(MainWindow);
    } else if (args.size() == 1 && args[0] == "off") {
        LeaveBusy(MainWindow);
        InvalidateRect(MainWindow, nullptr, TRUE);
    } else if (args.empty()) {
        output = "Busy " + std::to_string(Busy) + ", StopRequested " + std::to_string(StopRequested) +
                 ", QuitRequested " + std::to_string(QuitRequested);
    } else {
        output = "hook busy [on|off]";
        return false;
    }
    return true;
}

// "hook open NAME": NAME becomes the current file and is opened as ReOpen opens it, without a dialog.
bool OpenHook(const std::vector<std::string>& args, std::string& output) {
    if (args.size() != 1 || args[0].size() >= size_t(kFileNameSize)) {
        output = "hook open DOS-PATH";
        return false;
    }
    std::strcpy(CurrentFileName, args[0].c_str());
    PostMessage(MainWindow, WM_COMMAND, CMD_REOPEN, 0);
    return true;
}

// "hook document": what the document holds, as the next paint finds it.
bool DocumentHook(const std::vector<std::string>&, std::string& output) {
    std::ostringstream out;
    out << "document: ImageLoaded " << ImageLoaded << ", ImageDib " << (ImageDib ? "yes" : "no");
    BITMAPINFOHEADER h;
    if (DisplayInfo && GetDibHeader(DisplayInfo, &h))
        out << ", DisplayInfo " << h.biWidth << "x" << h.biHeight << "x" << h.biBitCount
            << (DisplayInfo == ImageDib ? " (the image's own)" : "");
    else
        out << ", DisplayInfo no";
    if (ImageDib && ImageDib != DisplayInfo && GetDibHeader(ImageDib, &h)) out << ", ImageDib bits " << h.biBitCount;
    out << ", DisplayBitmap " << (DisplayBitmap ? "yes" : "no") << ", ImagePalette " << (ImagePalette ? "yes" : "no")
        << ", DibPalColors " << DibPalColors << ", ImageDibCompressed " << ImageDibCompressed << ", GifDecodePending "
        << GifDecodePending << ", QuickDitherTable " << (QuickDitherTable ? "yes" : "no") << ", GrayInfo "
        << (GrayInfo ? "yes" : "no");
    std::string broken = DocumentInvariantViolations();
    if (!broken.empty()) out << "\nbroken: " << broken;
    output = out.str();
    return true;
}

// "hook realmode": the platform runs in real mode (as LUMORA_REAL_MODE=1 asks); only before "start".
bool RealModeHook(const std::vector<std::string>&, std::string& output) {
    if (MainWindow) {
        output = "hook realmode comes before start";
        return false;
    }
    PlatformConfig().realMode = true;
    return true;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesExpected) {
    const std::string name = GetParam();
    const fs::path scriptPath = E2eDir() / "scripts" / (name + ".script");
    testsupport::TempDir out;
    ScriptOptions options;
    options.outputDir = out.path().string();
    // The program's file sits beside this test, where the build puts the help file.
    std::error_code ec;
    options.moduleFile = (fs::read_symlink("/proc/self/exe", ec).parent_path() / "lumora").string();
    options.hooks["image"] = ImageHook;
    options.hooks["selection"] = SelectionHook;
    options.hooks["discard"] = DiscardHook;
    options.hooks["busy"] = BusyHook;
    RegisterEditHooks(options, out.path().string());
    options.hooks["open"] = OpenHook;
    options.hooks["document"] = DocumentHook;
    options.hooks["realmode"] = RealModeHook;
    options.hooks["memory"] = MemoryHook;
    RegisterShowHooks(options);
    // P: holds the pictures the scripts open, S: the bundled samples, T: the script's own folder.
    const std::string drives = "C=/;P=" + (E2eDir() / "pictures").string() + ";S=" +
                               (fs::path(LUMORA_SOURCE_DIR) / "samples").string() + ";T=" + out.path().string();
    testsupport::ScopedEnv drivesEnv("LUMORA_DRIVES", drives.c_str());

    std::string transcript;
    bool ok = false;
    ASSERT_TRUE(RunIsolated(ReadText(scriptPath), options, transcript, ok)) << "the run crashed";
    EXPECT_TRUE(ok) << transcript;

    const fs::path expectedPath = E2eDir() / "scripts" / (name + ".expected");
    if (Updating()) {
        std::ofstream(expectedPath) << transcript;
    } else {
        EXPECT_EQ(transcript, ReadText(expectedPath)) << "script " << scriptPath;
    }

    for (const auto& entry : fs::directory_iterator(out.path())) {
        std::string file = entry.path().filename().string();
        if (file.rfind("golden-", 0) != 0) continue;
        EXPECT_TRUE(testsupport::MatchesGolden(entry.path(), E2eDir() / "golden" / file,
                                               Updating() ? testsupport::GoldenWrites::kMissing
                                                          : testsupport::GoldenWrites::kNone));
    }
}

// Each verb runs only when it may: set-up verbs before start, input and most of "show" once the program
// runs. Without a "start" line the program starts at the first line that needs it, known verb or not.
TEST(ScriptVerbs, RunOnlyWhenTheyMay) {
    struct Case {
        const char* script;
        const char* line;  // the transcript holds it
        bool ok;
    };
    const Case cases[] = {
        {"key a\nstart\n", "error: line 1: key needs the running program (start it first)\n", false},
        {"show caption\nstart\n", "error: line 1: show needs the running program (start it first)\n", false},
        {"frobnicate\nstart\n", "error: line 1: frobnicate needs the running program (start it first)\n", false},
        {"show ini win.ini windows nothing\nstart\n", "ini win.ini [windows] nothing = \"\"\n> start\n", true},
        {"ini win.ini windows x 1\nshow caption\n", "> show caption\ncaption: Lumora\n", true},
        {"frobnicate\n", "error: line 1: unknown command frobnicate\n", false},
        {"start\ndisplay 640x480\n", "error: line 2: display is only allowed before start\n", false},
        {"start\nstart\n", "error: line 2: the program has started already\n", false},
        {"start\nwait -1\n", "error: line 2: wait MILLISECONDS\n", false},
        {"start\nserve 0\n", "error: line 2: serve COUNT\n", false},
        {"start\nserve 1\n", "error: line 2: serve: the program is not at work\n", false},
    };
    for (const Case& c : cases) {
        std::string transcript;
        bool ok = !c.ok;
        ASSERT_TRUE(RunIsolated(c.script, ScriptOptions(), transcript, ok)) << c.script;
        EXPECT_NE(transcript.find(c.line), std::string::npos) << c.script << "gave:\n" << transcript;
        EXPECT_EQ(ok, c.ok) << c.script;
    }
}

const DialogItemTemplate kHookItems[] = {
    {"STATIC", "&Speed:", 100, SS_LEFT, 4, 4, 40, 10},
    {"BUTTON", "&Fast", 101, BS_AUTOCHECKBOX, 48, 4, 50, 12},
    {"BUTTON", "&Red", 102, BS_AUTORADIOBUTTON | WS_GROUP, 4, 20, 40, 12},
    {"BUTTON", "&Blue", 103, BS_AUTORADIOBUTTON, 4, 34, 40, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP, 100, 20, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_DISABLED, 100, 38, 40, 14},
};
const DialogTemplate kHookDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 150, 60,
                                    "Speed", nullptr, 0, kHookItems, int(std::size(kHookItems))};

BOOL HookDialogProc(HWND h, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(h, int(wParam));
        return TRUE;
    }
    return FALSE;
}

// "hook dialog": a modal dialog over the main window; the script's next lines run while it is up.
bool DialogHook(const std::vector<std::string>&, std::string& output) {
    RegisterDialogResource("SPEED", &kHookDialog);
    output = "dialog -> " + std::to_string(DialogBox(HINSTANCE(), "SPEED", GetActiveWindow(), HookDialogProc));
    return true;
}

// The dialog verbs: "show dialog" lists the controls and their states, "click" names a control by its text or
// id, keys go to the focused control, and the dialog's own loop hands each step back to the script.
TEST(ScriptVerbs, DialogVerbsDriveTheDialogInFront) {
    ScriptOptions options;
    options.hooks["dialog"] = DialogHook;
    const std::string script =
        "start\nhook dialog\nshow dialog\nkey Tab\nclick \"blue\"\nclick id 101\nshow dialog\nclick \"Nothing\"\n";
    std::string transcript;
    bool ok = true;
    ASSERT_TRUE(RunIsolated(script, options, transcript, ok));
    EXPECT_FALSE(ok) << "the last click names no control";
    const char* lines[] = {
        ("> show dialog\ndialog: \"Speed\"\n  100 STATIC \"&Speed:\"\n  101 BUTTON \"&Fast\" focused\n"
         "  102 BUTTON \"&Red\"\n  103 BUTTON \"&Blue\"\n  1 BUTTON \"OK\"\n  2 BUTTON \"Cancel\" disabled\n"),
        "  101 BUTTON \"&Fast\" checked focused\n  102 BUTTON \"&Red\"\n  103 BUTTON \"&Blue\" checked\n",
        "error: line 8: click: no control \"Nothing\"\n",
        "dialog -> 2\n",  // the script's end closes the dialog as its close box would
    };
    for (const char* line : lines) EXPECT_NE(transcript.find(line), std::string::npos) << transcript;
    // Enter ends it with the default button; afterwards no dialog is up.
    ASSERT_TRUE(RunIsolated("start\nhook dialog\nkey Enter\nshow dialog\nclick \"OK\"\n", options, transcript, ok));
    for (const char* line : {"dialog -> 1\n> show dialog\ndialog: none\n", "click: no dialog box is up\n"})
        EXPECT_NE(transcript.find(line), std::string::npos) << transcript;
}

const DialogItemTemplate kListItems[] = {
    {"LISTBOX", "", 200, LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 4, 4, 80, 40},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON, 100, 4, 40, 14},
};
const DialogTemplate kListDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 150, 50,
                                    "Pick", nullptr, 0, kListItems, int(std::size(kListItems))};

// Twenty entries, more than the box shows; a double click ends the dialog with 100 + the entry's index.
BOOL ListDialogProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < 20; ++i)
            SendDlgItemMessage(h, 200, LB_ADDSTRING, 0, PtrToLParam(("Entry " + std::to_string(i)).c_str()));
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == 200 && HIWORD(lParam) == LBN_DBLCLK) {
        EndDialog(h, 100 + int(SendDlgItemMessage(h, 200, LB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(h, int(wParam));
        return TRUE;
    }
    return FALSE;
}

bool ListHook(const std::vector<std::string>&, std::string& output) {
    RegisterDialogResource("PICK", &kListDialog);
    output = "list -> " + std::to_string(DialogBox(HINSTANCE(), "PICK", GetActiveWindow(), ListDialogProc));
    return true;
}

// "choose" clicks a list entry by its text, scrolling it into view first; "dblchoose" double-clicks it.
TEST(ScriptVerbs, ChooseClicksAListEntryByItsText) {
    ScriptOptions options;
    options.hooks["list"] = ListHook;
    std::string transcript;
    bool ok = true;
    ASSERT_TRUE(RunIsolated("start\nhook list\nchoose \"entry 17\"\nshow dialog\nchoose \"Entry 99\"\n", options,
                            transcript, ok));
    EXPECT_FALSE(ok) << "the second entry does not exist";
    for (const char* line : {"selected 17", "error: line 5: choose: no entry \"Entry 99\"\n"})
        EXPECT_NE(transcript.find(line), std::string::npos) << transcript;
    ASSERT_TRUE(RunIsolated("start\nhook list\ndblchoose id 200 \"Entry 3\"\n", options, transcript, ok));
    EXPECT_NE(transcript.find("list -> 103\n"), std::string::npos) << transcript;
}

std::vector<std::string> ScriptNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(E2eDir() / "scripts"))
        if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A corpus picture opened, mirrored and saved through the program's own dialog in every format at every depth
// it allows: each written file reads the same in netpbm, ImageMagick, GraphicsMagick and Lumora's own reader,
// which shows what the window showed.
TEST(SaveRoundTrip, EveryFormatAndDepthReadsTheSameInOtherPrograms) {
    struct Form {
        const char* name;
        const char* format;
        const char* depth;
        bool interlace;
        const char* extension;
        const char* netpbm;
    };
    const Form forms[] = {
        {"bmp1", "BMP", "1 bpp", false, ".BMP", "bmptopnm"},    {"bmp4", "BMP", "4 bpp", false, ".BMP", "bmptopnm"},
        {"bmp8", "BMP", "8 bpp", false, ".BMP", "bmptopnm"},    {"bmp24", "BMP", "24 bpp", false, ".BMP", "bmptopnm"},
        {"rle4", "RLE 4", "4 bpp", false, ".RLE", "bmptopnm"},  {"rle8", "RLE 8", "8 bpp", false, ".RLE", "bmptopnm"},
        {"gif1", "GIF", "1 bpp", false, ".GIF", "giftopnm"},    {"gif4", "GIF", "4 bpp", false, ".GIF", "giftopnm"},
        {"gif8", "GIF", "8 bpp", false, ".GIF", "giftopnm"},    {"gif8i", "GIF", "8 bpp", true, ".GIF", "giftopnm"},
        {"pcx8", "PCX", "8 bpp", false, ".PCX", "pcxtoppm"},
    };
    const fs::path converter = fs::read_symlink("/proc/self/exe").parent_path() / "lumora-convert";
    ASSERT_TRUE(fs::exists(converter)) << "build lumora-convert";
    const fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "the conformance corpus is not beside the repository";
    testsupport::TempDir out;
    // 252 colours, an odd width, and a height PCX readers take without extra rows.
    fs::copy_file(corpus / "bmpsuite" / "g" / "pal8.bmp", out.path() / "Corpus Picture.bmp");
    std::string script = "display 1024x768\nstart\n";
    for (const Form& f : forms) {
        script += "hook open \"T:\\\\Corpus Picture.bmp\"\nmenu Edit > Mirror\nmenu File > Save...\ntype T:\\" +
                  std::string(f.name) +
                  "\nclick \"Format>>\"\nclick \"" + f.format + "\"\nclick \"" + f.depth + "\"\n" +
                  (f.interlace ? "click \"Interlace GIF\"\n" : "") + "key Enter\n";
    }
    ScriptOptions options;
    options.outputDir = out.path().string();
    RegisterEditHooks(options, out.path().string());
    options.hooks["open"] = OpenHook;
    const std::string drives = "C=/;T=" + out.path().string();
    testsupport::ScopedEnv drivesEnv("LUMORA_DRIVES", drives.c_str());
    std::string transcript;
    bool ok = false;
    ASSERT_TRUE(RunIsolated(script, options, transcript, ok)) << "the run crashed";
    ASSERT_TRUE(ok) << transcript;
    EXPECT_EQ(transcript.find("box:"), std::string::npos) << transcript;

    auto decode = [](const std::string& command, testsupport::RgbImage& image) {
        std::string pnm;
        return testsupport::RunCommand(command, &pnm) == 0 &&
               testsupport::ReadPnm(std::vector<uint8_t>(pnm.begin(), pnm.end()), image);
    };
    auto same = [](const testsupport::RgbImage& a, const testsupport::RgbImage& b) {
        return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
    };
    testsupport::RgbImage mirrored;
    ASSERT_TRUE(decode("'" + converter.string() + "' '" + (out.path() / "Corpus Picture.bmp").string() +
                           "' - 2>/dev/null",
                       mirrored));
    for (int y = 0; y < mirrored.height; ++y)
        for (int x = 0; x < mirrored.width / 2; ++x)
            for (int c = 0; c < 3; ++c)
                std::swap(mirrored.rgb[size_t((y * mirrored.width + x) * 3 + c)],
                          mirrored.rgb[size_t((y * mirrored.width + mirrored.width - 1 - x) * 3 + c)]);
    testsupport::RgbImage shown;
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const std::string file = (out.path() / (std::string(f.name) + f.extension)).string();
        ASSERT_TRUE(fs::exists(file));
        // ImageMagick would take an .RLE file for another kind of picture; it is a bitmap file.
        const std::string kind = std::string(f.extension) == ".RLE" ? "bmp:" : "";
        testsupport::RgbImage ours, netpbm, imageMagick, graphicsMagick;
        ASSERT_TRUE(decode("'" + converter.string() + "' '" + file + "' - 2>/dev/null", ours));
        ASSERT_TRUE(decode(std::string(f.netpbm) + " '" + file + "' 2>/dev/null | ppmtoppm 2>/dev/null", netpbm));
        ASSERT_TRUE(decode("convert '" + kind + file + "' -depth 8 ppm:- 2>/dev/null", imageMagick));
        ASSERT_TRUE(decode("gm convert '" + kind + file + "' -depth 8 ppm:- 2>/dev/null", graphicsMagick));
        EXPECT_EQ(ours.width, 127);
        EXPECT_EQ(ours.height, 64);
        EXPECT_TRUE(same(netpbm, ours)) << "netpbm";
        EXPECT_TRUE(same(imageMagick, ours)) << "ImageMagick";
        EXPECT_TRUE(same(graphicsMagick, ours)) << "GraphicsMagick";
        // Kept at its own 8 bits, the picture is written as it is; brought to another form it takes the colours
        // the display gave it, the same at 24 bits and as RLE 8.
        const std::string name = f.name;
        if (name == "bmp8" || name == "gif8" || name == "gif8i" || name == "pcx8") {
            EXPECT_TRUE(same(ours, mirrored));
        }
        if (name == "bmp24") shown = ours;
        if (name == "rle8") {
            EXPECT_TRUE(same(ours, shown));
        }
    }
}

// A small disk of its own (a tmpfs mount, which needs the right to mount), holding the file a failed save
// must leave as it was.
class SaveFailure : public ::testing::Test {
protected:
    void SetUp() override {
        disk_ = base_.path() / "disk";
        fs::create_directory(disk_);
        if (testsupport::RunCommand("mount -t tmpfs -o size=64k tmpfs '" + disk_.string() + "' 2>/dev/null") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        mounted_ = true;
        // A 16 x 16 picture fits the disk; 27 times larger each way it no longer does.
        std::string transcript;
        ASSERT_TRUE(Run("start\nhook picture old.bmp 16 16 8\n", transcript)) << transcript;
        old_ = testsupport::ReadFileBytes(disk_ / "old.bmp");
        ASSERT_FALSE(old_.empty());
    }
    void TearDown() override {
        if (mounted_) testsupport::RunCommand("umount -l '" + disk_.string() + "'");
    }

    bool Run(const std::string& script, std::string& transcript) {
        ScriptOptions options;
        options.outputDir = base_.path().string();
        RegisterEditHooks(options, disk_.string());
        options.hooks["open"] = OpenHook;
        const std::string drives = "C=/;T=" + disk_.string();
        testsupport::ScopedEnv drivesEnv("LUMORA_DRIVES", drives.c_str());
        bool ok = false;
        return RunIsolated(script, options, transcript, ok) && ok;
    }

    // Opens the old file, makes the picture 27 times larger each way and saves it over the old file as BMP.
    std::string SaveLargerOverOldFile() {
        std::string transcript;
        EXPECT_TRUE(Run("display 1024x768\nstart\nhook open T:\\old.bmp\nmenu Edit > Resize x 3\nmenu Edit > Resize x 3\nmenu Edit > Resize x 3\n"
                        "menu File > Save...\ntype T:\\old\nanswer ok\nkey Enter\nshow caption\nhook files\n",
                        transcript))
            << transcript;
        return transcript;
    }

    testsupport::TempDir base_;
    fs::path disk_;
    bool mounted_ = false;
    std::vector<uint8_t> old_;
};

TEST_F(SaveFailure, AReadOnlyFolderKeepsTheOldFile) {
    ASSERT_EQ(testsupport::RunCommand("mount -o remount,ro '" + disk_.string() + "'"), 0);
    std::string transcript = SaveLargerOverOldFile();
    EXPECT_NE(transcript.find("box: \"Unable to save the specified file\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("caption: Lumora (old.bmp"), std::string::npos) << "the name stays\n" << transcript;
    EXPECT_EQ(testsupport::ReadFileBytes(disk_ / "old.bmp"), old_);
}

// The writers replace a file only once the new one is written whole: a full disk leaves the old one as it was.
TEST_F(SaveFailure, AFullDiskShowsTheMessageAndKeepsNameAndFile) {
    std::string transcript = SaveLargerOverOldFile();
    EXPECT_NE(transcript.find("box: \"Unable to save the specified file\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("caption: Lumora (old.bmp"), std::string::npos) << transcript;
    EXPECT_EQ(testsupport::ReadFileBytes(disk_ / "old.bmp"), old_) << "the old file is changed";
}

INSTANTIATE_TEST_SUITE_P(Scripts, Transcript, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
