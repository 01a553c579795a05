// A dithering resize of a 4000 x 3000 picture to the 16 VGA colours: called directly, and through the Edit
// menu's frame as the program runs it, with the busy menu, the row sink serving the message queue every 81
// pixels and, when the dither waits for the paint (Decode to Screen), each row drawn on the screen as it is
// made. "Memory DIBs Only" is on, so no display bitmap is made afterwards: what is timed is the resize and
// what surrounds it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.h"
#include "dialogs/settings.h"
#include "gdi_control.h"
#include "headless_host.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "platform_control.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "transforms/dither_colors.h"
#include "transforms/resize.h"

namespace {

using bench::kHeight;
using bench::kWidth;
constexpr HINSTANCE kInstance{uint16_t(1)};

// An 8-bit picture with a 256-colour ramp, smooth enough that the dither has work in every pixel.
HGLOBAL Picture() {
    static HGLOBAL master = [] {
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 256; ++i) table.push_back(RGBQUAD{BYTE(i), BYTE(255 - i), BYTE((i * 3) & 255), 0});
        return bench::MakePicture(8, table, [](int y, BYTE* row) {
            const int stored = kHeight - 1 - y;
            for (int x = 0; x < kWidth; ++x) row[x] = BYTE((x / 16 + stored / 12) & 255);
        });
    }();
    return DuplicateBlock(master);
}

// The program's main window on the headless display, as start-up makes it.
HWND MainWindowForBench() {
    static HWND window = [] {
        PlatformInit();
        PlatformSetHost(nullptr);
        GdiResetDisplay();
        PlatformSetMessageBoxAnswerer([](const MessageBoxRecord&) { return IDNO; });
        RegisterLumoraResources();
        AppInstance = kInstance;
        WNDCLASS wc{};
        wc.lpfnWndProc = exported::WNDPROC;
        wc.hInstance = kInstance;
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        wc.lpszMenuName = "Lumora";
        wc.lpszClassName = "Lumora";
        RegisterClass(&wc);
        ScreenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
        ScreenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));
        BusyMenu = LoadMenu(kInstance, "bgMenu");
        HWND w = CreateWindow("Lumora", "Lumora", WS_OVERLAPPEDWINDOW, 0, 0, ScreenWidth / 2, ScreenHeight / 2, HWND(),
                              HMENU(), kInstance, nullptr);
        MainWindow = w;
        ShowWindow(w, SW_SHOWNORMAL);
        return w;
    }();
    return window;
}

void Pump() {
    MSG msg;
    while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The picture becomes the document as opening a bitmap file leaves it.
void OpenPicture(HWND window) {
    DiscardDocument();
    ImageDib = Picture();
    DisplayInfo = GlobalAlloc(GHND, 40 + 1024);
    auto* d = static_cast<BYTE*>(GlobalLock(DisplayInfo));
    std::memcpy(d, GlobalLock(ImageDib), 40 + 1024);
    GlobalUnlock(ImageDib);
    GlobalUnlock(DisplayInfo);
    ImagePalette = PaletteFromDib(DisplayInfo);
    auto* index = reinterpret_cast<WORD*>(d + 40);
    for (WORD i = 0; i < 256; ++i) index[i] = i;
    DibPalColors = 1;
    ImageLoaded = 1;
    std::strcpy(CurrentFileName, "C:\\PICS\\BIG.BMP");
    FitWindowToImage(window);
    Pump();
}

void BM_DitherDirect(benchmark::State& state) {
    MainWindowForBench();
    for (auto _ : state) {
        state.PauseTiming();
        HGLOBAL source = Picture();
        state.ResumeTiming();
        HGLOBAL result = ResizeDib(source, kWidth, kHeight, VgaDitherColors, 16, HDC(), nullptr);
        state.PauseTiming();
        GlobalFree(source);
        if (!result) {
            state.SkipWithError("the resize failed");
            break;
        }
        GlobalFree(result);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DitherDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// range(0): 0 = the frame dithers at once; 1 = the dither waits for the paint, which draws every row.
void BM_DitherThroughFrame(benchmark::State& state) {
    HWND window = MainWindowForBench();
    DIBOnly = 1;
    DecodeToScreen = int16_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        OpenPicture(window);
        state.ResumeTiming();
        SendMessage(window, WM_COMMAND, CMD_VGA_DITHER, 0);
        Pump();
        state.PauseTiming();
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        bool dithered = h.biBitCount == 4 && DeferredDither.count == 0;
        DiscardDocument();
        DeferredDither = DeferredDitherRecord{};
        if (!dithered) {
            state.SkipWithError("the picture was not dithered");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DitherThroughFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
