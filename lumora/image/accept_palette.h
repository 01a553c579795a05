// Accept Palette: the adjusted colour table becomes the picture's own, merged, sorted and as small as the
// pixels allow.
#pragma once

#include "windows.h"

// Set only while Alt+F5 runs AcceptPalette: the LTE-gray display colours become the picture's colours.
extern int16_t AcceptWithGrayTable;

constexpr int kColorSlots = 256;

// Counts how often each pixel value occurs in the plain indexed rows that follow `header` and its colour
// table; clears InterlaceGif.
void CountColors(const BITMAPINFOHEADER* header, DWORD (&counts)[kColorSlots]);

// Merges entries of equal colour, drops entries no pixel uses and sorts the rest: the darkest (2 x green +
// blue) first, the brightest second, then by use. A single colour is followed by black or white. Rewrites
// the first `n` entries of the colour table behind `header` and biClrUsed, fills `remap` (old index -> new
// index) and returns the number of entries kept, 0 when no pixel was counted.
int CompactColorTable(BITMAPINFOHEADER* header, UINT n, DWORD (&counts)[kColorSlots], BYTE (&order)[kColorSlots],
                      BYTE (&remap)[kColorSlots]);

// Makes ImageDib's colour table final and stores its pixels in the fewest bits that hold the kept entries;
// the display is rebuilt for the new table. Nothing changes for a picture of 2 colours or fewer, or one
// whose pixels name entries beyond its table.
void AcceptPalette(HWND window);
