// lumora-script: runs Lumora on the headless host under a script and prints what a user would see.
//   lumora-script [--out DIR] [--windir DIR] SCRIPT [PROGRAM ARGUMENTS...]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform_control.h"
#include "launcher.h"
#include "script_runner.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: lumora-script [--out DIR] [--windir DIR] SCRIPT [PROGRAM ARGUMENTS...]\n"
                 "  SCRIPT  a file of steps, or - for standard input (format: README, \"Scripted runs\")\n"
                 "  --out DIR     where screenshots named without a folder are written (default: here)\n"
                 "  --windir DIR  the Windows directory to use (default: a fresh empty one per run)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ScriptOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--out")) {
            options.outputDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--windir")) {
            options.windowsDir = std::filesystem::absolute(argv[++i]).string();
        } else {
            return Usage();
        }
    }
    if (i >= argc) return Usage();
    std::string scriptName = argv[i++];

    std::stringstream script;
    if (scriptName == "-") {
        script << std::cin.rdbuf();
    } else {
        std::ifstream in(scriptName);
        if (!in) {
            std::fprintf(stderr, "lumora-script: cannot read %s\n", scriptName.c_str());
            return 2;
        }
        script << in.rdbuf();
    }

    // The program's file is the lumora executable beside this tool; its help file lies there too.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) options.moduleFile = (self.parent_path() / "lumora").string();

    PlatformInit();
    options.commandLine = ProgramCommandLine(argc, argv, i);
    ScriptResult result = RunScript(script.str(), options);
    std::fputs(result.transcript.c_str(), stdout);
    return result.ok ? 0 : 1;
}
