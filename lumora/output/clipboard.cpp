// Clipboard data rendered on request.
#include "clipboard.h"

WORD RenderClipboardFormat(UINT) { return 0; }
