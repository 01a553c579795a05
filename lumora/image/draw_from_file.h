// Drawing the picture straight from its file, band by band, when the document holds no pixels.
#pragma once

#include "windows.h"

// 1 while a GIF is decoded from its file onto the screen; the main window ignores scroll bars meanwhile.
extern int16_t BandDrawing;

// Draws the picture of CurrentFileName described by DisplayInfo at (x, y) on dc, reading rows from
// ImageDataOffset in bands as large as memory allows and skipping bands outside the paint region. Returns
// the result of closing the file.
HFILE DrawFromFile(HWND window, HDC dc, int16_t x, int16_t y);
