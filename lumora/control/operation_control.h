// Operation control shared by every long operation: the busy state, the stop and quit requests, and the one
// warning box. Readers, decoders and transforms need only this of the shell.
#pragma once

#include "windows.h"

extern int16_t Busy;
extern int16_t StopRequested;  // 1 = stop; the GIF data reader also sets 1 or -1
extern int16_t QuitRequested;

void EnterBusy(HWND window);
void LeaveBusy(HWND window);

// The windows long work shows itself in: the main window's menu and caption, and the full-screen view while
// it is up.
extern HWND MainWindow;
extern int16_t FullScreenActive;
extern HWND FullScreenWindow;

// Formats like wvsprintf into 130 bytes (cut when longer) and shows it in a warning box; returns 0.
int MessageAlert(LPCSTR format, ...);
constexpr int kMessageAlertSize = 130;
// The box for a step that could not have the memory it needs.
inline void NoMemoryAlert() { MessageAlert("No Memory Available!"); }
