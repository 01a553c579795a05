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

std::string ProgramModuleFile() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return "";
    std::filesystem::path data = (folder / LUMORA_DATA_FROM_BIN).lexically_normal();
    if (!std::filesystem::exists(folder / "lumora.hlp", ec) && std::filesystem::exists(data / "lumora.hlp", ec))
        folder = data;
    return (folder / "lumora").string();
}
