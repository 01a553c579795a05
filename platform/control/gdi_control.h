// Controls of the display for hosts, tools and tests; the program cannot include them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wintypes.h"

// Builds the display anew from PlatformConfig() (size, and 8 or 4 bits): a black screen, the system
// palette with its static colours, SYSPAL_STATIC. Every GDI object made before is gone. Called on first use.
void GdiResetDisplay();

// The screen as RGB, rows top-down, 3 bytes per pixel, through the colours the system palette holds now.
void GdiScreenRgb(std::vector<uint8_t>& rgb, int& width, int& height);
// Writes the screen (or a rectangle of it, clipped to the screen) as an 8-bit RGB PNG. False on failure.
bool GdiSaveScreenPng(const std::string& hostPath);
bool GdiSaveScreenRectPng(const std::string& hostPath, const RECT& rect);
// Counts every change of the screen's pixels or of the system palette, so a host redraws only when needed.
uint64_t GdiScreenGeneration();
// Live GDI objects (DCs, bitmaps, palettes, brushes, pens) other than stock objects, for leak checks.
int GdiLiveObjects();

// The display driver's RLE decoder for tools: an RLE8 (`bits` 8) or RLE4 (`bits` 4) stream of `size` bytes
// into `height` plain rows of `stride` bytes, bottom-up, at the stream's own depth; pixels the stream leaves
// unset get the value `unset`, and `everyPixelSet` tells whether there were none. False when the stream ends
// without an end of bitmap (what it set stays).
bool GdiDecodeRle(const uint8_t* data, size_t size, int bits, int width, int height, uint8_t unset, uint8_t* rows,
                  size_t stride, bool& everyPixelSet);

// The printer: CreateDC with any driver other than "DISPLAY" gives a page printer of 2400 × 3150 dots at
// 300 dpi. Each finished page (NEWFRAME) goes to this sink as RGB rows, top-down; without a sink it is
// dropped. ENDDOC and ABORTDOC end the document.
struct GdiPrintedPage {
    std::string document;
    int number = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
void GdiSetPrinterSink(std::function<void(const GdiPrintedPage&)> sink);
