// Printing to the platform's page printer with a PDF file or a print queue as its port, read back with
// poppler's tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "../fixtures/edit_fixture.h"
#include "golden.h"
#include "scoped_state.h"
#include "output/printing.h"

namespace edittest {
namespace {

namespace fs = std::filesystem;

// One picture as rows of pixels, three bytes (red, green, blue) for each; at() returns the red
// byte of (x, y), so for a width of 4 the pixel (2, 1) starts at index 3 * (1 * 4 + 2) = 18.
struct Page {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[3 * (size_t(y) * size_t(width) + size_t(x))]; }
};

// A rectangle in printer dots; the defaulted == compares all four numbers, and the << below lets a
// failed comparison print both boxes.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "(" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")";
}

// The shell's "command -v" ends with status 0 only when it finds the program on PATH.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// A binary PPM as poppler writes it.
bool ReadPpm(const fs::path& path, Page& page) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> page.width >> page.height >> maxval;
    // Consumes the single whitespace byte that ends the header, so the binary pixel data is read
    // from its first byte.
    in.get();
    // Only 8-bit colour files are accepted; any other magic or maximum value is treated as a
    // failed read.
    if (magic != "P6" || maxval != 255) return false;
    page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
    in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
    // False when the file ends before the width * height * 3 bytes the header promises.
    return bool(in);
}

// The first page of `pdf` at 300 dpi, rasterised by "pdftoppm" or by "pdftocairo", which keeps an image's
// pixels exact where pdftoppm lets them bleed a dot to the right and below.
bool Render(const std::string& tool, const fs::path& pdf, Page& page) {
    // The output is named after the tool (pdftoppm.ppm or pdftocairo.ppm) beside the PDF, so the
    // two renderings of one file do not overwrite each other.
    const std::string prefix = (pdf.parent_path() / tool).string();
    const std::string quoted = "'" + pdf.string() + "' '" + prefix + "'";
    // pdftocairo writes a PNG, which pngtopnm turns into the same PPM form that pdftoppm writes
    // with -singlefile, so both paths end at prefix + ".ppm".
    std::string command = tool == "pdftocairo"
                              ? "pdftocairo -r 300 -f 1 -l 1 -singlefile -png " + quoted + " && pngtopnm '" + prefix +
                                    ".png' > '" + prefix + ".ppm'"
                              : "pdftoppm -r 300 -f 1 -l 1 -singlefile " + quoted;
    if (std::system(command.c_str()) != 0) return false;
    return ReadPpm(prefix + ".ppm", page);
}

// The smallest box around every pixel that is not pure white; the bounds start inverted, so a
// blank page keeps right at -1 and yields the empty Box{}. Ink only at (3, 5) and (7, 9) gives {3,
// 5, 5, 5}.
Box Inked(const Page& p) {
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[0] == 255 && c[1] == 255 && c[2] == 255) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of pages pdfinfo finds in `pdf`, "" when it cannot read it.
std::string PageCount(const fs::path& pdf) {
    // pdfinfo's report is written beside the PDF and read back, since std::system gives only the
    // exit status.
    const fs::path info = pdf.string() + ".info";
    if (std::system(("pdfinfo '" + pdf.string() + "' > '" + info.string() + "'").c_str()) != 0) return "";
    std::istringstream in(ReadAll(info));
    std::string line, pages;
    while (std::getline(in, line))
        if (line.rfind("Pages:", 0) == 0) pages = line.substr(line.find_last_of(' ') + 1);
    return pages;
}

class PrintingTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (!HaveTool("pdftoppm") || !HaveTool("pdftocairo"))
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftocairo) are not installed";
        // The process id in the folder's name keeps test programs running at the same time out of
        // each other's files.
        root_ = fs::temp_directory_path() / ("lumora-print-" + std::to_string(::getpid()));
        dir_ = root_ / "out";
        fs::create_directories(dir_);
        // WIN.INI of its own: test programs running at the same time share the usual one.
        fs::create_directories(root_ / "windows");
        PlatformConfig().windowsDirectory = (root_ / "windows").string();
        pdf_ = dir_ / "page.pdf";
        // The device entry is "printer name,driver,port"; here the port is the path of the PDF to
        // write.
        SetDevice(("PDF Printer,PDFPRINT," + pdf_.string()).c_str());
        // Pictures print at their own size unless a case turns stretching on.
        StretchPrint = 0;
    }
    void TearDown() override {
        // Clears the device entry, so the next test starts with no default printer of this one's.
        WriteProfileString("windows", "device", nullptr);
        // Frees a settings block a test handed to PrinterSettings and zeroes it, so no later test
        // sees a freed handle.
        if (PrinterSettings) LocalFree(PrinterSettings);
        PrinterSettings = 0;
        // Drops the headless host and its poll handler, whose lambdas capture locals of the test
        // that has just ended.
        PlatformSetHost(nullptr);
        PlatformHeadlessHost().SetPollHandler(nullptr);
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root_, ec);
        EditTest::TearDown();
    }
    static void SetDevice(const char* value) { WriteProfileString("windows", "device", value); }
    // The colour index of a pixel: it steps every 7 columns and every 5 rows and wraps at 12,
    // matching the 12 colours of Distinct(12). (14, 10) gives 2 + 2 = 4.
    static uint32_t Value(int x, int y) { return uint32_t((x / 7 + y / 5) % 12); }
    // The 64 x 48 picture of the queue tests on the first page of `pdf`, at its place and in its colours.
    static void ExpectSmallPicture(const fs::path& pdf) {
        Page page;
        ASSERT_TRUE(Render("pdftocairo", pdf, page));
        // The 64 x 48 picture sits 225 and 375 dots in: the 75-dot margin plus 150 across and 300
        // down.
        ASSERT_EQ(Inked(page), (Box{225, 375, 64, 48}));
        const std::vector<RGBQUAD> colors = Distinct(12);
        // At its own size each pixel (x, y) of the picture has colour Value(x, y); every 7th row
        // and 5th column is checked.
        for (int y = 0; y < 48; y += 7)
            for (int x = 0; x < 64; x += 5) {
                const RGBQUAD& want = colors[Value(x, y)];
                const uint8_t* got = page.at(225 + x, 375 + y);
                ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}),
                          (std::vector<int>{want.rgbRed, want.rgbGreen, want.rgbBlue}))
                    << x << "," << y;
            }
    }

    fs::path root_;
    fs::path dir_;  // where the printer's files go
    fs::path pdf_;
};

// A port "CUPS:QUEUE" hands the document to CUPS's "lp". Its stand-in, first on PATH, keeps its arguments
// (each ended by a 0 byte) and a copy of the file it was given, says `message` on standard error and ends
// with `status`. The driver's own files go to TMPDIR, a folder of the test's.
class QueuePrintingTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // When the base skipped, the folders and environment below are not set up.
        if (IsSkipped()) return;
        bin_ = root_ / "bin";
        spool_ = root_ / "spool";
        got_ = dir_ / "got.pdf";
        fs::create_directories(bin_);
        fs::create_directories(spool_);
        // TMPDIR points at spool_, so the test can see that the driver's own file is gone after
        // the job.
        tmpdir_.emplace("TMPDIR", spool_.c_str());
        const char* path = std::getenv("PATH");
        // bin_ comes first, so the shell finds the script made by FakeLp before any installed lp;
        // without a PATH a short default follows it.
        path_.emplace("PATH", (bin_.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        // Each test starts with an empty log of message boxes, so its counts cover only its own
        // jobs.
        PlatformMessageBoxLog().clear();
    }
    void TearDown() override {
        // The environment is put back before the base TearDown removes the folders it named.
        path_.reset();
        tmpdir_.reset();
        PrintingTest::TearDown();
    }
    // Writes an executable sh script as lp: printf '%s\0' stores each argument followed by a 0
    // byte, the for loop leaves the last argument (the file) in $last, which is copied to got_,
    // and the script prints `message` on standard error and exits with `status`.
    void FakeLp(int status, const std::string& message = "") {
        const fs::path lp = bin_ / "lp";
        std::ofstream(lp) << "#!/bin/sh\n"
                          << "printf '%s\\0' \"$@\" > '" << (dir_ / "args").string() << "'\n"
                          << "for last in \"$@\"; do :; done\n"
                          << "cp \"$last\" '" << got_.string() << "'\n"
                          << (message.empty() ? "" : "echo '" + message + "' >&2\n") << "exit " << status << "\n";
        // owner_all includes the execute bit, without which the shell could not run the script.
        fs::permissions(lp, fs::perms::owner_all);
    }
    // Splits the argument file at its 0 bytes; as each word ends with one, the loop stops exactly
    // at the end. "-d\0x\0\0" gives {"-d", "x", ""}, so an empty argument survives as an empty
    // word.
    std::vector<std::string> LpArguments() const {
        std::vector<std::string> words;
        std::string all = ReadAll(dir_ / "args");
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\0', at);
            words.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return words;
    }
    // Runs one job through the escape calls with a copy count and returns the result of the last
    // escape that ran, or 0 when no DC could be made; each later escape runs only after the
    // earlier one succeeded, and the DC is deleted in every case.
    static int Print(const char* port, int copies, const std::string& title) {
        DEVMODE mode{};
        mode.dmFields = DM_COPIES;
        mode.dmCopies = int16_t(copies);
        HDC dc = CreateDC("PDFPRINT", "PDF Printer", port, &mode);
        if (!dc) return 0;
        int result = Escape(dc, STARTDOC, int(title.size()), title.c_str(), nullptr);
        RECT r{10, 10, 20, 20};
        // A black square between STARTDOC and NEWFRAME gives the page some ink.
        FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        if (result > 0) result = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        if (result > 0) result = Escape(dc, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(dc);
        return result;
    }

    fs::path bin_;
    fs::path spool_;
    fs::path got_;  // the file lp was given
    // Held in optionals so they are made only after the skip check in SetUp and ended by reset()
    // in TearDown before the base class runs.
    std::optional<testsupport::ScopedEnv> tmpdir_;
    std::optional<testsupport::ScopedEnv> path_;
};

// A printable area of 2400 x 3150 dots at 300 dpi on Letter paper: the page's margin of a quarter inch (75
// dots) comes before every position the program asks for.
TEST_F(PrintingTest, ThePictureLandsWhereAndAsLargeAsThePageRulesSay) {
    struct Case {
        int width, height;
        int16_t stretch;
        RECT selection;
        Box expected;
    };
    // With the aspect kept: 640 x 480 stretched to 2100 wide is 480 * 2100 / 640 = 1575 high; 200
    // x 1000 stretched to 2700 high is 200 * 2700 / 1000 = 540 wide; the selection {10, 20, 110,
    // 70} prints its 100 x 50 pixels.
    const Case cases[] = {
        {640, 480, 0, {}, {75 + 150, 75 + 300, 640, 480}},
        {640, 480, 1, {}, {75 + 150, 75 + 300, 2100, 1575}},
        {200, 1000, 1, {}, {75 + 150, 75 + 300, 540, 2700}},
        {400, 300, 0, {10, 20, 110, 70}, {75 + 150, 75 + 300, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stretch " << c.stretch);
        Open(dibtest::MakeDib(c.width, c.height, 8, Distinct(12), Value));
        SelectionRect = c.selection;
        StretchPrint = c.stretch;
        Command(CMD_PRINT);
        ASSERT_TRUE(fs::exists(pdf_));
        Page page;
        ASSERT_TRUE(Render("pdftoppm", pdf_, page));
        // A Letter sheet of 8.5 x 11 inches at 300 dpi is 2550 x 3300 dots.
        EXPECT_EQ(page.width, 2550);
        EXPECT_EQ(page.height, 3300);
        Box bled = Inked(page);
        // pdftoppm's picture bleeds one dot to the right and below, so one is taken off its width
        // and height before comparing.
        EXPECT_EQ((Box{bled.x, bled.y, bled.width - 1, bled.height - 1}), c.expected);
        ASSERT_TRUE(Render("pdftocairo", pdf_, page));
        EXPECT_EQ(Inked(page), c.expected);
        // The picture's own colours, the selection's part of it (scaled, when stretched).

        const std::vector<RGBQUAD> colors = Distinct(12);
        const RECT& s = c.selection;
        // An empty selection (right not past left, bottom not past top) means the whole picture.
        const int width = s.right > s.left ? s.right - s.left : c.width;
        const int height = s.bottom > s.top ? s.bottom - s.top : c.height;
        for (int y = 0; y < c.expected.height; y += 3)
            for (int x = 0; x < c.expected.width; x += 5) {
                // Maps a page dot back to a source pixel by integer scaling, then adds the
                // selection's origin. In the second case x = 2095 gives 2095 * 640 / 2100 = 638.
                const RGBQUAD& want = colors[Value(x * width / c.expected.width + s.left,
                                                   y * height / c.expected.height + s.top)];
                const uint8_t* got = page.at(c.expected.x + x, c.expected.y + y);
                ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}),
                          (std::vector<int>{want.rgbRed, want.rgbGreen, want.rgbBlue}))
                    << x << "," << y;
            }
        // Removed so the next case's exists check sees a file made by its own print.
        fs::remove(pdf_);
    }
    // The main window is enabled again once printing has finished.
    EXPECT_TRUE(IsWindowEnabled(window_));
}

TEST_F(PrintingTest, TheSettingsChoosePaperOrientationAndResolution) {
    struct Case {
        int16_t paper, orientation, dpi;
        int horzRes, vertRes;
    };
    // Landscape swaps Letter's 2400 x 3150; at 600 dpi A4's full sheet loses 300 dots in each
    // direction, two quarter-inch margins of 150 dots.
    const Case cases[] = {
        {DMPAPER_LETTER, DMORIENT_PORTRAIT, 300, 2400, 3150},
        {DMPAPER_LETTER, DMORIENT_LANDSCAPE, 300, 3150, 2400},
        {DMPAPER_A4, DMORIENT_PORTRAIT, 600, 4961 - 300, 7016 - 300},
        {DMPAPER_A4, DMORIENT_LANDSCAPE, 75, 877 - 36, 620 - 36},
    };
    for (const Case& c : cases) {
        DEVMODE mode{};
        mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
        mode.dmPaperSize = c.paper;
        mode.dmOrientation = c.orientation;
        mode.dmPrintQuality = c.dpi;
        HDC dc = CreateDC("PDFPRINT", "PDF Printer", pdf_.string().c_str(), &mode);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes) << c.paper << " " << c.orientation << " " << c.dpi;
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes) << c.paper << " " << c.orientation << " " << c.dpi;
        DeleteDC(dc);
    }
}

// One drawn frame with a copy count of 3 must leave a file of 3 pages.
TEST_F(PrintingTest, EveryCopyIsAPageOfTheFile) {
    DEVMODE mode{};
    mode.dmFields = DM_COPIES;
    mode.dmCopies = 3;
    HDC dc = CreateDC("PDFPRINT", "PDF Printer", pdf_.string().c_str(), &mode);
    ASSERT_TRUE(dc);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Test", nullptr), 0);
    RECT r{10, 10, 20, 20};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    EXPECT_EQ(PageCount(pdf_), "3");
}

TEST_F(PrintingTest, KeptSettingsFollowTheDefaultPrinter) {
    // A movable local block holding settings whose device name matches the default printer, handed
    // over through PrinterSettings as the program keeps them.
    HLOCAL block = LocalAlloc(LHND, sizeof(DEVMODE));
    auto* mode = static_cast<DEVMODE*>(LocalLock(block));
    std::strcpy(mode->dmDeviceName, "PDF Printer");
    mode->dmFields = DM_ORIENTATION | DM_PRINTQUALITY;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    mode->dmPrintQuality = 150;
    LocalUnlock(block);
    PrinterSettings = block;

    HDC dc = OpenPrinterDC();
    ASSERT_TRUE(dc);
    // Landscape Letter at 150 dpi is 11 * 150 = 1650 dots across, less the margins' 74.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1650 - 74) << "landscape Letter at 150 dpi";
    EXPECT_EQ(PrinterLevel, 2) << "the driver has a set-up dialog";
    DeleteDC(dc);
    // The same block stays in place after the DC is made.
    EXPECT_EQ(PrinterSettings, block);

    // With another printer as default, the kept settings no longer match by device name.
    SetDevice(("Other Printer,PDFPRINT," + pdf_.string()).c_str());
    dc = OpenPrinterDC();
    ASSERT_TRUE(dc);
    EXPECT_FALSE(PrinterSettings) << "made for another printer";
    // Without settings the driver gives portrait Letter at 300 dpi, 2400 dots across.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2400);
    DeleteDC(dc);
}

TEST_F(PrintingTest, CancelLeavesNoFile) {
    Open(dibtest::MakeDib(640, 480, 8, Distinct(12), Value));
    // The user presses Cancel while the driver works: the first time the job serves messages.
    PlatformSetHost(&PlatformHeadlessHost());
    bool pressed = false;
    std::string caption;
    PlatformHeadlessHost().SetPollHandler([&] {
        HWND dialog = GetActiveWindow();
        // Acts once, and only on an active window other than the main one that has a Cancel
        // button.
        if (pressed || dialog == window_ || !GetDlgItem(dialog, IDCANCEL)) return;
        pressed = true;
        char text[60];
        GetWindowText(dialog, text, sizeof text);
        caption = text;
        EXPECT_FALSE(IsWindowEnabled(window_)) << "the main window waits for the job";
        UpdateWindow(dialog);
        RECT r;
        GetWindowRect(dialog, &r);
        const fs::path shot = dir_ / "cancel.png";
        // The dialog's screen area is saved as PNG and compared with the golden picture of it.
        ASSERT_TRUE(GdiSaveScreenRectPng(shot.string(), r));
        EXPECT_TRUE(testsupport::MatchesGolden(shot, fs::path(LUMORA_SOURCE_DIR) / "tests/lumora/output/golden" /
                                                         "print-cancel.png"));
        fs::remove(shot);
        // Posting IDCANCEL to the dialog does what pressing its Cancel button does.
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Command(CMD_PRINT);
    EXPECT_TRUE(pressed);
    // The dialog's caption begins with the main window's caption for the open picture.
    EXPECT_EQ(caption.rfind("Lumora (TEST.BMP", 0), 0u) << caption;
    EXPECT_TRUE(IsWindowEnabled(window_));
    // dir_ is checked empty: cancelling removes the PDF, whole or in part.
    EXPECT_TRUE(fs::is_empty(dir_)) << "neither the file nor a part of it";
}

// The port "FILE:" asks for the file's name as the job starts; Cancel there prints nothing.
TEST_F(PrintingTest, TheFilePortAsksForTheName) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    SetDevice("PDF Printer,PDFPRINT,FILE:");
    PlatformSetHost(&PlatformHeadlessHost());
    const fs::path chosen = dir_ / "chosen.pdf";
    // Cancel runs first, then OK with the same name typed in, so the file may exist only after the
    // second run.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool asked = false;
        PlatformHeadlessHost().SetPollHandler([&] {
            HWND dialog = GetActiveWindow();
            // Waits for a dialog with control 301, the field that receives the file's name.
            if (asked || !GetDlgItem(dialog, 301)) return;
            asked = true;
            char caption[40];
            GetWindowText(dialog, caption, sizeof caption);
            EXPECT_STREQ(caption, "Print To File");
            SetDlgItemText(dialog, 301, chosen.string().c_str());
            PostMessage(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
        });
        Command(CMD_PRINT);
        EXPECT_TRUE(asked);
        EXPECT_EQ(fs::exists(chosen), ok);
        EXPECT_TRUE(IsWindowEnabled(window_));
    }
    Page page;
    // The file from the OK run holds the 64 x 48 picture at 225, 375.
    ASSERT_TRUE(Render("pdftocairo", chosen, page));
    EXPECT_EQ(Inked(page), (Box{225, 375, 64, 48}));
}

// A file that cannot be written fails the job with a box that says why, and nothing of it stays.
TEST_F(PrintingTest, AFileThatCannotBeWrittenSaysWhy) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    struct Case {
        fs::path file;
        rlim_t sizeLimit;
        const char* reason;
    };
    // A folder that does not exist fails at opening; a size limit of 400 bytes fails the writing,
    // so the reason is the system's text for each error.
    const Case cases[] = {
        {dir_ / "nowhere" / "page.pdf", RLIM_INFINITY, "No such file or directory"},
        {pdf_, 400, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PlatformMessageBoxLog().clear();
        SetDevice(("PDF Printer,PDFPRINT," + c.file.string()).c_str());
        {
            // The size limit holds only for this print, not for the test's own files after it.
            testsupport::ScopedFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.ok());
            Command(CMD_PRINT);
        }
        ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
        // The box names the file and the reason, with a full stop at the end.
        EXPECT_EQ(PlatformMessageBoxLog()[0].text, "Cannot write the file " + c.file.string() + ": " + c.reason + ".");
        EXPECT_EQ(PlatformMessageBoxLog()[0].caption, "PDF Printer");
        // No file, whole or in part, stays behind, and the missing folder is not created.
        EXPECT_TRUE(fs::is_empty(dir_));
        EXPECT_TRUE(IsWindowEnabled(window_));
    }
}

TEST_F(PrintingTest, WithoutACompleteDevicePrintDoesNothing) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    // An empty entry, a name alone and a name with a driver all lack the port, so no DC can be
    // opened and nothing prints.
    for (const char* device : {"", "PDF Printer", "PDF Printer,PDFPRINT"}) {
        SetDevice(device);
        Command(CMD_PRINT);
        EXPECT_FALSE(OpenPrinterDC()) << device;
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(IsWindowEnabled(window_));
}

// The queue and title reach lp word for word, whatever they hold; lp makes the copies from one of each page.
TEST_F(QueuePrintingTest, TheQueueGetsThePdfWithItsTitleAsWritten) {
    FakeLp(0);
    struct Case {
        const char* port;
        int copies;
        std::string title;
        std::vector<std::string> options;
    };
    // A title full of quotes, semicolons, backquotes, $ and wildcards, which a shell would act on,
    // must arrive unchanged as one argument.
    const std::string odd = "Lumora (\"my\" pic's; rm -rf ~ $HOME `id` *.BMP)";
    // The prefix "cups:" is matched without regard to case; a queue name starting with "-" still
    // follows -d as its own word; an empty queue name leaves out -d.
    const Case cases[] = {
        {"CUPS:office_laser", 2, odd, {"-d", "office_laser", "-n", "2", "-t", odd}},
        {"cups:-x;y", 1, "", {"-d", "-x;y", "-n", "1", "-t", ""}},
        {"CUPS:", 3, "Page", {"-n", "3", "-t", "Page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ASSERT_GT(Print(c.port, c.copies, c.title), 0);
        std::vector<std::string> words = LpArguments();
        // The last word is the file handed to lp; all words before it are the options.
        ASSERT_EQ(words.size(), c.options.size() + 1);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end() - 1), c.options);
        // The file lies in a folder of its own inside TMPDIR, so its grandparent is spool_.
        EXPECT_EQ(fs::path(words.back()).parent_path().parent_path(), spool_) << words.back();
        // Copies go to lp as -n, so the file has one page however many copies are asked for.
        EXPECT_EQ(PageCount(got_), "1");
        EXPECT_TRUE(fs::is_empty(spool_)) << "the driver's file is gone";
        fs::remove(got_);
    }
    EXPECT_TRUE(PlatformMessageBoxLog().empty());
}

TEST_F(QueuePrintingTest, PrintPutsThePictureOnTheQueuesPage) {
    FakeLp(0);
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    SetDevice("PDF Printer,PDFPRINT,CUPS:office");
    Command(CMD_PRINT);
    std::vector<std::string> words = LpArguments();
    // -d office -n 1 -t, the title and the file make 7 words.
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 5),
              (std::vector<std::string>{"-d", "office", "-n", "1", "-t"}));
    EXPECT_EQ(words[5].rfind("Lumora (TEST.BMP", 0), 0u) << "the window's caption: " << words[5];
    ExpectSmallPicture(got_);
    EXPECT_TRUE(fs::is_empty(spool_));
    EXPECT_TRUE(IsWindowEnabled(window_));
}

// A queue that refuses the job, or no lp at all, fails the job with a box that says why; no file stays.
TEST_F(QueuePrintingTest, AFailedHandOverSaysWhy) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    SetDevice("PDF Printer,PDFPRINT,CUPS:office");
    struct Case {
        int status;  // -1: no lp on PATH
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {1, "lp: The printer or class does not exist.",
         "Cannot print on the print queue office: lp: The printer or class does not exist."},
        {3, "", "Cannot print on the print queue office: \"lp\" ended with status 3"},
        {-1, "",
         "Cannot print on the print queue office: the command \"lp\" was not found (the CUPS client programs are "
         "not installed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlatformMessageBoxLog().clear();
        // A non-negative status gives lp that status and message; -1 removes lp and leaves bin_ as
        // the whole PATH for this one print, so no lp can be found.
        if (c.status >= 0) {
            FakeLp(c.status, c.message);
            Command(CMD_PRINT);
        } else {
            fs::remove(bin_ / "lp");
            testsupport::ScopedEnv path("PATH", bin_.c_str());
            Command(CMD_PRINT);
        }
        ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
        // echo ends lp's message with a newline that the box's text does not have.
        EXPECT_EQ(PlatformMessageBoxLog()[0].text, c.text);
        EXPECT_EQ(PlatformMessageBoxLog()[0].caption, "PDF Printer");
        EXPECT_TRUE(fs::is_empty(spool_));
        EXPECT_TRUE(IsWindowEnabled(window_));
    }
}

// A CUPS scheduler of the test's own: cupsd listens on a socket in the test's folder, lp and lpadmin reach it
// through CUPS_SERVER, and its queue "lumora", a generic PDF printer on Letter paper, writes what it prints to
// a file there. Skipped, saying why, where CUPS is not installed or its scheduler cannot be started.
class CupsPrintingTest : public QueuePrintingTest {
protected:
    static constexpr char kPpd[] = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
    static constexpr int kMostWaits = 600;  // 50 ms each: the scheduler gets half a minute to start or print

    void SetUp() override {
        QueuePrintingTest::SetUp();
        if (IsSkipped()) return;
        if (!HaveTool("lp") || !HaveTool("lpadmin") || !HaveTool("lpstat") || !fs::exists("/usr/sbin/cupsd") ||
            !fs::exists(kPpd))
            GTEST_SKIP() << "CUPS (cupsd, lpadmin, lp, lpstat and cups-filters' generic PDF printer) is not installed";
        cups_ = root_ / "cups";
        // Spool, temporary, cache, state and log folders for the scheduler, all inside the test's
        // folder.
        for (const char* folder : {"spool", "tmp", "cache", "state", "log"}) fs::create_directories(cups_ / folder);
        out_ = dir_ / "printed.pdf";
        const fs::path socket = cups_ / "cups.sock";
        // The scheduler listens only on the socket, without browsing or a web interface, and lets
        // anyone use / and /admin, so lpadmin needs no password.
        std::ofstream(cups_ / "cupsd.conf") << "Listen " << socket.string() << "\nBrowsing No\nWebInterface No\n"
                                            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
        // FileDevice Yes allows the file: device the queue writes to; every root and log is placed
        // under cups_.
        std::ofstream(cups_ / "cups-files.conf")
            << "FileDevice Yes\nServerRoot " << cups_.string() << "\nRequestRoot " << (cups_ / "spool").string()
            << "\nTempDir " << (cups_ / "tmp").string() << "\nCacheDir " << (cups_ / "cache").string()
            << "\nStateDir " << (cups_ / "state").string() << "\nErrorLog " << (cups_ / "log/error_log").string()
            << "\nAccessLog " << (cups_ / "log/access_log").string() << "\nPageLog "
            << (cups_ / "log/page_log").string() << "\nSystemGroup root\n";
        const std::string conf = (cups_ / "cupsd.conf").string(), files = (cups_ / "cups-files.conf").string();
        const std::string said = (cups_ / "cupsd.out").string();
        // The child sends its output to cupsd.out and runs cupsd in the foreground (-f), so the
        // child's pid is the scheduler's; 127 ends it when exec fails.
        scheduler_ = ::fork();
        if (scheduler_ == 0) {
            int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(scheduler_, 0);
        // CUPS_SERVER names the socket, so lp, lpstat and lpadmin started from here reach this
        // scheduler.
        server_.emplace("CUPS_SERVER", socket.c_str());
        bool up = false;
        // Polls up to 600 times 50 ms until the socket exists and lpstat -r succeeds, stopping
        // early when the scheduler has already ended.
        for (int i = 0; i < kMostWaits && !up && !Ended(); ++i) {
            up = fs::exists(socket) && std::system("lpstat -r >/dev/null 2>&1") == 0;
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!up) GTEST_SKIP() << "cupsd did not start: " << ReadAll(said) << ReadAll(cups_ / "log/error_log");
        // Makes the enabled queue "lumora" on a file: device with the generic PDF PPD and Letter
        // paper; its output goes to lpadmin.out for the skip message.
        const std::string add = "lpadmin -p lumora -E -v 'file:" + out_.string() + "' -P " + kPpd +
                                " -o PageSize=Letter >'" + (cups_ / "lpadmin.out").string() + "' 2>&1";
        if (std::system(add.c_str()) != 0)
            GTEST_SKIP() << "lpadmin could not make the queue: " << ReadAll(cups_ / "lpadmin.out");
    }
    void TearDown() override {
        // SIGTERM stops the scheduler and waitpid reaps it before the folders go.
        if (scheduler_ > 0) {
            ::kill(scheduler_, SIGTERM);
            int status = 0;
            ::waitpid(scheduler_, &status, 0);
        }
        server_.reset();
        QueuePrintingTest::TearDown();
    }
    // A waitpid with WNOHANG tells whether the scheduler has exited; once reaped, scheduler_ is
    // zeroed so TearDown neither signals nor waits on that pid again.
    bool Ended() {
        int status = 0;
        if (scheduler_ <= 0 || ::waitpid(scheduler_, &status, WNOHANG) != scheduler_) return false;
        scheduler_ = 0;
        return true;
    }
    // The scheduler prints in the background: true once the queue holds no job and the file is there.
    bool QueueEmptied() {
        const std::string jobs = (cups_ / "jobs.txt").string();
        for (int i = 0; i < kMostWaits; ++i) {
            // lpstat -o lists the queue's unfinished jobs: an empty list and a non-empty output
            // file mean the job is done.
            if (std::system(("lpstat -o lumora >'" + jobs + "' 2>&1").c_str()) == 0 && ReadAll(jobs).empty() &&
                fs::exists(out_) && fs::file_size(out_) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    fs::path cups_;
    fs::path out_;  // what the queue printed
    pid_t scheduler_ = 0;
    std::optional<testsupport::ScopedEnv> server_;
};

TEST_F(CupsPrintingTest, TheSchedulersQueuePrintsThePicture) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    SetDevice("PDF Printer,PDFPRINT,CUPS:lumora");
    Command(CMD_PRINT);
    // The streamed text is evaluated only when the expectation fails, that is when the log has an
    // entry to show.
    EXPECT_TRUE(PlatformMessageBoxLog().empty()) << PlatformMessageBoxLog()[0].text;
    // lp has copied the driver's file to the scheduler, and the driver has removed its own.
    EXPECT_TRUE(fs::is_empty(spool_)) << "lp has sent the file to the scheduler";
    ASSERT_TRUE(QueueEmptied()) << ReadAll(cups_ / "log/error_log");
    ExpectSmallPicture(out_);
}

}  // namespace
}  // namespace edittest
