// Files dropped on a window. A window that accepts files gets WM_DROPFILES when files are let go over it or
// over one of its children: wParam is an HDROP naming them in DOS form; the window reads it with
// DragQueryFile and frees it with DragFinish.
#pragma once

#include "windows.h"

constexpr UINT WM_DROPFILES = 0x0233;
using HDROP = HGLOBAL;
void DragAcceptFiles(HWND window, BOOL accept);
// Copies the name of file `index` into `buffer` (at most size - 1 characters, then a NUL) and returns its
// length without the NUL; with a null buffer, returns the length alone. Index 0xFFFF returns the number of
// files.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);
