// Stand-ins for the few USER calls that GDI and the display code make, used only until the window manager
// is linked in: its own definitions replace these weak ones. GetDC of any window gives a screen context.
#include "gdi_core.h"

__attribute__((weak)) HDC GetDC(HWND window) {
    HDC dc(gdi::NewDc(gdi::DcObj::Type::Screen));
    if (gdi::DcObj* d = gdi::FindDc(dc)) d->window = window;
    return dc;
}

__attribute__((weak)) int ReleaseDC(HWND, HDC dc) { return GdiReleaseDC(dc) ? 1 : 0; }

__attribute__((weak)) HCURSOR LoadCursor(HINSTANCE, LPCSTR) { return HCURSOR(); }
__attribute__((weak)) HCURSOR SetCursor(HCURSOR) { return HCURSOR(); }
__attribute__((weak)) void InvalidateRect(HWND, const RECT*, BOOL) {}
