// The screen side of the row sink. The display and window services are not wired yet: drawing and serving
// do nothing, the caption is not set.
#include "row_sink_screen.h"

namespace {
const RowSinkScreenProbe* screenProbe = nullptr;
}

void SetRowSinkScreenProbe(const RowSinkScreenProbe* probe) { screenProbe = probe; }

void DrawSinkRow(const RowSinkRecord& sink) {
    if (screenProbe && screenProbe->drawRow) screenProbe->drawRow(sink);
}

void ShowSinkProgress(LPCSTR caption) {
    if (screenProbe && screenProbe->showProgress) screenProbe->showProgress(caption);
}

BOOL ServeOneMessage() {
    if (screenProbe && screenProbe->serveOne) return screenProbe->serveOne();
    return FALSE;
}
