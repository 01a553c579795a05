// Palette adjustments: gray levels, contrast, brightness and gamma rewrite only the colour table of a
// picture with one; the table before the first change is kept so that it can be restored.
#pragma once

#include "windows.h"

// The "Gamma Adjust" value of the image-adjustment dialog.
extern float PaletteGamma;

// Keeps a copy of the dib's header and colour table as SavedColorTable, unless one is kept already. False
// only when the copy could not be made for lack of memory (after "No Memory Available!"): the table must then
// stay as it is, or Restore Palette could not bring it back.
bool SaveColorTableOnce(HGLOBAL dib);
// Drops the saved colour table: a dithering resize gives the picture a palette of its own.
void DiscardSavedColors();
// Puts the saved colour table back and drops the copy; nothing without one.
void RestorePalette(HWND window, HGLOBAL dib);
// Gray palettes of 256, 64, 16, 8 or 4 levels, on all three channels.
void GrayPalette(HWND window, HGLOBAL dib, int16_t levels);
// `mask` selects the channels: bit 0 blue, bit 1 green, bit 2 red.
void BrightnessStep(HWND window, HGLOBAL dib, int16_t delta, int16_t mask);
void ContrastStep(HWND window, HGLOBAL dib, int16_t step, int16_t mask);
void GammaPalette(HWND window, HGLOBAL dib, float gamma, int16_t mask);
