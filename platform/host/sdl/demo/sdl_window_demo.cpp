// A small program on the SDL host, for the smoke test: a main window with a menu and scroll bars that closes
// itself after a while. Writes MARKER once the desktop has been shown.
//   sdl-window-demo SECONDS [MARKER]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sdl_host.h"
#include "platform_control.h"
#include "windows.h"

namespace {

// Path from argv[2]; cleared after the first paint, so the file is written at most once.
const char* marker = nullptr;

// Item ids 1 and 2 reach demoProc as the wParam of WM_COMMAND; MF_END marks the last entry of a
// popup and of the menu bar.
const MenuItemTemplate kMenu[] = {
    {MF_POPUP, 0, "&File"}, {MF_END, 1, "E&xit"},
    {MF_POPUP | MF_END, 0, "\b&Help"}, {MF_END, 2, "&About"},
};

LRESULT demoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            TextOut(dc, 10, 10, "Lumora", 6);
            EndPaint(h, &ps);
            // The first WM_PAINT means the window has been drawn on the desktop, so the marker is
            // written then.
            if (marker) {
                std::ofstream(marker) << "shown\n";
                marker = nullptr;
            }
            return 0;
        }
        // Fired by the timer set in main: destroying the window leads to WM_DESTROY and the end of
        // the message loop.
        case WM_TIMER: DestroyWindow(h); return 0;
        case WM_COMMAND:
            // Exit goes through WM_SYSCOMMAND/SC_CLOSE and DefWindowProc rather than destroying
            // the window directly.
            if (w == 1) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (w == 2) MessageBox(h, "Windows Image Viewer/Enhancer", "Lumora", MB_OK | MB_ICONASTERISK);
            return 0;
        // The zero here comes back from main through m.wParam.
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // With "3" the window lives 3000 ms; a non-numeric argument gives 0.
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    marker = argc > 2 ? argv[2] : nullptr;
    PlatformInit();
    std::string why;
    // Without a host nothing can be shown, so main exits with code 2.
    std::unique_ptr<Host> host = CreateSdlHost(&why);
    if (!host) {
        std::fprintf(stderr, "sdl-window-demo: no display (%s)\n", why.c_str());
        return 2;
    }
    PlatformSetHost(host.get());
    // 4 is the number of entries in kMenu.
    RegisterMenuResource("DEMO", kMenu, 4);
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = demoProc;
    wc.hInstance = HINSTANCE(uint16_t(1));
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = "DEMO";
    wc.lpszClassName = "SdlDemo";
    RegisterClass(&wc);
    HWND h = CreateWindow("SdlDemo", "Lumora", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 100, 80, 512, 384, HWND(), HMENU(),
                          HINSTANCE(uint16_t(1)), nullptr);
    SetScrollRange(h, SB_VERT, 0, 50, FALSE);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    SetTimer(h, 1, UINT(seconds * 1000), nullptr);
    MSG m;
    while (GetMessage(&m, HWND(), 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // The host is detached before the unique_ptr destroys it on return.
    PlatformSetHost(nullptr);
    return int(m.wParam);
}
