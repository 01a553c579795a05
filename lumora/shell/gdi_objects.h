// Deleting the document's GDI objects; a deleted handle is set to 0 in the same step.
#pragma once

#include "windows.h"

void DeleteDocumentPalette(HPALETTE& palette);
void DeleteDocumentBitmap(HBITMAP& bitmap);
