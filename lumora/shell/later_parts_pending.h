// What the shell calls in subsystems that are not built yet: painting and selection, clipboard, printing,
// the full-screen view and the slide show.
// Each placeholder in later_parts_pending.cpp does nothing; the subsystem that brings the real function
// deletes its placeholder and this declaration moves to that subsystem's header.
#pragma once

#include "windows.h"

void PaintImage(HWND window, HDC dc, int16_t horizontalPosition, int16_t verticalPosition);
void DragNewSelection(HWND window, int16_t x, int16_t y);
void DragMoveSelection(HWND window, int16_t x, int16_t y);
WORD RenderClipboardFormat(UINT format);
HDC OpenPrinterDC();
extern int16_t PrinterLevel;
extern int16_t BandDrawing;

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EnterFullScreen(HWND mainWindow);
extern int16_t FullScreenMaximize;  // one-shot options of the next full-screen view
extern int16_t FullScreenNoStatic;

extern int16_t FileListRemaining;
void LeaveSlideShow(HWND window);
