// Busy control of long operations. The menu swap and minimizing arrive with the window manager.
#include "document.h"

void EnterBusy(HWND) { Busy = 1; }
void LeaveBusy(HWND) { Busy = 0; }
void ServeOnePaint() {}
