// Per-channel gamma curve over a table of RGBQUAD colours.
#pragma once

#include "windows.h"

// Maps `count` entries from `source` into `dest` (which may be the same array); `mask` selects the
// channels: bit 0 blue, bit 1 green, bit 2 red. Reserved bytes of `dest` are left as they are.
void GammaMapColors(int count, float gamma, int mask, const RGBQUAD* source, RGBQUAD* dest);
