// Printing on the default printer.
#pragma once

#include "windows.h"

// No printer output: gives no printer context, so Print stays as the menu has it.
HDC OpenPrinterDC();
// 1 once a printer context was made, 2 when the driver also has a set-up dialog of its own; without printer
// output it stays 0.
extern int16_t PrinterLevel;
