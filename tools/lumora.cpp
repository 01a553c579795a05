// lumora [FILE]: the program in an SDL window. Without a display it says so and points to lumora-script.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdl_host.h"
#include "desktop_host.h"
#include "launcher.h"
#include "platform_control.h"
#include "shell/shell.h"
#include "tool_cli.h"

namespace {

constexpr const char* kTool = "lumora";

// A variable that is set but empty counts as unset, so DISPLAY="" with no Wayland variable means
// no display.
bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int NoDisplay(const std::string& why) {
    std::fprintf(stderr, "lumora: no display to show the window on: %s (lumora-script runs Lumora without one)\n",
                 why.c_str());
    return 1;
}

int Help() {
    std::printf("usage: lumora [FILE]\n"
                "       lumora --help | --version\n"
                "Shows FILE (a BMP, GIF or PCX picture; - reads it from standard input) in Lumora's window.\n"
                "Environment: LUMORA_DISPLAY=WxH[xBITS] the platform screen (default 1024x768x8),\n"
                "LUMORA_WINDIR the folder of WIN.INI and LUMORA.INI (default $XDG_CONFIG_HOME/lumora).\n"
                "Exit status: the program's own exit code; 1 when no display could be opened; 2 usage error.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    bool haveFile = false, optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is one character long and so falls through as a file name; after "--" every
        // argument, even one like "-x", is taken as a file.
        if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") optionsEnd = true;
            else if (arg == "-h" || arg == "--help") return Help();
            else if (arg == "--version") return PrintVersion(kTool);
            else return UsageError(kTool, "unknown option " + arg);
            continue;
        }
        if (haveFile) return UsageError(kTool, "more than one file");
        if (arg.empty()) return UsageError(kTool, "an empty file name");
        file = arg;
        haveFile = true;
    }

    // A named file is checked before the display, so an unreadable file is reported even on a
    // machine with no display; "-" is not checked here.
    if (haveFile && file != "-") {
        if (std::string reason = ReadReason(file); !reason.empty()) {
            std::fprintf(stderr, "lumora: %s: cannot open: %s\n", file.c_str(), reason.c_str());
            return 1;
        }
    }
    if (!HaveDisplay()) return NoDisplay("neither $DISPLAY nor $WAYLAND_DISPLAY is set");

    // A picture on standard input is shown from a file of its own, kept while the program runs; it is read
    // once the program is sure to show it.
    TempFile stdinCopy;
    if (haveFile && file == "-") {
        if (!stdinCopy.ok() || !stdinCopy.Fill(stdin)) {
            std::fprintf(stderr, "lumora: standard input: %s\n", std::strerror(errno));
            return 1;
        }
        // From here on the program sees only the temporary file's path, never "-".
        file = stdinCopy.path();
    }
    PlatformInit();
    if (!PlatformDisplayWarning().empty())
        std::fprintf(stderr, "lumora: warning: %s\n", PlatformDisplayWarning().c_str());
    // GetModuleFileName names the program's file, which its help file lies beside.
    PlatformConfig().moduleFile = ProgramModuleFile();

    std::string why;
    // On failure CreateSdlHost leaves its reason in why, which NoDisplay prints.
    std::unique_ptr<Host> host = CreateSdlHost(&why);
    if (!host) return NoDisplay(why);
    // The platform holds a raw pointer to the host only while LumoraMain runs; it is cleared
    // before the unique_ptr destroys the host on return.
    PlatformSetHost(host.get());
    // An argv-shaped pair lets the same ProgramCommandLine used by lumora-script build the command
    // line from the file alone; with no file the command line is empty.
    char* words[] = {argv[0], file.data()};
    std::string commandLine = haveFile ? ProgramCommandLine(2, words, 1) : "";
    // The value LumoraMain returns becomes this process's exit status.
    int code = LumoraMain(HINSTANCE(uint16_t(1)), HINSTANCE(), commandLine.c_str(), SW_SHOWNORMAL);
    PlatformSetHost(nullptr);
    return code;
}
