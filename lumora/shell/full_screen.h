// The full-screen view: the picture alone on a black window without frame, the main window hidden.
#pragma once

#include "windows.h"

// The procedure of the "LumoraZ" window: paints the picture centred on black; a key or click ends the view
// unless an operation runs.
LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the view (maximized, or over the main window's rectangle) and hides the main window; the one-shot
// options are set back afterwards.
void EnterFullScreen(HWND mainWindow);
// One-shot options of the next full-screen view; the commands that choose a window or no static frame clear
// them before they enter it.
extern int16_t FullScreenMaximize;
extern int16_t FullScreenNoStatic;
// The view shown now takes the whole system palette at its first paint (fixed when it is entered).
extern int16_t FullScreenTakesPalette;
