// Printing the picture, or the selection, on the default printer named in WIN.INI.
#pragma once

#include "windows.h"

// A context for the printer WIN.INI's [windows] "device" names ("device,driver,port"), made with the kept
// printer settings, or 0 without a usable printer. Sets PrinterLevel; drops kept settings made for another
// device.
HDC OpenPrinterDC();
// Runs the printer driver's own set-up dialog; 1 when it ended with OK and its settings were kept for the
// next printer context, else 0 with the former settings left as they were.
int16_t RunPrinterSetup(HWND window);
// The picture (or the selection) on one page: one printer dot a pixel, or with StretchPrint as wide as the
// page less an inch, half an inch from the left and an inch from the top. A modeless dialog lets the user
// cancel while the driver works.
void PrintCommand(HWND window);

// 1 once a printer context was made, 2 when its driver also has a set-up dialog of its own.
extern int16_t PrinterLevel;
// The printer settings the driver's set-up dialog returned (a DEVMODE in a local block), or 0.
extern HLOCAL PrinterSettings;

namespace exported {
BOOL PRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABORTPROC(HDC dc, int code);
}  // namespace exported
