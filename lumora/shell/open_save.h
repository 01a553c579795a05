// The Open, Save and file-list commands: the file dialog's choice carried into the document and the writers.
#pragma once

#include "windows.h"

// Opens the file `name` (a DOS path) into the document as the Open command opens the one chosen in its
// dialog: 1, or 0 after the document's own message (the window is then left empty). For callers outside
// the menu, such as a file dropped on the window.
int16_t OpenNamedFile(HWND window, LPCSTR name);

// Opens CurrentFileName into the document, as Open and each picture of a slide show do; ReOpen and Delete
// Current name it afterwards only when it opened, and a running show waits for its next picture.
void OpenCurrentFile(HWND window);

// The Open command: the next name of a slide-show list, or the file dialog and then the chosen file, or a
// slide show of the files chosen together.
void OpenCommand(HWND window);

// The Save command: the file dialog in save mode, the picture brought to the chosen depth and compression,
// then the writer of the chosen format. 0 when the picture could not be brought to that form, else 1.
int16_t SaveCommand(HWND window);
