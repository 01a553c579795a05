// Copy and paste of the picture through the clipboard, its data rendered only when asked for.
#pragma once

#include "windows.h"

// Promises CF_DIB, CF_BITMAP and CF_PALETTE on the clipboard with this window as owner; nothing is produced
// until a reader asks, so the selection in force then decides what is rendered. 0 without a picture.
int16_t CopyToClipboard(HWND window);
// The data of one promised format for SetClipboardData: the picture or the selection as a DIB or a bitmap,
// or a copy of the picture's palette. 0 without a picture, for other formats, or when rendering fails.
WORD RenderClipboardFormat(UINT format);
// Makes the clipboard's DIB (or, when it holds no usable one, its bitmap) the document, named
// "<Clipboard>". Nothing changes when the clipboard cannot be opened or holds neither.
void PasteFromClipboard(HWND window);
// Takes over only the clipboard's palette; the picture's colour table stays and no repaint is asked for.
void PasteClipboardPalette(HWND window);
