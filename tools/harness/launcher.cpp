// The command line for the program: host paths become DOS paths, everything else passes unchanged.
#include "launcher.h"

#include <filesystem>

#include "platform_control.h"

std::string ProgramCommandLine(int argc, char** argv, int first) {
    std::string line;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        std::error_code ec;
        // A path that names something on the host, or is plainly a host path, is handed over as DOS sees it.
        if (!arg.empty() && (arg[0] == '/' || std::filesystem::exists(arg, ec))) {
            std::string dos = PlatformHostToDos(std::filesystem::absolute(arg, ec).lexically_normal().string());
            if (!dos.empty()) arg = dos;
        }
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}
