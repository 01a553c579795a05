// The Open, Save and file-list commands: the file dialog's choice carried into the document and the writers.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

// Opens the file `name` (a DOS path) into the document as the Open command opens the one chosen in its
// dialog: 1, or 0 after the document's own message (the window is then left empty). For callers outside
// the menu, such as a file dropped on the window.
int16_t OpenNamedFile(HWND window, LPCSTR name);

// The Open command: the file dialog, then the chosen file or files.
void OpenCommand(HWND window);

// The files chosen together in the Open dialog, handed to the slide show. The document shows the first.
void HandOverFileList(HWND window, const std::vector<std::string>& names);

// The Save command: the file dialog in save mode, the picture brought to the chosen depth and compression,
// then the writer of the chosen format. 0 when the picture could not be brought to that form, else 1.
int16_t SaveCommand(HWND window);
