// The full-screen view of the picture.
#include "full_screen.h"

#include "document.h"
#include "gdi_objects.h"
#include "image/paint.h"
#include "image/palettes.h"
#include "shell.h"
#include "slide_show.h"

int16_t FullScreenMaximize = 1;
int16_t FullScreenNoStatic = 1;
int16_t FullScreenTakesPalette;

namespace {

void paintView(HWND window) {
    HDC dc = GetWindowDC(window);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    if (ImageDib && ImagePalette && !OldPalette && FullScreenTakesPalette) {
        OldPalette = ImagePalette;
        ImagePalette = PaletteFromDib(ImageDib);
        SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
    }
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    PaintImage(window, dc, 0, 0);
    EndPaint(window, &ps);
    ReleaseDC(window, dc);
    if (QuitRequested) DestroyWindow(window);
}

// The view goes however it is destroyed (a key, a click, or a quit confirmed while it painted): the static
// colours and the normal palette come back and the main window shows again, so a quit still reaches it.
void leaveView(HWND window) {
    if (OldPalette) {
        HDC dc = GetWindowDC(window);
        SetSystemPaletteUse(dc, SYSPAL_STATIC);
        ReleaseDC(window, dc);
        DeleteDocumentPalette(ImagePalette);
        ImagePalette = OldPalette;
        OldPalette = 0;
        PaletteRefreshPending = 1;
    }
    FullScreenActive = 0;
    FullScreenWindow = 0;
    SetWindowPos(MainWindow, HWND(), 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintView(window);
            return 0;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            // While an operation runs inside the view's paint, keys and clicks leave the view as it is.
            if (!Busy) DestroyWindow(window);
            return 0;
        case WM_PALETTECHANGED:
            if (HWND(wParam) != window) InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_CLOSE:
            // A close request is the program's, asked and answered by the main window.
            PostMessage(MainWindow, WM_CLOSE, 0, 0);
            return 0;
        case WM_DESTROY:
            if (FullScreenActive && window == FullScreenWindow) leaveView(window);
            return 0;
        default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void EnterFullScreen(HWND mainWindow) {
    FullScreenActive = 1;
    FullScreenTakesPalette = FullScreenNoStatic && !SlideShowActive ? 1 : 0;
    RECT r;
    GetWindowRect(mainWindow, &r);
    FullScreenWindow = CreateWindow("LumoraZ", "", 0, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                                    HWND(), HMENU(), AppInstance, nullptr);
    if (FullScreenWindow) {
        LONG style = GetWindowLong(FullScreenWindow, GWL_STYLE);
        SetWindowLong(FullScreenWindow, GWL_STYLE, LONG(DWORD(style) & ~WS_CAPTION));
        ShowWindow(FullScreenWindow, FullScreenMaximize ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        SetWindowPos(mainWindow, HWND(), 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    } else {
        FullScreenActive = 0;
    }
    FullScreenMaximize = 1;
    FullScreenNoStatic = 1;
}
