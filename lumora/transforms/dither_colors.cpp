/*
 * Holds the fixed colour tables that ResizeDib dithers to: three of 16 entries and one of 2.
 */
#include "dither_colors.h"

namespace {

// The arguments come red, green, blue, but RGBQUAD stores blue, green, red and a reserved byte,
// which is set to 0 here.
constexpr RGBQUAD rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

}  // namespace

const RGBQUAD VgaDitherColors[16] = {
    rgb(0, 0, 0),     rgb(255, 255, 255), rgb(170, 0, 0),     rgb(0, 170, 0),     rgb(170, 170, 0), rgb(0, 0, 170),
    rgb(170, 0, 170), rgb(0, 170, 170),   rgb(128, 128, 128), rgb(255, 0, 0),     rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),   rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(192, 192, 192),
};

const RGBQUAD AltDitherColors[16] = {
    rgb(0, 0, 0),     rgb(255, 255, 255), rgb(128, 0, 0),     rgb(0, 128, 0),     rgb(128, 128, 0), rgb(0, 0, 128),
    rgb(128, 0, 128), rgb(0, 128, 128),   rgb(128, 128, 128), rgb(255, 0, 0),     rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),   rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(192, 192, 192),
};

// ResizeDib searches this table instead of the caller's when WinVGADither is set, while the
// output's colour table is still the caller's.
const RGBQUAD WinVgaDitherColors[16] = {
    rgb(0, 0, 0),      rgb(255, 255, 255), rgb(170, 0, 85),    rgb(0, 170, 85),    rgb(170, 170, 85), rgb(85, 85, 170),
    rgb(170, 85, 170), rgb(85, 170, 170),  rgb(134, 138, 142), rgb(255, 0, 0),     rgb(0, 255, 0),    rgb(255, 255, 0),
    rgb(0, 0, 255),    rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(195, 199, 203),
};

const RGBQUAD BlackWhiteColors[2] = {rgb(0, 0, 0), rgb(255, 255, 255)};
