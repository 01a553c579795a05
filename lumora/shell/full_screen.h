// The full-screen view of the picture.
#pragma once

#include "windows.h"

// The full-screen window class's procedure: every message takes the default handling.
LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows no full-screen view: the main window stays as it is.
void EnterFullScreen(HWND mainWindow);
// One-shot options of the next full-screen view; the commands that choose a window or no static frame clear
// them before they enter it.
extern int16_t FullScreenMaximize;
extern int16_t FullScreenNoStatic;
