// Profile (INI) files: case-insensitive sections and keys, the rest of the file kept as it stands, and
// every write done through a temporary file renamed over the old one.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel.h"
#include "platform_control.h"

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

std::string profilePath(LPCSTR file) {
    std::string name = file ? file : "WIN.INI";
    bool hasDir = name.find('\\') != std::string::npos || name.find('/') != std::string::npos ||
                  (name.size() >= 2 && name[1] == ':');
    if (hasDir) return PlatformDosToHost(name);
    const std::string& dir = PlatformConfig().windowsDirectory;
    if (dir.empty()) return "";
    // Use an existing file whatever its case, else the name as given.
    std::string host = PlatformDosToHost(dir + "/" + name);
    return host;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool sectionHeader(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// Splits "key=value"; comment lines and lines without '=' are not entries.
bool entry(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

bool findValue(const std::string& path, LPCSTR section, LPCSTR key, std::string& value) {
    bool inSection = false;
    for (const auto& line : readLines(path)) {
        std::string name, k, v;
        if (sectionHeader(line, name)) {
            inSection = same(name, section);
        } else if (inSection && entry(line, k, v) && same(k, key)) {
            // Matching quotes around a value are not part of it.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            value = v;
            return true;
        }
    }
    return false;
}

// All keys of a section, each followed by a 0, the list ended by a second 0.
int listKeys(const std::string& path, LPCSTR section, LPSTR out, int size) {
    bool inSection = false;
    std::string list;
    for (const auto& line : readLines(path)) {
        std::string name, k, v;
        if (sectionHeader(line, name))
            inSection = same(name, section);
        else if (inSection && entry(line, k, v))
            list += k + '\0';
    }
    if (size < 2) return 0;
    int n = std::min<int>(int(list.size()), size - 2);
    std::memcpy(out, list.data(), size_t(n));
    out[n] = 0;
    out[n + 1] = 0;
    return n;
}

int copyOut(const std::string& value, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    int n = std::min<int>(int(value.size()), size - 1);
    std::memcpy(out, value.data(), size_t(n));
    out[n] = 0;
    return n;
}

bool writeAtomically(const std::string& path, const std::vector<std::string>& lines) {
    std::string dir = path.substr(0, path.rfind('/'));
    if (!dir.empty()) {
        std::string acc;
        for (size_t i = 1; i <= dir.size(); ++i) {
            if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
        }
    }
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const auto& line : lines) ok = ok && std::fprintf(f, "%s\r\n", line.c_str()) >= 0;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// A 0 key deletes the key; a 0 section... (key and value both 0) deletes the whole section.
bool writeValue(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR value) {
    if (path.empty() || !section) return false;
    std::vector<std::string> lines = readLines(path);
    std::vector<std::string> out;
    bool inSection = false, sectionSeen = false, done = false;
    size_t sectionEnd = 0;
    for (const auto& line : lines) {
        std::string name, k, v;
        if (sectionHeader(line, name)) {
            if (inSection && !done && key && value) {
                // Insert before the blank lines that end the section.
                size_t at = out.size();
                while (at > sectionEnd && trim(out[at - 1]).empty()) --at;
                out.insert(out.begin() + long(at), std::string(key) + "=" + value);
                done = true;
            }
            inSection = same(name, section);
            if (inSection) sectionSeen = true;
            if (inSection && !key) continue;  // drop the section header
            out.push_back(line);
            sectionEnd = out.size();
            continue;
        }
        if (inSection) {
            if (!key) continue;  // deleting the section
            if (entry(line, k, v) && same(k, key)) {
                if (!done && value) out.push_back(k + "=" + value);
                done = true;
                continue;
            }
        }
        out.push_back(line);
        if (inSection && !trim(line).empty()) sectionEnd = out.size();
    }
    if (!done && key && value) {
        if (inSection) {
            size_t at = out.size();
            while (at > sectionEnd && trim(out[at - 1]).empty()) --at;
            out.insert(out.begin() + long(at), std::string(key) + "=" + value);
        } else {
            (void)sectionSeen;
            if (!out.empty() && !trim(out.back()).empty()) out.push_back("");
            out.push_back(std::string("[") + section + "]");
            out.push_back(std::string(key) + "=" + value);
        }
    }
    return writeAtomically(path, out);
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size, LPCSTR file) {
    std::string path = profilePath(file);
    if (!key) return listKeys(path, section ? section : "", out, size);
    std::string value;
    if (path.empty() || !section || !findValue(path, section, key, value)) value = def ? def : "";
    return copyOut(value, out, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
    std::string path = profilePath(file);
    std::string value;
    if (path.empty() || !section || !key || !findValue(path, section, key, value)) return UINT(def);
    // Leading digits count; a value with none gives 0.
    const char* p = value.c_str();
    bool neg = *p == '-';
    if (neg) ++p;
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > 0xFFFF) n = 0xFFFF;
        ++p;
    }
    return UINT(neg ? -n : n);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    return writeValue(profilePath(file), section, key, value) ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size) {
    return GetPrivateProfileString(section, key, def, out, size, "WIN.INI");
}

int GetProfileInt(LPCSTR section, LPCSTR key, int def) {
    return int(int16_t(GetPrivateProfileInt(section, key, def, "WIN.INI")));
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}
