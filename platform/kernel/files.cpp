// Files: DOS paths mapped onto host folders, and the DOS-style handle calls over POSIX descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kernel.h"
#include "platform_control.h"

namespace {

struct PathState {
    std::array<std::string, 26> drives;  // host folder of each drive, "" when unmapped
    char currentDrive = 'C';
    std::array<std::string, 26> currentDir;  // per drive, DOS form without drive, e.g. "\PICS"
};

PathState& paths() {
    static PathState state;
    return state;
}

int driveIndex(char letter) {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

std::vector<std::string> splitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Normalises "." and ".." away; ".." never climbs above the root.
std::vector<std::string> normalise(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(p);
    }
    return out;
}

// Finds `name` in host folder `dir`: exactly if it exists, else the first case-insensitive match.
std::string resolveComponent(const std::string& dir, const std::string& name) {
    std::string exact = dir + (dir.ends_with('/') ? "" : "/") + name;
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

struct DosPath {
    int drive = -1;
    std::vector<std::string> parts;  // from the drive's root
};

// Parses a DOS path against the current drive and directory. Host paths are not DOS paths.
DosPath parseDos(const std::string& path) {
    PathState& s = paths();
    DosPath p;
    std::string rest = path;
    p.drive = driveIndex(s.currentDrive);
    if (rest.size() >= 2 && rest[1] == ':' && driveIndex(rest[0]) >= 0) {
        p.drive = driveIndex(rest[0]);
        rest = rest.substr(2);
    }
    std::vector<std::string> base;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) base = splitComponents(s.currentDir[size_t(p.drive)]);
    auto more = splitComponents(rest);
    base.insert(base.end(), more.begin(), more.end());
    p.parts = normalise(base);
    return p;
}

bool isHostPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string dosString(const DosPath& p) {
    std::string out(1, char('A' + p.drive));
    out += ":";
    if (p.parts.empty()) out += "\\";
    for (const auto& part : p.parts) out += "\\" + part;
    return out;
}

struct OpenFileEntry {
    int fd = -1;
};

std::vector<OpenFileEntry>& fileTable() {
    static std::vector<OpenFileEntry> table(64);
    return table;
}

int fdOf(HFILE f) {
    auto& t = fileTable();
    if (f < 5 || size_t(f) >= t.size() + 5) return -1;
    return t[size_t(f - 5)].fd;
}

// DOS numbers its first handles for the standard devices; files start at 5.
HFILE addFile(int fd) {
    auto& t = fileTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].fd < 0) {
            t[i].fd = fd;
            return HFILE(i + 5);
        }
    }
    ::close(fd);
    return HFILE_ERROR;
}

}  // namespace

void PlatformSetDrive(char letter, const std::string& hostFolder) {
    int i = driveIndex(letter);
    if (i < 0) return;
    std::string folder = hostFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    paths().drives[size_t(i)] = folder;
}

std::string PlatformDosToHost(const std::string& path) {
    if (isHostPath(path)) return path;
    DosPath p = parseDos(path);
    const std::string& root = paths().drives[size_t(p.drive)];
    if (root.empty()) return "";
    std::string host = root;
    for (const auto& part : p.parts) {
        std::string name = resolveComponent(host, part);
        host += (host.ends_with('/') ? "" : "/") + name;
    }
    return host;
}

std::string PlatformHostToDos(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return "";
    auto hostParts = normalise(splitComponents(hostPath));
    // The drive whose folder is the longest prefix of the path wins.
    int best = -1;
    size_t bestLen = 0;
    std::vector<std::string> bestRoot;
    for (int i = 0; i < 26; ++i) {
        const std::string& root = paths().drives[size_t(i)];
        if (root.empty()) continue;
        auto rootParts = normalise(splitComponents(root));
        if (rootParts.size() > hostParts.size()) continue;
        if (!std::equal(rootParts.begin(), rootParts.end(), hostParts.begin())) continue;
        if (best < 0 || rootParts.size() > bestLen) {
            best = i;
            bestLen = rootParts.size();
        }
    }
    if (best < 0) return "";
    DosPath p;
    p.drive = best;
    p.parts.assign(hostParts.begin() + long(bestLen), hostParts.end());
    return dosString(p);
}

std::string PlatformFullDosPath(const std::string& path) {
    if (isHostPath(path)) {
        std::string dos = PlatformHostToDos(path);
        return dos.empty() ? path : upper(dos);
    }
    return upper(dosString(parseDos(path)));
}

bool PlatformSetCurrentDirectory(const std::string& path) {
    std::string dos = isHostPath(path) ? PlatformHostToDos(path) : path;
    if (dos.empty()) return false;
    DosPath p = parseDos(dos);
    std::string host = PlatformDosToHost(dosString(p));
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    PathState& s = paths();
    s.currentDrive = char('A' + p.drive);
    std::string dir;
    for (const auto& part : p.parts) dir += "\\" + part;
    s.currentDir[size_t(p.drive)] = dir;
    return true;
}

std::string PlatformCurrentDirectory() {
    PathState& s = paths();
    int d = driveIndex(s.currentDrive);
    DosPath p;
    p.drive = d;
    p.parts = splitComponents(s.currentDir[size_t(d)]);
    return upper(dosString(p));
}

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style) {
    OFSTRUCT local;
    if (!of) of = &local;
    of->nErrCode = 0;
    if (!name || !*name) {
        of->nErrCode = 2;
        return HFILE_ERROR;
    }
    std::string full = PlatformFullDosPath(name);
    std::strncpy(of->szPathName, full.c_str(), sizeof of->szPathName - 1);
    of->szPathName[sizeof of->szPathName - 1] = 0;
    std::string host = PlatformDosToHost(name);
    if (host.empty()) {
        of->nErrCode = 15;  // invalid drive
        return HFILE_ERROR;
    }
    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        if (::unlink(host.c_str()) != 0) {
            of->nErrCode = 2;
            return HFILE_ERROR;
        }
        return 1;
    }
    int flags = O_CLOEXEC;
    switch (style & 3) {
        case OF_WRITE: flags |= O_WRONLY; break;
        case OF_READWRITE: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (style & OF_CREATE) flags |= O_CREAT | O_TRUNC | ((style & 3) == OF_READ ? O_RDWR : 0);
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        of->nErrCode = errno == ENOENT ? 2 : errno == EACCES ? 5 : 4;
        return HFILE_ERROR;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        of->nErrCode = 5;
        return HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        ::close(fd);
        return 1;
    }
    return addFile(fd);
}

HFILE _lopen(LPCSTR name, int mode) {
    OFSTRUCT of;
    return OpenFile(name, &of, UINT(mode & 0x73));
}

HFILE _lcreat(LPCSTR name, int) {
    OFSTRUCT of;
    return OpenFile(name, &of, OF_CREATE | OF_READWRITE);
}

UINT _lread(HFILE f, void* buffer, UINT count) {
    int fd = fdOf(f);
    if (fd < 0) return HFILE_IO_ERROR;
    size_t done = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return HFILE_IO_ERROR;
        if (n == 0) break;
        done += size_t(n);
    }
    return UINT(done);
}

UINT _lwrite(HFILE f, const void* buffer, UINT count) {
    int fd = fdOf(f);
    if (fd < 0) return HFILE_IO_ERROR;
    size_t done = 0;
    auto* p = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? UINT(done) : HFILE_IO_ERROR;
        done += size_t(n);
    }
    return UINT(done);
}

LONG _llseek(HFILE f, LONG offset, int origin) {
    int fd = fdOf(f);
    if (fd < 0) return -1;
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd, off_t(offset), whence);
    return r < 0 || r > 0x7FFFFFFF ? -1 : LONG(r);
}

HFILE _lclose(HFILE f) {
    int fd = fdOf(f);
    if (fd < 0) return HFILE_ERROR;
    fileTable()[size_t(f - 5)].fd = -1;
    // A failed close can mean the data never reached the disk; report it.
    return ::close(fd) == 0 ? 0 : HFILE_ERROR;
}
