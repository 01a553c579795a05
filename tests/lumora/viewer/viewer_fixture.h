// A main window made as start-up makes it, pictures written to files, and the screen read back, for the
// tests of opening, painting and drawing from the file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../dib_testing.h"
#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "gdi_control.h"
#include "host/host.h"
#include "image/draw_from_file.h"
#include "image/paint.h"
#include "image/palettes.h"
#include "platform_control.h"
#include "resources/resources.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "test_support.h"

namespace viewertest {

constexpr HINSTANCE kInstance{uint16_t(1)};

struct Rgb24 {
    BYTE r, g, b;
    bool operator==(const Rgb24&) const = default;
};

class ViewerTest : public ::testing::Test {
public:
    void SetUp() override {
        PlatformInit();
        PlatformSetHost(nullptr);
        PlatformHeadlessHost().ClearBeeps();
        GdiResetDisplay();
        PlatformMessageBoxLog().clear();
        PlatformSetMessageBoxAnswerer([this](const MessageBoxRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        RegisterLumoraResources();
        AppInstance = kInstance;
        // Registered anew for each test: the display is made anew, and with it the stock brush.
        UnregisterClass("Lumora", kInstance);
        {
            WNDCLASS wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = exported::WNDPROC;
            wc.hInstance = kInstance;
            wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
            wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
            wc.lpszMenuName = "Lumora";
            wc.lpszClassName = "Lumora";
            ASSERT_TRUE(RegisterClass(&wc));
        }
        DecodeToScreen = 1;
        QuickDither = 0;
        LTEGray = 0;
        DIBOnly = 0;
        CleanBg = 0;
        SVGADisplay = 1;
        BypassBitmap = 0;
        UseDisplayBitmaps = 1;
        NoAutoResize = 1;  // the window keeps its 800 x 600, whatever the picture
        StopRequested = 0;
        QuitRequested = 0;
        CurrentFileName[0] = 0;
        ScreenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
        ScreenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));
        BusyMenu = LoadMenu(kInstance, "bgMenu");
        window = CreateWindow("Lumora", "Lumora", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, HWND(), HMENU(), kInstance,
                              nullptr);
        ASSERT_TRUE(window);
        MainWindow = window;
        ShowWindow(window, SW_SHOWNORMAL);
        Pump();
    }

    void TearDown() override {
        PlatformSetMemoryBudget(0);
        NoAutoResize = 0;
        if (IsWindow(window)) DestroyWindow(window);
        Pump();
        MainWindow = 0;
        DiscardDocument();
        GifDecodePending = 0;
        FullScreenActive = 0;
        FullScreenWindow = 0;
        // Kept for the program's life; a test's end is that life's end.
        if (GammaCompensationTable) LocalFree(GammaCompensationTable);
        GammaCompensationTable = 0;
        GammaCompensationValid = 0;
        PlatformSetMessageBoxAnswerer(nullptr);
    }

    // Lets the window handle what is waiting, as the message loop would.
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::path p = dir / name;
        testsupport::WriteFileBytes(p, bytes);
        return p.string();
    }

    // Writes the packed DIB as a BMP file and frees it.
    std::string WriteBmp(const std::string& name, HGLOBAL dib) {
        std::string path = (dir / name).string();
        EXPECT_TRUE(WriteBmpFile(path.c_str(), dib));
        GlobalFree(dib);
        return path;
    }

    // The file is named as the program sees it, by its DOS path.
    int16_t Open(const std::string& path) {
        std::string dos = PlatformHostToDos(path);
        EXPECT_LT(dos.size(), size_t(kFileNameSize));
        std::strcpy(CurrentFileName, dos.c_str());
        return OpenDocumentFile(window);
    }

    // Opens and paints as the Open command and the next WM_PAINT do.
    void OpenAndShow(const std::string& path) {
        ASSERT_EQ(Open(path), 1) << (boxes.empty() ? "" : boxes.back());
        UpdateWindow(window);
        Pump();
    }

    // The colour the screen shows at a point of the client area.
    Rgb24 ClientPixel(int x, int y) {
        POINT p{int16_t(x), int16_t(y)};
        ClientToScreen(window, &p);
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        GdiScreenRgb(rgb, w, h);
        size_t i = (size_t(p.y) * size_t(w) + size_t(p.x)) * 3;
        return Rgb24{rgb[i], rgb[i + 1], rgb[i + 2]};
    }

    // The client area's pixels, rows top-down.
    std::vector<Rgb24> ClientPixels(int width, int height) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        GdiScreenRgb(rgb, w, h);
        POINT o{0, 0};
        ClientToScreen(window, &o);
        std::vector<Rgb24> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                size_t i = (size_t(o.y + y) * size_t(w) + size_t(o.x + x)) * 3;
                out.push_back(Rgb24{rgb[i], rgb[i + 1], rgb[i + 2]});
            }
        return out;
    }

    std::string Caption() {
        char text[128] = "";
        GetWindowText(window, text, sizeof text);
        return text;
    }

    testsupport::TempDir dir;
    HWND window;
    std::vector<std::string> boxes;
};

// Picture row y (from the top) in one colour per row, colours from a table of `colors` entries (0 is black,
// never used, so a drawn row is never mistaken for an empty one).
inline HGLOBAL RowStripes(int width, int height, int bits, int colors) {
    std::vector<RGBQUAD> table;
    for (int i = 0; i < colors; ++i)
        table.push_back(i == 0 ? dibtest::Rgb(0, 0, 0) : dibtest::Rgb(BYTE(40 + i * 7), BYTE(255 - i * 3), BYTE(i * 5)));
    return dibtest::MakeDib(width, height, bits, table, [colors](int, int y) { return uint32_t(1 + y % (colors - 1)); });
}

}  // namespace viewertest
