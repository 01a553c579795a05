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
#include "desktop_host.h"
#include "launcher.h"
#include "script_runner.h"
#include "tool_cli.h"

namespace {

constexpr const char* kTool = "lumora-script";

int Help() {
    std::printf("usage: lumora-script [--out DIR] [--windir DIR] SCRIPT [PROGRAM ARGUMENTS...]\n"
                "       lumora-script --help | --version\n"
                "Runs Lumora headless, carries out SCRIPT as its user and prints what the user would see.\n"
                "  SCRIPT        a file of steps, or - for standard input (format: README, \"Scripted runs\")\n"
                "  --out DIR     where screenshots named without a folder are written (default: here)\n"
                "  --windir DIR  the Windows directory to use (default: a fresh empty one per run)\n"
                "Exit status: 0 the script ran; 1 a step was wrong or the script could not be read; 2 usage.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ScriptOptions options;
    int i = 1;
    // The loop takes options only until the first argument that does not start with '-', or that
    // is exactly "-" (argv[i][1] != 0 rules it out), so "-" is read as the script name and nothing
    // after the script is ever parsed as an option here.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-h" || arg == "--help") return Help();
        if (arg == "--version") return PrintVersion(kTool);
        if (arg != "--out" && arg != "--windir") return UsageError(kTool, "unknown option " + arg);
        // Both --out and --windir take the next argument as their folder, so "--out" as the last
        // argument is a usage error rather than an empty folder.
        if (i + 1 >= argc) return UsageError(kTool, arg + ": missing folder");
        std::string folder = argv[++i];
        if (folder.empty()) return UsageError(kTool, arg + ": an empty folder name");
        // The output folder is kept as given, while the Windows folder is made absolute against
        // the current directory at parse time.
        if (arg == "--out") options.outputDir = folder;
        else options.windowsDir = std::filesystem::absolute(folder).string();
    }
    if (i >= argc) return UsageError(kTool, "expected a script");
    std::string scriptName = argv[i++];
    if (scriptName.empty()) return UsageError(kTool, "an empty script name");

    std::stringstream script;
    // Standard input is read to its end into memory before the program starts, so the script
    // cannot be fed step by step.
    if (scriptName == "-") {
        script << std::cin.rdbuf();
    } else {
        // A non-empty reason means the file cannot be read; it is checked first so the failure has
        // a message before the stream is opened.
        if (std::string reason = ReadReason(scriptName); !reason.empty()) {
            std::fprintf(stderr, "%s: %s: cannot open: %s\n", kTool, scriptName.c_str(), reason.c_str());
            return 1;
        }
        std::ifstream in(scriptName);
        script << in.rdbuf();
    }

    options.moduleFile = ProgramModuleFile();
    PlatformInit();
    if (!PlatformDisplayWarning().empty())
        std::fprintf(stderr, "lumora-script: warning: %s\n", PlatformDisplayWarning().c_str());
    // Arguments from index i onward, which is past the script name, become the program's own
    // command line.
    options.commandLine = ProgramCommandLine(argc, argv, i);
    ScriptResult result = RunScript(script.str(), options);
    // The transcript is printed whether or not every step succeeded; only the exit status tells
    // them apart.
    std::fputs(result.transcript.c_str(), stdout);
    return result.ok ? 0 : 1;
}
