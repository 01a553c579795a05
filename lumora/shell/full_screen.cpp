// The full-screen view of the picture.
#include "full_screen.h"

int16_t FullScreenMaximize = 1;
int16_t FullScreenNoStatic = 1;

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

void EnterFullScreen(HWND) {}
