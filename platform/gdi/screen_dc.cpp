// Screen contexts for GetDC of no window until the window manager provides GetDC and ReleaseDC; its own
// definitions replace these.
#include "gdi_core.h"

__attribute__((weak)) HDC GetDC(HWND window) {
    HDC dc(gdi::NewDc(gdi::DcObj::Type::Screen));
    if (gdi::DcObj* d = gdi::FindDc(dc)) d->window = window;
    return dc;
}

__attribute__((weak)) int ReleaseDC(HWND, HDC dc) { return GdiReleaseDC(dc) ? 1 : 0; }
