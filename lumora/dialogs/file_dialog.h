// The file dialog of Open and Save: a name, a pattern or a directory typed or chosen from two lists, and in
// save mode the output format.
#pragma once

#include <string>
#include <vector>

#include "file_dialog_rules.h"
#include "shell/document.h"
#include "windows.h"

namespace exported {
BOOL DLGFNOPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// Runs "DlgOpenBox". `mode`: the OpenFile mode in the low word, the dialog flags in the high word.
// `patterns`: patterns separated by ";". `path`: in, the initial name; out, the chosen name (the full path).
// `formatFlags`: the save-format word, or none for a private one.
// Returns 0 for Cancel or for several files chosen (then FileDialogList holds them), -1 for a name of no
// existing file, else OpenFile's result for the existing file. `path` and `formatFlags` change only when
// the result is not 0.
int RunFileDialog(HWND owner, LPCSTR title, DWORD mode, LPCSTR patterns, char (&path)[kFileNameSize],
                  uint16_t* formatFlags);

// The names chosen together in the last dialog, in list order; empty after a single name or Cancel.
const std::vector<std::string>& FileDialogList();
