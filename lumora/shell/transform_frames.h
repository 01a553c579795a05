// The frames around the picture transforms: each re-captures an RLE picture first, runs the transform on
// ImageDib, takes the result, brings the display header, palette and display bitmap up to date and refits
// the window.
#pragma once

#include "windows.h"

// Resizes by `factor` (multiplying, or dividing when `divide` is set), or to `width` x `height` (fitted
// inside it keeping the proportions when `divide` is set), optionally dithering to `colors` (`count`
// entries). With DecodeToScreen on a dithering resize is left to the next paint (DeferredDither). A size
// outside 1 to 32767 pixels each way is refused with a message and nothing changes.
void ResizeImage(HWND window, int16_t factor, int16_t divide, int16_t width, int16_t height, const RGBQUAD* colors,
                 int16_t count);
// Cuts the picture to SelectionRect.
void TrimImage(HWND window);
// Turns the picture 90 degrees clockwise.
void RotateImage(HWND window);
void MirrorImage(HWND window);
void FlipImage(HWND window);
