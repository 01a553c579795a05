// What the row sink needs from the screen: drawing a finished row, the progress caption, and one round of
// message service. A probe lets tests watch these calls.
#pragma once

#include <functional>

#include "row_sink.h"

// Draws the current row of the sink at its line y on the sink's device context.
void DrawSinkRow(const RowSinkRecord& sink);
// Sets the caption of the main window.
void ShowSinkProgress(LPCSTR caption);
// Takes one waiting message and dispatches it; FALSE when the queue was empty.
BOOL ServeOneMessage();

struct RowSinkScreenProbe {
    std::function<void(const RowSinkRecord&)> drawRow;
    std::function<void(LPCSTR)> showProgress;
    std::function<BOOL()> serveOne;  // plays a message: TRUE when one was taken
};
// Installs a probe (or none); its functions are called in place of nothing or beside the screen calls.
void SetRowSinkScreenProbe(const RowSinkScreenProbe* probe);
