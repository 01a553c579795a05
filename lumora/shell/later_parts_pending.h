// What the shell calls in subsystems that are not built yet: clipboard, printing, the full-screen view and the
// slide show. Each placeholder in later_parts_pending.cpp does nothing; the subsystem that brings the real
// function deletes its placeholder and this declaration moves to that subsystem's header.
#pragma once

#include "windows.h"

// Painting, selection, drawing from the file and the display bitmap have their own headers; they are included
// here for the shell's files that still name this header.
#include "image/draw_from_file.h"
#include "image/paint.h"
#include "image/palettes.h"

WORD RenderClipboardFormat(UINT format);
HDC OpenPrinterDC();
extern int16_t PrinterLevel;

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EnterFullScreen(HWND mainWindow);
extern int16_t FullScreenMaximize;  // one-shot options of the next full-screen view
extern int16_t FullScreenNoStatic;

extern int16_t FileListRemaining;
void LeaveSlideShow(HWND window);
// Starts the wait for the next picture of a running slide show; nothing while no show runs.
void ArmSlideTimer(HWND window);
