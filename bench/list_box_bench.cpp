// A list box filled by LB_DIR from a folder of 10,000 entries, then scrolled from end to end a page at a time.
// Reports the time per listed entry and per redraw of the box.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench_support.h"
#include "gdi_control.h"
#include "headless_host.h"
#include "platform_control.h"
#include "windows.h"

namespace {

// The number of files created, which is also the count the filled list box must reach.
constexpr int kEntries = 10000;

// The frame adds no behaviour of its own; it only hosts the list box.
LRESULT frameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The folder of entries mapped as drive L:, and a shown window with a sorted list box on it.
HWND ListBox() {
    // Built once per run: the files, then the platform, the drive mapping and the windows.
    static HWND box = [] {
        std::filesystem::path folder = bench::Folder() / "entries";
        std::filesystem::create_directories(folder);
        // Names run from F100000 to F109999, so all have six digits and sort in the order they
        // were created. Each file holds one byte.
        for (int i = 0; i < kEntries; ++i) std::ofstream(folder / ("F" + std::to_string(100000 + i) + ".GIF")) << "x";
        PlatformInit();
        PlatformSetHost(&PlatformHeadlessHost());
        GdiResetDisplay();
        PlatformResetWindows();
        // Drive L: is mapped to the folder, and the current directory set to its root, so that
        // LB_DIR lists it through a DOS path.
        PlatformSetDrive('L', folder.string());
        PlatformSetCurrentDirectory("L:\\");
        WNDCLASS wc;
        wc.lpfnWndProc = frameProc;
        wc.hInstance = HINSTANCE(uint16_t(1));
        wc.hbrBackground = HBRUSH(uint16_t(COLOR_WINDOW + 1));
        wc.lpszClassName = "BenchFrame";
        RegisterClass(&wc);
        HWND frame = CreateWindow("BenchFrame", "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 400, HWND(),
                                  HMENU(), HINSTANCE(uint16_t(1)), nullptr);
        // LBS_SORT makes each entry be inserted in sorted order. The box is 330 pixels tall.
        HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT, 10, 10,
                                 200, 330, frame, HMENU(uint16_t(1)), HINSTANCE(uint16_t(1)), nullptr);
        // Creation messages are drained so that the first timed iteration does not pay for them.
        MSG m;
        while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
        return list;
    }();
    return box;
}

void BM_ListBoxDirFill(benchmark::State& state) {
    HWND list = ListBox();
    for (auto _ : state) {
        // The box is emptied first so each iteration lists all 10,000 entries afresh; UpdateWindow
        // then includes the repaint in the time.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, LB_DIR, DDL_READWRITE, PtrToLParam("*.*"));
        UpdateWindow(list);
    }
    // Checked after timing: the final count must equal kEntries.
    if (SendMessage(list, LB_GETCOUNT, 0, 0) != kEntries) state.SkipWithError("the folder was not listed whole");
    // kIsRate with kInvert turns entries per second into seconds per entry.
    state.counters["per_entry"] =
        benchmark::Counter(double(state.iterations()) * kEntries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListBoxDirFill)->Unit(benchmark::kMillisecond);

void BM_ListBoxScrollEndToEnd(benchmark::State& state) {
    HWND list = ListBox();
    // Fills the box if the fill benchmark has not already done so, for example when this benchmark
    // runs alone.
    if (SendMessage(list, LB_GETCOUNT, 0, 0) != kEntries) SendMessage(list, LB_DIR, DDL_READWRITE, PtrToLParam("*.*"));
    int64_t redraws = 0;
    for (auto _ : state) {
        SendMessage(list, WM_VSCROLL, SB_TOP, 0);
        UpdateWindow(list);
        int last = -1;
        // The loop stops once a page-down leaves the top index unchanged, that is, at the end of
        // the list. `last` starts at -1, so the first check always passes.
        while (int(SendMessage(list, LB_GETTOPINDEX, 0, 0)) != last) {
            last = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
            SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
            UpdateWindow(list);
            // Counted across all iterations, including the final page-down that does not move. The
            // inverted rate below gives seconds per redraw.
            ++redraws;
        }
    }
    state.counters["per_redraw"] =
        benchmark::Counter(double(redraws), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListBoxScrollEndToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
