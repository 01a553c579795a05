/*
 * Deletes a palette or bitmap only if set, then zeroes the handle, so repeat calls do nothing.
 */
#include "gdi_objects.h"

void DeleteDocumentPalette(HPALETTE& palette) {
    if (palette) DeleteObject(palette);
    palette = 0;
}

void DeleteDocumentBitmap(HBITMAP& bitmap) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = 0;
}
