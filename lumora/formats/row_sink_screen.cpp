// The screen side of the row sink: finished rows drawn on the device, the progress caption, message service.
#include "row_sink_screen.h"

#include "control/operation_control.h"
#include "dialogs/settings.h"
#include "image/palettes.h"

namespace {
const RowSinkScreenProbe* screenProbe = nullptr;
}

void SetRowSinkScreenProbe(const RowSinkScreenProbe* probe) { screenProbe = probe; }

void DrawSinkRow(const RowSinkRecord& sink) {
    if (screenProbe && screenProbe->drawRow) screenProbe->drawRow(sink);
    const BITMAPINFOHEADER* header = sink.drawingHeader;
    if (!sink.deviceContext || !header || !sink.rowPointer) return;
    HWND window = FullScreenActive ? FullScreenWindow : MainWindow;
    // A minimized window shows nothing, and a row outside the paint region need not be converted.
    if (DWORD(GetWindowLong(window, GWL_STYLE)) & WS_MINIMIZE) return;
    const int32_t y = sink.currentRow;
    RECT row;
    SetRect(&row, 0, y, int16_t(header->biWidth), y + 1);
    if (!RectVisible(sink.deviceContext, &row)) return;
    const BYTE* bits = sink.rowPointer;
    if (sink.quickDitherRow && sink.quickDitherTable) {
        QuickDitherRow(sink.rowPointer, sink.quickDitherRow, UINT(sink.rowStride), int16_t(y), sink.quickDitherTable);
        bits = sink.quickDitherRow;
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
    const int width = int(header->biWidth);
    if (SVGADisplay) {
        SetDIBitsToDevice(sink.deviceContext, 0, y, width, 1, 0, 0, 0, 1, bits, info, DIB_PAL_COLORS);
    } else {
        // The whole picture's rectangle with only this scan supplied.
        const int height = int(header->biHeight);
        SetDIBitsToDevice(sink.deviceContext, 0, 0, width, height, 0, 0, UINT(sink.height - y - 1), 1, bits, info,
                          DIB_PAL_COLORS);
    }
}

void ShowSinkProgress(LPCSTR caption) {
    if (screenProbe && screenProbe->showProgress) screenProbe->showProgress(caption);
    if (MainWindow) SetWindowText(MainWindow, caption);
}

BOOL ServeOneMessage() {
    if (screenProbe && screenProbe->serveOne) return screenProbe->serveOne();
    MSG msg;
    if (!PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) return FALSE;
    if (msg.message == WM_QUIT) {
        // The quit belongs to the message loop: put it back and let the work come to its end.
        PostQuitMessage(int(int16_t(msg.wParam)));
        return FALSE;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return TRUE;
}
