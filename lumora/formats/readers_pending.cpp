// Placeholders until the GIF and PCX readers land: every GIF or PCX header is refused, so such files
// fall through to the bitmap path.
#include "gif_reader.h"
#include "pcx_reader.h"

HGLOBAL ReadGifHeader(HFILE) { return 0; }
int DecodeGif(HFILE, BYTE*, BOOL, HDC, const BITMAPINFOHEADER*) { return 0; }
HGLOBAL ReadPcxHeader(HFILE) { return 0; }
void DecodePcx(HFILE, BYTE*, const BITMAPINFOHEADER*) {}
