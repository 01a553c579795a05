// Mirror, flip and rotate of packed DIBs of 1, 4, 8 or 24 bits per pixel. The colour table never changes.
#pragma once

#include "windows.h"

// Reverses every row in place; false, with nothing changed, when the row buffer cannot be had.
bool MirrorDib(HGLOBAL dib);
// Reverses the order of the rows in place.
void FlipDib(HGLOBAL dib);
// A new DIB holding the picture turned 90 degrees clockwise, or 0 when memory is short.
HGLOBAL RotateDib(HGLOBAL dib);
