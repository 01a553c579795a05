// Library modules: the platform's own drivers, found by name, with their exported entries.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "kernel.h"
#include "platform_control.h"

namespace {

constexpr uint16_t kFirstModule = 0x100;

struct Module {
    std::string name;  // upper case, without folder or extension
    std::map<std::string, FARPROC> entries;
    int uses = 0;
};

std::map<uint16_t, Module>& modules() {
    static std::map<uint16_t, Module> m;
    return m;
}

// "C:\WINDOWS\PDFPRINT.DRV" and "pdfprint" both name PDFPRINT.
std::string baseName(LPCSTR path) {
    std::string s = path ? path : "";
    size_t slash = s.find_last_of("\\/:");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void PlatformRegisterModule(const std::string& name, const std::map<std::string, FARPROC>& entries) {
    std::string key = baseName(name.c_str());
    for (auto& [h, m] : modules())
        if (m.name == key) {
            m.entries = entries;
            return;
        }
    uint16_t handle = uint16_t(kFirstModule + modules().size());
    modules()[handle] = Module{key, entries, 0};
}

HINSTANCE GetModuleHandle(LPCSTR name) {
    std::string key = baseName(name);
    for (const auto& [h, m] : modules())
        if (m.name == key) return HINSTANCE(h);
    return HINSTANCE();
}

HINSTANCE LoadLibrary(LPCSTR fileName) {
    HINSTANCE h = GetModuleHandle(fileName);
    // Windows answers a library it cannot find with a number below 32: 2, file not found.
    if (!h) return HINSTANCE(uint16_t(2));
    ++modules()[h.value].uses;
    return h;
}

void FreeLibrary(HINSTANCE module) {
    auto it = modules().find(module.value);
    if (it != modules().end() && it->second.uses > 0) --it->second.uses;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR entry) {
    auto it = modules().find(module.value);
    if (it == modules().end() || !entry) return nullptr;
    auto e = it->second.entries.find(entry);
    return e == it->second.entries.end() ? nullptr : e->second;
}
