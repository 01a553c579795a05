// What serving the queue costs a long operation: PeekMessage with nothing waiting (the case of every 321st
// pixel of a decode), and a post-retrieve-dispatch round trip.
#include <benchmark/benchmark.h>

#include "gdi_control.h"
#include "headless_host.h"
#include "platform_control.h"
#include "windows.h"

namespace {

// WM_USER is answered here with 0, so the round trip measures routing and not default processing.
LRESULT quietProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return 0;
    return DefWindowProc(h, m, w, l);
}

HWND Window() {
    static HWND h = [] {
        PlatformInit();
        PlatformSetHost(&PlatformHeadlessHost());
        WNDCLASS wc;
        wc.lpfnWndProc = quietProc;
        wc.hInstance = HINSTANCE(uint16_t(1));
        wc.lpszClassName = "Bench";
        RegisterClass(&wc);
        HWND w = CreateWindow("Bench", "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, HWND(), HMENU(),
                              HINSTANCE(uint16_t(1)), nullptr);
        // Creation messages are drained so the queue is empty when timing starts.
        MSG m;
        while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
        return w;
    }();
    return h;
}

void BM_PeekEmptyQueue(benchmark::State& state) {
    Window();
    MSG m;
    // Nothing is waiting, so each call finds no message; this times the bare check.
    for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
}
BENCHMARK(BM_PeekEmptyQueue);

void BM_PostPeekDispatch(benchmark::State& state) {
    HWND h = Window();
    MSG m;
    for (auto _ : state) {
        // One message is posted, taken off the queue and dispatched, leaving the queue empty again
        // for the next iteration.
        PostMessage(h, WM_USER, 0, 0);
        PeekMessage(&m, HWND(), 0, 0, PM_REMOVE);
        DispatchMessage(&m);
    }
}
BENCHMARK(BM_PostPeekDispatch);

}  // namespace

BENCHMARK_MAIN();
