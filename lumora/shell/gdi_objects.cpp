#include "gdi_objects.h"

// Until the display's GDI exists there are no palettes or bitmaps to delete; the display brings
// DeleteObject and these call it.
void DeleteDocumentPalette(HPALETTE& palette) { palette = 0; }
void DeleteDocumentBitmap(HBITMAP& bitmap) { bitmap = 0; }
