// Printing to the platform's page printer with a PDF file as its port, read back with poppler's tools.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../fixtures/edit_fixture.h"
#include "golden.h"
#include "output/printing.h"

namespace edittest {
namespace {

namespace fs = std::filesystem;

struct Page {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[3 * (size_t(y) * size_t(width) + size_t(x))]; }
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "(" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")";
}

bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// A binary PPM as poppler writes it.
bool ReadPpm(const fs::path& path, Page& page) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> page.width >> page.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return false;
    page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
    in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
    return bool(in);
}

// The first page of `pdf` at 300 dpi, rasterised by "pdftoppm" or by "pdftocairo", which keeps an image's
// pixels exact where pdftoppm lets them bleed a dot to the right and below.
bool Render(const std::string& tool, const fs::path& pdf, Page& page) {
    const std::string prefix = (pdf.parent_path() / tool).string();
    const std::string quoted = "'" + pdf.string() + "' '" + prefix + "'";
    std::string command = tool == "pdftocairo"
                              ? "pdftocairo -r 300 -f 1 -l 1 -singlefile -png " + quoted + " && pngtopnm '" + prefix +
                                    ".png' > '" + prefix + ".ppm'"
                              : "pdftoppm -r 300 -f 1 -l 1 -singlefile " + quoted;
    if (std::system(command.c_str()) != 0) return false;
    return ReadPpm(prefix + ".ppm", page);
}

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

class PrintingTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (!HaveTool("pdftoppm") || !HaveTool("pdftocairo"))
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftocairo) are not installed";
        root_ = fs::temp_directory_path() / ("lumora-print-" + std::to_string(::getpid()));
        dir_ = root_ / "out";
        fs::create_directories(dir_);
        // WIN.INI of its own: test programs running at the same time share the usual one.
        fs::create_directories(root_ / "windows");
        PlatformConfig().windowsDirectory = (root_ / "windows").string();
        pdf_ = dir_ / "page.pdf";
        SetDevice(("PDF Printer,PDFPRINT," + pdf_.string()).c_str());
        StretchPrint = 0;
    }
    void TearDown() override {
        WriteProfileString("windows", "device", nullptr);
        if (PrinterSettings) LocalFree(PrinterSettings);
        PrinterSettings = 0;
        PlatformSetHost(nullptr);
        PlatformHeadlessHost().SetPollHandler(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
        EditTest::TearDown();
    }
    static void SetDevice(const char* value) { WriteProfileString("windows", "device", value); }
    static uint32_t Value(int x, int y) { return uint32_t((x / 7 + y / 5) % 12); }

    fs::path root_;
    fs::path dir_;  // where the printer's files go
    fs::path pdf_;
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
        EXPECT_EQ(page.width, 2550);
        EXPECT_EQ(page.height, 3300);
        Box bled = Inked(page);
        EXPECT_EQ((Box{bled.x, bled.y, bled.width - 1, bled.height - 1}), c.expected);
        ASSERT_TRUE(Render("pdftocairo", pdf_, page));
        EXPECT_EQ(Inked(page), c.expected);
        // The picture's own colours, the selection's part of it (scaled, when stretched).

        const std::vector<RGBQUAD> colors = Distinct(12);
        const RECT& s = c.selection;
        const int width = s.right > s.left ? s.right - s.left : c.width;
        const int height = s.bottom > s.top ? s.bottom - s.top : c.height;
        for (int y = 0; y < c.expected.height; y += 3)
            for (int x = 0; x < c.expected.width; x += 5) {
                const RGBQUAD& want = colors[Value(x * width / c.expected.width + s.left,
                                                   y * height / c.expected.height + s.top)];
                const uint8_t* got = page.at(c.expected.x + x, c.expected.y + y);
                ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}),
                          (std::vector<int>{want.rgbRed, want.rgbGreen, want.rgbBlue}))
                    << x << "," << y;
            }
        fs::remove(pdf_);
    }
    EXPECT_TRUE(IsWindowEnabled(window_));
}

TEST_F(PrintingTest, TheSettingsChoosePaperOrientationAndResolution) {
    struct Case {
        int16_t paper, orientation, dpi;
        int horzRes, vertRes;
    };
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
    const fs::path info = dir_ / "info.txt";
    ASSERT_EQ(std::system(("pdfinfo '" + pdf_.string() + "' > '" + info.string() + "'").c_str()), 0);
    std::ifstream in(info);
    std::string line, pages;
    while (std::getline(in, line))
        if (line.rfind("Pages:", 0) == 0) pages = line.substr(line.find_last_of(' ') + 1);
    EXPECT_EQ(pages, "3");
}

TEST_F(PrintingTest, KeptSettingsFollowTheDefaultPrinter) {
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
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1650 - 74) << "landscape Letter at 150 dpi";
    EXPECT_EQ(PrinterLevel, 2) << "the driver has a set-up dialog";
    DeleteDC(dc);
    EXPECT_EQ(PrinterSettings, block);

    SetDevice(("Other Printer,PDFPRINT," + pdf_.string()).c_str());
    dc = OpenPrinterDC();
    ASSERT_TRUE(dc);
    EXPECT_FALSE(PrinterSettings) << "made for another printer";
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
        ASSERT_TRUE(GdiSaveScreenRectPng(shot.string(), r));
        EXPECT_TRUE(testsupport::MatchesGolden(shot, fs::path(LUMORA_SOURCE_DIR) / "tests/lumora/output/golden" /
                                                         "print-cancel.png"));
        fs::remove(shot);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Command(CMD_PRINT);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(caption.rfind("Lumora (TEST.BMP", 0), 0u) << caption;
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_TRUE(fs::is_empty(dir_)) << "neither the file nor a part of it";
}

// The port "FILE:" asks for the file's name as the job starts; Cancel there prints nothing.
TEST_F(PrintingTest, TheFilePortAsksForTheName) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    SetDevice("PDF Printer,PDFPRINT,FILE:");
    PlatformSetHost(&PlatformHeadlessHost());
    const fs::path chosen = dir_ / "chosen.pdf";
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool asked = false;
        PlatformHeadlessHost().SetPollHandler([&] {
            HWND dialog = GetActiveWindow();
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
    ASSERT_TRUE(Render("pdftocairo", chosen, page));
    EXPECT_EQ(Inked(page), (Box{225, 375, 64, 48}));
}

TEST_F(PrintingTest, WithoutACompleteDevicePrintDoesNothing) {
    Open(dibtest::MakeDib(64, 48, 8, Distinct(12), Value));
    for (const char* device : {"", "PDF Printer", "PDF Printer,PDFPRINT"}) {
        SetDevice(device);
        Command(CMD_PRINT);
        EXPECT_FALSE(OpenPrinterDC()) << device;
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(IsWindowEnabled(window_));
}

}  // namespace
}  // namespace edittest
