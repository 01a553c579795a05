// The fixed colour tables that the dithering resize reduces images to. Index 0 is black in each.
#pragma once

#include "windows.h"

extern const RGBQUAD VgaDitherColors[16];
extern const RGBQUAD AltDitherColors[16];
extern const RGBQUAD WinVgaDitherColors[16];
extern const RGBQUAD BlackWhiteColors[2];
