// Placeholders until the PCX reader lands: every PCX header is refused, so such files fall through to the
// bitmap path.
#include "pcx_reader.h"

HGLOBAL ReadPcxHeader(HFILE) { return 0; }
void DecodePcx(HFILE, BYTE*, const BITMAPINFOHEADER*) {}
