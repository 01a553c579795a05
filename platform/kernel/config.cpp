// The platform's own settings: environment first, then SYSTEM.INI [Lumora] for what the environment leaves.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel.h"
#include "kernel_internal.h"
#include "desktop_host.h"
#include "platform_control.h"

namespace {

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string defaultWindowsDirectory() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/lumora";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/lumora";
    return "/tmp/lumora";
}

std::string systemIniValue(const char* key) {
    char buf[256];
    GetPrivateProfileString("Lumora", key, "", buf, sizeof buf, "SYSTEM.INI");
    return buf;
}

std::string displayWarning;

// WxH or WxHxBITS; what cannot be used is left at the default and said in `displayWarning`.
void parseDisplay(const std::string& text, PlatformSettings& s) {
    displayWarning.clear();
    if (text.empty()) return;
    int w = 0, h = 0, bits = 0;
    char rest = 0;
    int n = std::sscanf(text.c_str(), "%dx%dx%d%c", &w, &h, &bits, &rest);
    char defaults[48];
    std::snprintf(defaults, sizeof defaults, "%dx%dx%d", s.displayWidth, s.displayHeight, s.displayBits);
    if (n < 2 || n == 4 || (n == 2 && text.find_first_not_of("0123456789x") != std::string::npos)) {
        displayWarning = "LUMORA_DISPLAY=" + text + " is not WIDTHxHEIGHT or WIDTHxHEIGHTxBITS; the screen is " +
                           defaults;
        return;
    }
    if (w < 320 || h < 200 || w > 4096 || h > 4096) {
        displayWarning = "LUMORA_DISPLAY=" + text + ": the size must be 320x200 to 4096x4096; the screen is " +
                           defaults;
        return;
    }
    s.displayWidth = w;
    s.displayHeight = h;
    if (n == 3 && bits != 4 && bits != 8) {
        displayWarning = "LUMORA_DISPLAY=" + text + ": the screen can have 4 or 8 bits per pixel; it has " +
                           std::to_string(s.displayBits);
        return;
    }
    if (n == 3) s.displayBits = bits;
}

std::string runningExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// "1", "yes", "true", "on" in any case, as the program reads its own booleans.
bool truthy(const std::string& v) {
    char c = v.empty() ? 0 : kernel_internal::AsciiUpper(v[0]);
    return c == '1' || c == 'Y' || c == 'T' || (c == 'O' && v.size() > 1 && kernel_internal::AsciiUpper(v[1]) == 'N');
}

}  // namespace

const std::string& PlatformDisplayWarning() { return displayWarning; }

PlatformSettings& PlatformConfig() {
    static PlatformSettings settings;
    return settings;
}

void PlatformInit() {
    PlatformSettings& s = PlatformConfig();
    std::string module = s.moduleFile;
    s = PlatformSettings{};
    s.moduleFile = module.empty() ? runningExecutable() : module;
    s.windowsDirectory = envOr("LUMORA_WINDIR", defaultWindowsDirectory());
    kernel_internal::ResetPaths();
    kernel_internal::KeepFileSizeLimitAnError();
    kernel_internal::RemoveStaleProfileTemporaries(s.windowsDirectory);

    // SYSTEM.INI lives in the Windows directory, so it can only fill in what the environment left open.
    auto setting = [](const char* env, const char* key) {
        std::string v = envOr(env, "");
        return v.empty() ? systemIniValue(key) : v;
    };
    parseDisplay(setting("LUMORA_DISPLAY", "Display"), s);
    s.realMode = truthy(setting("LUMORA_REAL_MODE", "RealMode"));
    std::string budget = setting("LUMORA_MEMORY_BUDGET", "MemoryBudget");
    if (uint64_t bytes = 0; PlatformParseByteCount(budget, bytes)) s.memoryBudget = bytes;
    s.drives = setting("LUMORA_DRIVES", "Drives");
    if (s.drives.empty()) s.drives = "C=/";

    // Drive map: "C=/;D=/mnt/d". Only absolute host folders can be drives.
    size_t pos = 0;
    char firstDrive = 0;
    while (pos < s.drives.size()) {
        size_t end = s.drives.find(';', pos);
        if (end == std::string::npos) end = s.drives.size();
        std::string item = s.drives.substr(pos, end - pos);
        if (item.size() >= 3 && item[1] == '=' && item[2] == '/' && std::isalpha(static_cast<unsigned char>(item[0]))) {
            PlatformSetDrive(item[0], item.substr(2));
            if (!firstDrive) firstDrive = item[0];
        }
        pos = end + 1;
    }

    // The current drive and directory: where the host runs us, as the shell would have left them.
    char cwd[4096];
    if (!(::getcwd(cwd, sizeof cwd) && PlatformSetCurrentDirectory(cwd)) && !PlatformSetCurrentDirectory("C:\\") &&
        firstDrive)
        PlatformSetCurrentDirectory(std::string(1, firstDrive) + ":\\");
}

DWORD GetWinFlags() {
    return PlatformConfig().realMode ? (WF_CPU286 | WF_LARGEFRAME) : (WF_PMODE | WF_CPU386 | WF_ENHANCED);
}

int GetModuleFileName(HINSTANCE, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    // The DOS form, upper-cased as Windows reports module names. A program outside every drive is reported
    // at the root of C:, where nothing beside it will be found.
    std::string dos = PlatformHostToDos(PlatformConfig().moduleFile);
    dos = dos.empty() ? "C:\\LUMORA.EXE" : PlatformFullDosPath(dos);
    int n = std::min<int>(int(dos.size()), size - 1);
    std::memcpy(out, dos.data(), size_t(n));
    out[n] = 0;
    return n;
}

UINT GetWindowsDirectory(LPSTR out, UINT size) {
    if (!out || size == 0) return 0;
    std::string dos = PlatformHostToDos(PlatformConfig().windowsDirectory);
    dos = dos.empty() ? PlatformConfig().windowsDirectory : PlatformFullDosPath(dos);
    UINT n = UINT(std::min<size_t>(dos.size(), size - 1));
    std::memcpy(out, dos.data(), n);
    out[n] = 0;
    return n;
}
