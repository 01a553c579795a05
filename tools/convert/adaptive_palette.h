// Reduces a picture to the few colours that best represent it (libimagequant), with or without error
// diffusion.
#pragma once

#include <string>

#include "windows.h"

// Replaces `dib` (plain rows of any depth) by a picture of at most `colors` (2..256) colours in the fewest bits
// that hold them: 1, 4 or 8. False with the reason in `why`, `dib` then unchanged.
bool ReduceToAdaptivePalette(HGLOBAL& dib, int colors, bool diffuse, std::string& why);
