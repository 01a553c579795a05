// Printing on the default printer.
#include "printing.h"

int16_t PrinterLevel;

HDC OpenPrinterDC() { return HDC(); }
