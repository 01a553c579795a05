// Placeholders for the subsystems that are not built yet (see later_parts_pending.h). They change nothing,
// so the shell runs with an empty window until painting, files and the other parts arrive.
#include "later_parts_pending.h"

int16_t PrinterLevel;
int16_t BandDrawing;
int16_t FileListRemaining;
int16_t FullScreenMaximize = 1;
int16_t FullScreenNoStatic = 1;

void PaintImage(HWND, HDC, int16_t, int16_t) {}
void DragNewSelection(HWND, int16_t, int16_t) {}
void DragMoveSelection(HWND, int16_t, int16_t) {}
WORD RenderClipboardFormat(UINT) { return 0; }
HDC OpenPrinterDC() { return HDC(); }

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}
void EnterFullScreen(HWND) {}

void LeaveSlideShow(HWND) {}
