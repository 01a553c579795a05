// The platform's own settings: environment first, then SYSTEM.INI [Lumora] for what the environment leaves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel.h"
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

void parseDisplay(const std::string& text, PlatformSettings& s) {
    int w = 0, h = 0, bits = 0;
    int n = std::sscanf(text.c_str(), "%dx%dx%d", &w, &h, &bits);
    if (n >= 2 && w >= 320 && h >= 200 && w <= 4096 && h <= 4096) {
        s.displayWidth = w;
        s.displayHeight = h;
    }
    if (n == 3 && (bits == 4 || bits == 8)) s.displayBits = bits;
}

bool truthy(const std::string& v) { return !v.empty() && (v[0] == '1' || v[0] == 'y' || v[0] == 'Y' || v[0] == 't' || v[0] == 'T'); }

}  // namespace

PlatformSettings& PlatformConfig() {
    static PlatformSettings settings;
    return settings;
}

void PlatformInit() {
    PlatformSettings& s = PlatformConfig();
    std::string module = s.moduleFile;
    s = PlatformSettings{};
    s.moduleFile = module;
    s.windowsDirectory = envOr("LUMORA_WINDIR", defaultWindowsDirectory());

    // SYSTEM.INI lives in the Windows directory, so it can only fill in what the environment left open.
    auto setting = [](const char* env, const char* key) {
        std::string v = envOr(env, "");
        return v.empty() ? systemIniValue(key) : v;
    };
    parseDisplay(setting("LUMORA_DISPLAY", "Display"), s);
    s.realMode = truthy(setting("LUMORA_REAL_MODE", "RealMode"));
    std::string budget = setting("LUMORA_MEMORY_BUDGET", "MemoryBudget");
    if (!budget.empty()) s.memoryBudget = std::strtoull(budget.c_str(), nullptr, 10);
    s.drives = setting("LUMORA_DRIVES", "Drives");
    if (s.drives.empty()) s.drives = "C=/";

    // Drive map: "C=/;D=/mnt/d".
    size_t pos = 0;
    while (pos < s.drives.size()) {
        size_t end = s.drives.find(';', pos);
        if (end == std::string::npos) end = s.drives.size();
        std::string item = s.drives.substr(pos, end - pos);
        if (item.size() >= 3 && item[1] == '=') PlatformSetDrive(item[0], item.substr(2));
        pos = end + 1;
    }
}

DWORD GetWinFlags() {
    return PlatformConfig().realMode ? (WF_CPU286 | WF_LARGEFRAME) : (WF_PMODE | WF_CPU386 | WF_ENHANCED);
}

int GetModuleFileName(HINSTANCE, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    std::string dos = PlatformHostToDos(PlatformConfig().moduleFile);
    if (dos.empty()) dos = "C:\\LUMORA.EXE";
    int n = std::min<int>(int(dos.size()), size - 1);
    std::memcpy(out, dos.data(), size_t(n));
    out[n] = 0;
    return n;
}

UINT GetWindowsDirectory(LPSTR out, UINT size) {
    if (!out || size == 0) return 0;
    std::string dos = PlatformHostToDos(PlatformConfig().windowsDirectory);
    if (dos.empty()) dos = PlatformConfig().windowsDirectory;
    UINT n = UINT(std::min<size_t>(dos.size(), size - 1));
    std::memcpy(out, dos.data(), n);
    out[n] = 0;
    return n;
}
