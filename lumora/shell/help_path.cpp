// Where the help file lies: beside the program.
#include <cstring>

#include "document.h"
#include "shell.h"

void BuildHelpPath(char (&buffer)[128]) {
    int n = GetModuleFileName(AppInstance, buffer, 128);
    if (n < 0) n = 0;
    if (n > 127) n = 127;
    buffer[n] = 0;
    int k = n;
    while (k > 0 && buffer[k] != '\\' && buffer[k] != ':') --k;
    if (k > 0) buffer[k + 1] = 0;
    // A directory of more than 115 characters leaves no room for the name.
    LPCSTR name = k + 13 < 128 ? "lumora.hlp" : "?";
    // Whatever the module name looks like, the buffer is never overrun.
    size_t kept = std::strlen(buffer);
    std::strncat(buffer, name, 127 - kept);
}
