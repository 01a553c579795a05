// Clipboard data rendered on request.
#pragma once

#include "windows.h"

// Renders no clipboard data: every format is answered with 0.
WORD RenderClipboardFormat(UINT format);
