// lumora [FILE]: the program in an SDL window. Without a display it says so and points to lumora-script.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sdl_host.h"
#include "launcher.h"
#include "platform_control.h"
#include "shell/shell.h"

namespace {

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int NoDisplay(const std::string& why) {
    std::fprintf(stderr,
                 "lumora: no display to show the window on%s%s.\n"
                 "To run Lumora without one, use lumora-script (see README, \"Scripted runs\").\n",
                 why.empty() ? "" : ": ", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HaveDisplay()) return NoDisplay("neither $DISPLAY nor $WAYLAND_DISPLAY is set");
    PlatformInit();
    // GetModuleFileName names this file, so the help file is found beside it.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) PlatformConfig().moduleFile = self.string();

    std::string why;
    std::unique_ptr<Host> host = CreateSdlHost(&why);
    if (!host) return NoDisplay(why);
    PlatformSetHost(host.get());
    std::string commandLine = ProgramCommandLine(argc, argv, 1);
    int code = LumoraMain(HINSTANCE(uint16_t(1)), HINSTANCE(), commandLine.c_str(), SW_SHOWNORMAL);
    PlatformSetHost(nullptr);
    return code;
}
