// Placeholders for the subsystems that are not built yet (see later_parts_pending.h). They change nothing,
// so the shell runs without them until the clipboard, printing, the full-screen view and the slide show arrive.
#include "later_parts_pending.h"

int16_t PrinterLevel;
int16_t FileListRemaining;
int16_t FullScreenMaximize = 1;
int16_t FullScreenNoStatic = 1;

WORD RenderClipboardFormat(UINT) { return 0; }
HDC OpenPrinterDC() { return HDC(); }

LRESULT FullScreenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}
void EnterFullScreen(HWND) {}

void LeaveSlideShow(HWND) {}
void ArmSlideTimer(HWND) {}
