// Profile (INI) files with the semantics a Windows 3.0 program relies on:
// - sections and keys compare ignoring case; the first section of a name is the one that counts, and the
//   first entry of a key in it;
// - a value is the text behind the first '=' with the blanks around it taken off, and one pair of matching
//   quotes around it taken off on reading;
// - a write changes only its own line (the key keeps its spelling in the file), adds a missing key at the end
//   of its section and a missing section at the end of the file; comments, blank lines, unknown lines and
//   the file's line endings stay as they are;
// - a write never leaves a half-written file: the new text goes to a temporary file in the same folder,
//   which is flushed and renamed over the old one. A file that exists but cannot be read is not replaced;
// - a Windows directory without WIN.INI reads as if it held the platform's new one, and the first write
//   makes the file from it: the page printer as the default printer, so printing works from the first start.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kernel.h"
#include "kernel_internal.h"
#include "platform_control.h"

using kernel_internal::SameIgnoringCase;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The WIN.INI the platform makes, with the printer lines Windows kept together: the default device, the
// devices installed, and each one's ports with its two time-outs. The port "FILE:" asks for the file's name.
const char* const kNewWinIni[] = {
    "[windows]",
    "device=PDF Printer,PDFPRINT,FILE:",
    "",
    "[devices]",
    "PDF Printer=PDFPRINT,FILE:",
    "",
    "[PrinterPorts]",
    "PDF Printer=PDFPRINT,FILE:,15,45",
};

// WIN.INI of the Windows directory, as the profile calls without a file or with its bare name reach it.
bool isWinIni(LPCSTR file) { return !file || !*file || SameIgnoringCase(file, "WIN.INI"); }

std::string profilePath(LPCSTR file) {
    std::string name = file && *file ? file : "WIN.INI";
    bool hasDir = name.find('\\') != std::string::npos || name.find('/') != std::string::npos ||
                  (name.size() >= 2 && name[1] == ':');
    if (hasDir) return PlatformDosToHost(name);
    const std::string& dir = PlatformConfig().windowsDirectory;
    if (dir.empty()) return "";
    // An existing file whatever the case of its name, else the name as given.
    return dir + (dir.ends_with('/') ? "" : "/") + kernel_internal::ResolveHostComponent(dir, name);
}

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    std::string eol = "\r\n";        // the file's own line end; a new file gets the DOS one
};

enum class Loaded { Ok, Missing, Unreadable };

Loaded load(const std::string& path, IniText& ini) {
    ini = IniText{};
    if (path.empty()) return Loaded::Missing;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::Missing : Loaded::Unreadable;
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return Loaded::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    size_t firstEnd = text.find('\n');
    if (firstEnd != std::string::npos) ini.eol = firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ini.lines.push_back(line);
        pos = end + 1;
    }
    return Loaded::Ok;
}

// A profile's text; a missing WIN.INI of the Windows directory is the platform's new one.
Loaded loadProfile(const std::string& path, LPCSTR file, IniText& ini) {
    Loaded result = load(path, ini);
    if (result != Loaded::Missing || path.empty() || !isWinIni(file)) return result;
    ini.lines.assign(std::begin(kNewWinIni), std::end(kNewWinIni));
    return Loaded::Ok;
}

// The text of a line as the parser sees it: a byte-order mark at the start of the file does not count.
std::string parsed(const IniText& ini, size_t i) {
    const std::string& line = ini.lines[i];
    return i == 0 && line.starts_with(kBom) ? trim(line.substr(kBom.size())) : trim(line);
}

bool sectionHeader(const std::string& t, std::string& name) {
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value"; comment lines (';') and lines without '=' are not entries.
bool entry(const std::string& t, std::string& key, std::string& value) {
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

// Lines [begin, end) of the first section of that name; false when there is none.
bool findSection(const IniText& ini, const std::string& section, size_t& header, size_t& begin, size_t& end) {
    std::string name;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (!sectionHeader(parsed(ini, i), name) || !SameIgnoringCase(name, section)) continue;
        header = i;
        begin = i + 1;
        end = begin;
        while (end < ini.lines.size() && !sectionHeader(parsed(ini, end), name)) ++end;
        return true;
    }
    return false;
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool findValue(LPCSTR file, const std::string& section, const std::string& key, std::string& value) {
    IniText ini;
    if (loadProfile(profilePath(file), file, ini) != Loaded::Ok) return false;
    size_t header, begin, end;
    if (!findSection(ini, section, header, begin, end)) return false;
    std::string k, v;
    for (size_t i = begin; i < end; ++i) {
        if (entry(parsed(ini, i), k, v) && SameIgnoringCase(k, key)) {
            value = unquote(v);
            return true;
        }
    }
    return false;
}

// Names each followed by a 0, the list ended by a second 0, cut to the buffer as Windows does: when the
// list does not fit, the result is size - 2 and the buffer still ends with two zeros.
int copyList(const std::vector<std::string>& names, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::string list;
    for (const auto& n : names) list += n + '\0';
    size_t room = size_t(size) - 1;
    if (list.size() <= room) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = 0;
        return int(list.size());
    }
    std::memcpy(out, list.data(), size_t(size) - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

int copyOut(const std::string& value, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    int n = int(std::min<size_t>(value.size(), size_t(size) - 1));
    std::memcpy(out, value.data(), size_t(n));
    out[n] = 0;
    return n;
}

// A value or key is one line of the file: it ends at the first line break.
std::string oneLine(LPCSTR text) {
    std::string s = text;
    size_t cut = s.find_first_of("\r\n");
    return cut == std::string::npos ? s : s.substr(0, cut);
}

void makeFolders(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
}

bool writeAtomically(std::string path, const IniText& ini) {
    // Through a symbolic link, replace the file it names and keep the link.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    std::string dir = path.substr(0, path.rfind('/'));
    if (!dir.empty()) makeFolders(dir);
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;

    std::string text;
    for (const auto& line : ini.lines) text += line + ini.eol;
    std::string tmp = path + ".~" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    if (int d = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

// key 0 deletes the section; value 0 deletes the key.
bool writeValue(LPCSTR file, LPCSTR sectionText, LPCSTR keyText, LPCSTR valueText) {
    const std::string path = profilePath(file);
    if (path.empty() || !sectionText) return false;
    IniText ini;
    if (loadProfile(path, file, ini) == Loaded::Unreadable) return false;
    std::string section = oneLine(sectionText);
    size_t header, begin, end;
    bool found = findSection(ini, section, header, begin, end);

    if (!keyText) {
        if (!found) return true;
        ini.lines.erase(ini.lines.begin() + long(header), ini.lines.begin() + long(end));
        return writeAtomically(path, ini);
    }
    std::string key = oneLine(keyText);
    if (!found) {
        if (!valueText) return true;
        if (!ini.lines.empty() && !trim(ini.lines.back()).empty()) ini.lines.push_back("");
        ini.lines.push_back("[" + section + "]");
        ini.lines.push_back(key + "=" + oneLine(valueText));
        return writeAtomically(path, ini);
    }

    bool changed = false, done = false;
    std::string k, v;
    for (size_t i = begin; i < end;) {
        if (!entry(parsed(ini, i), k, v) || !SameIgnoringCase(k, key)) {
            ++i;
            continue;
        }
        if (!valueText || done) {
            // Deleting takes away every entry of the key, so no later one comes to light.
            ini.lines.erase(ini.lines.begin() + long(i));
            --end;
            changed = true;
            continue;
        }
        ini.lines[i] = k + "=" + oneLine(valueText);
        done = changed = true;
        ++i;
    }
    if (valueText && !done) {
        // At the end of the section, before the blank lines that part it from the next one.
        size_t at = end;
        while (at > begin && trim(ini.lines[at - 1]).empty()) --at;
        ini.lines.insert(ini.lines.begin() + long(at), key + "=" + oneLine(valueText));
        changed = true;
    }
    return changed ? writeAtomically(path, ini) : true;
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size, LPCSTR file) {
    if (!out || size <= 0) return 0;
    if (!section || !key) {
        // Listing the sections (no section) or the keys of a section (no key).
        std::vector<std::string> names;
        IniText ini;
        if (loadProfile(profilePath(file), file, ini) == Loaded::Ok) {
            size_t header = 0, begin = 0, end = 0;
            bool all = !section;
            if (all || findSection(ini, section, header, begin, end)) {
                if (all) end = ini.lines.size();
                std::string n, k, v;
                for (size_t i = begin; i < end; ++i) {
                    if (all && sectionHeader(parsed(ini, i), n)) names.push_back(n);
                    if (!all && entry(parsed(ini, i), k, v)) names.push_back(k);
                }
            }
        }
        return copyList(names, out, size);
    }
    std::string value;
    if (!findValue(file, section, key, value)) value = def ? def : "";
    return copyOut(value, out, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
    std::string value;
    if (!section || !key || !findValue(file, section, key, value) || value.empty()) return UINT(def);
    // The leading decimal number, like strtol: a value without one gives 0. The result is its low 16 bits.
    const char* p = value.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n <= INT32_MAX) n = n * 10 + (*p - '0');
    if (n > INT32_MAX) n = neg ? -(long long)INT32_MIN : INT32_MAX;
    return UINT(uint16_t(neg ? -n : n));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    return writeValue(file, section, key, value) ? TRUE : FALSE;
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

namespace kernel_internal {

void RemoveStaleProfileTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        // NAME.INI.~PID, as a profile write names its new file.
        std::string name = e->d_name;
        size_t mark = name.rfind(".~");
        if (mark == std::string::npos || mark < 4 || mark + 2 == name.size()) continue;
        if (!SameIgnoringCase(name.substr(mark - 4, 4), ".INI")) continue;
        if (name.find_first_not_of("0123456789", mark + 2) != std::string::npos) continue;
        long pid = std::strtol(name.c_str() + mark + 2, nullptr, 10);
        // A program still running under that id may be writing it.
        if (pid > 0 && pid != long(::getpid()) && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) continue;
        ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(d);
}

}  // namespace kernel_internal
