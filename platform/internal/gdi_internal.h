// What the rest of the platform (USER, hosts) needs from GDI beyond the public calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "gdi_control.h"

// ---- The screen surface ----------------------------------------------------------------------------------
struct GdiScreenInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;   // 8: palette device; 4: 16-colour VGA
    const BYTE* pixels = nullptr;  // one byte per pixel (a system palette index, or a VGA colour 0-15)
    int stride = 0;         // bytes from one row to the next, rows top-down
};
GdiScreenInfo GdiScreen();
// The colours the screen pixels show now: 256 entries on the palette device, 16 on the VGA device.
std::vector<RGBQUAD> GdiSystemColors();

// ---- Display contexts for windows ------------------------------------------------------------------------
// A display context whose logical (0, 0) lies at `origin` on the screen and which draws only inside
// `visible` (screen coordinates, a union of rectangles; empty: nothing visible). `window` is recorded so
// that palette messages can name the window whose context realized a palette. Release with GdiReleaseDC.
HDC GdiCreateWindowDC(HWND window, POINT origin, const std::vector<RECT>& visible);
// Changes the visible area and origin of a window context (the window moved, or BeginPaint clipped it to
// the update region). Application clipping set with IntersectClipRect is kept.
void GdiSetWindowDCArea(HDC dc, POINT origin, const std::vector<RECT>& visible);
HWND GdiDCWindow(HDC dc);
BOOL GdiReleaseDC(HDC dc);  // deletes the context; objects it selected stay alive

// ---- Palette notifications -------------------------------------------------------------------------------
// Called after a realization changed system palette entries, with the window of the realizing context
// (0 for the screen context); USER broadcasts WM_PALETTECHANGED from here.
void GdiSetPaletteChangedHook(std::function<void(HWND realizingWindow)> hook);
// Called just before a realization will change the system palette (WM_PALETTEISCHANGING).
void GdiSetPaletteChangingHook(std::function<void(HWND realizingWindow)> hook);
// Asked by SelectPalette(dc, palette, FALSE): may this window realize in the foreground? Default: yes.
// USER answers "only the active window or its children".
void GdiSetForegroundQuery(std::function<bool(HWND window)> query);

// ---- The page printer ------------------------------------------------------------------------------------
// Asks the user where a job printed to the port "FILE:" goes: the file's DOS or host path, "" to cancel.
void GdiSetPrintFileQuery(std::function<std::string()> query);
// Tells the user that a job failed: the printer's name and what went wrong.
void GdiSetPrintFailureReport(std::function<void(const std::string& printer, const std::string& text)> report);
