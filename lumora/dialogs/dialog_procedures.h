// The program's modal dialogs: their procedures and the routines that run them, owned by `owner`.
#pragma once

#include "windows.h"

namespace exported {
BOOL CLIPDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RESIZEDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL OPTIONSDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GAMMADLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL APPABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace exported

// Runs the template with a procedure instance of `procedure`; the dialog's result.
int RunDialog(LPCSTR templateName, HWND owner, DLGPROC procedure);
// 0 Cancel; 1 OK and 2 "Trim", both with SelectionRect set.
int RunClipDialog(HWND owner);
// 1 with ResizeWidth, ResizeHeight and ResizeDitherChoice set, 0 on Cancel.
int RunResizeDialog(HWND owner);
int RunOptionsDialog(HWND owner);
// 1 when OK was pressed with a gamma value entered (PaletteGamma), else 0.
int RunAdjustDialog(HWND owner);
