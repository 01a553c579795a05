// Busy control of long operations: the busy menu, minimizing, and one paint served behind a dialog.
#include "dialogs/settings.h"
#include "document.h"

void EnterBusy(HWND window) {
    Busy = 1;
    if (AutoMin) CloseWindow(window);
    // One slot serves the busy menu and the slide show; whoever finds it taken leaves the menu alone.
    if (!SavedMenu) {
        SavedMenu = GetMenu(window);
        SetMenu(window, BusyMenu);
    }
}

void LeaveBusy(HWND window) {
    Busy = 0;
    if (SavedMenu && !SlideShowActive) {
        SetMenu(window, SavedMenu);
        SavedMenu = 0;
    }
}

void ServeOnePaint() {
    MSG msg;
    if (PeekMessage(&msg, HWND(), WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
