// Placeholder until opening a file into the document arrives with the viewer: it opens nothing and shows
// no message, and returns 0 (failure), so a file named on the command line ends the program with code 3
// without a box, and the Open command leaves the window empty.
#include "shell.h"

int16_t OpenDocumentFile(HWND) { return 0; }
