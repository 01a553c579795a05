// Cutting a rectangle out of a packed DIB.
#pragma once

#include "windows.h"

// A new DIB holding the pixels of `rect` (image coordinates, y from the top, right and bottom
// exclusive), which is first clamped to the image in place. 0 for an empty rectangle, for one that lies
// outside the image (after "Clip Range Out of Bounds"), or when memory is short.
HGLOBAL ClipDib(HGLOBAL dib, RECT* rect);
