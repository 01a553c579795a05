// Turning a Linux command line into the one the program receives.
#pragma once

#include <string>

// Joins the arguments with blanks, each host path given in its DOS form (as the Windows shell hands a
// clicked file over); other arguments pass unchanged. Needs the platform's drive map (PlatformInit).
std::string ProgramCommandLine(int argc, char** argv, int first);

// The host path the program is told is its own file (its folder is where it looks for its help file): the
// lumora executable beside the running tool, or for an installed copy, a name in the installed data folder
// that holds the help file.
std::string ProgramModuleFile();
