// The display header and palette of the document's picture, made again when they no longer fit ImageDib.
#pragma once

#include "windows.h"

// Installs `header` as DisplayInfo with a palette made from it; 1, or 0 when no palette could be made
// (after "CreatePalette() Failed").
int16_t AdoptDisplayInfo(HGLOBAL header);

// Makes the display header, palette and display bitmap describe ImageDib's own size and colours again,
// as opening a file does, when they no longer fit it. The window repaints.
void AdoptImageDibColors();

// A resize that could not be made: the display goes back to describing ImageDib's pixels, the window to
// their size, and the user is told.
void ResizeRefused(HWND window);

// A new display header for ImageDib's colours at width x height. It keeps ImageDib's bit count, which a
// header made from the colour count alone would not always do (16 colours in 8-bit pixels, 24 bits).
HGLOBAL DisplayHeaderForImage(int16_t width, int16_t height);
