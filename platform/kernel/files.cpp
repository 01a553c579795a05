// Files: DOS paths mapped onto host folders, and the DOS-style handle calls over POSIX descriptors.
//
// A DOS path names a drive (or the current one), then components from the drive's root (or from the drive's
// current directory). The drive map gives each drive a host folder; every component is looked up in its host
// folder ignoring case, so C:\PICS\CAT.GIF finds /pics/Cat.gif. Components keep whatever length they have
// (long names are kept, never shortened to 8.3). A path that begins with '/' is a host path, taken as it is.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kernel.h"
#include "kernel_internal.h"
#include "platform_control.h"

using kernel_internal::AsciiUpper;

namespace {

using Components = std::vector<std::string>;

struct PathState {
    std::array<std::string, 26> drives;     // host folder of each drive, "" when unmapped
    char currentDrive = 'C';
    std::array<Components, 26> currentDir;  // per drive, components from its root
};

// Before PlatformInit has run, C: is the host's root, as by default.
PathState& paths() {
    static PathState state;
    static bool mapped = [] {
        state.drives[2].assign(1, '/');
        return true;
    }();
    (void)mapped;
    return state;
}

int driveIndex(char letter) {
    letter = AsciiUpper(letter);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

Components splitComponents(const std::string& path) {
    Components parts;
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

// Takes "." and ".." away; ".." never climbs above the root.
Components normalise(const Components& parts) {
    Components out;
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

std::string joinHost(const std::string& dir, const std::string& name) {
    return dir + (dir.ends_with('/') ? "" : "/") + name;
}

struct DosPath {
    int drive = -1;
    Components parts;  // from the drive's root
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
    Components base;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) base = s.currentDir[size_t(p.drive)];
    auto more = splitComponents(rest);
    base.insert(base.end(), more.begin(), more.end());
    p.parts = normalise(base);
    return p;
}

bool isHostPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string dosString(const DosPath& p) {
    std::string out(1, char('A' + p.drive));
    out += ":";
    if (p.parts.empty()) out += "\\";
    for (const auto& part : p.parts) out += "\\" + part;
    return out;
}

// DOS error codes for OFSTRUCT.nErrCode.
constexpr UINT kErrFileNotFound = 2;
constexpr UINT kErrPathNotFound = 3;
constexpr UINT kErrTooManyOpenFiles = 4;
constexpr UINT kErrAccessDenied = 5;
constexpr UINT kErrInvalidDrive = 15;

UINT dosError(int err, const std::string& host) {
    switch (err) {
        case ENOENT: {
            // A missing folder on the way is "path not found"; a missing last component is "file not found".
            std::string dir = host.substr(0, host.rfind('/'));
            struct stat st;
            if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return kErrPathNotFound;
            return kErrFileNotFound;
        }
        case ENOTDIR:
        case ENAMETOOLONG: return kErrPathNotFound;
        case EMFILE:
        case ENFILE: return kErrTooManyOpenFiles;
        default: return kErrAccessDenied;
    }
}

// DOS numbers its first handles for the standard devices; files start at 5.
constexpr int kFirstFile = 5;
constexpr size_t kMaxFiles = 64;

std::vector<int>& fileTable() {
    static std::vector<int> table(kMaxFiles, -1);
    return table;
}

int fdOf(HFILE f) {
    auto& t = fileTable();
    if (f < kFirstFile || size_t(f - kFirstFile) >= t.size()) return -1;
    return t[size_t(f - kFirstFile)];
}

HFILE addFile(int fd) {
    auto& t = fileTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] < 0) {
            t[i] = fd;
            return HFILE(i + kFirstFile);
        }
    }
    ::close(fd);
    return HFILE_ERROR;
}

}  // namespace

namespace kernel_internal {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::string ResolveHostComponent(const std::string& dir, const std::string& name) {
    struct stat st;
    if (::lstat(joinHost(dir, name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return name;
    std::string found;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        // Several entries can differ only in case; take the first in byte order, so the choice is stable.
        if (SameIgnoringCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    ::closedir(d);
    return found.empty() ? name : found;
}

void ResetPaths() { paths() = PathState{}; }  // no drives at all: PlatformInit maps them

HFILE AdoptFile(int fd) { return addFile(fd); }

}  // namespace kernel_internal

void PlatformSetDrive(char letter, const std::string& hostFolder) {
    int i = driveIndex(letter);
    if (i < 0) return;
    std::string folder = hostFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    paths().drives[size_t(i)] = folder;
    paths().currentDir[size_t(i)].clear();
}

std::string PlatformDosToHost(const std::string& path) {
    if (isHostPath(path)) return path;
    DosPath p = parseDos(path);
    const std::string& root = paths().drives[size_t(p.drive)];
    if (root.empty()) return "";
    std::string host = root;
    for (const auto& part : p.parts) host = joinHost(host, kernel_internal::ResolveHostComponent(host, part));
    return host;
}

std::string PlatformHostToDos(const std::string& hostPath) {
    if (!isHostPath(hostPath)) return "";
    auto hostParts = normalise(splitComponents(hostPath));
    // The drive whose folder is the longest prefix of the path wins.
    int best = -1;
    size_t bestLen = 0;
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
        return dos.empty() ? path : AsciiUpper(dos);
    }
    return AsciiUpper(dosString(parseDos(path)));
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
    s.currentDir[size_t(p.drive)] = p.parts;
    return true;
}

std::string PlatformCurrentDirectory() {
    PathState& s = paths();
    DosPath p;
    p.drive = driveIndex(s.currentDrive);
    p.parts = s.currentDir[size_t(p.drive)];
    return AsciiUpper(dosString(p));
}

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style) {
    OFSTRUCT local;
    if (!of) of = &local;
    // OF_REOPEN opens the path an earlier call left in the OFSTRUCT; copy it before the struct is rewritten.
    std::string given = (style & OF_REOPEN) ? std::string(of->szPathName, strnlen(of->szPathName, OFS_MAXPATHNAME))
                                            : std::string(name ? name : "");
    of->cBytes = BYTE(sizeof(OFSTRUCT));
    of->fFixedDisk = 1;
    of->nErrCode = 0;
    if (given.empty()) {
        of->nErrCode = kErrFileNotFound;
        return HFILE_ERROR;
    }
    // The full path must fit the OFSTRUCT whole: a cut path would name another file later.
    std::string full = PlatformFullDosPath(given);
    if (full.size() >= size_t(OFS_MAXPATHNAME)) {
        of->nErrCode = kErrPathNotFound;
        return HFILE_ERROR;
    }
    std::memset(of->szPathName, 0, sizeof of->szPathName);
    std::memcpy(of->szPathName, full.data(), full.size());
    std::string host = PlatformDosToHost(given);
    if (host.empty()) {
        of->nErrCode = kErrInvalidDrive;
        return HFILE_ERROR;
    }
    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        struct stat st;
        if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            of->nErrCode = kErrAccessDenied;
            return HFILE_ERROR;
        }
        if (::unlink(host.c_str()) != 0) {
            of->nErrCode = dosError(errno, host);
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
    // DOS creates files for reading and writing, and truncates an existing one.
    if (style & OF_CREATE) flags = (flags & ~O_ACCMODE) | O_RDWR | O_CREAT | O_TRUNC;
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        of->nErrCode = dosError(errno, host);
        return HFILE_ERROR;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        of->nErrCode = kErrAccessDenied;
        return HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        ::close(fd);
        return 1;
    }
    HFILE f = addFile(fd);
    if (f == HFILE_ERROR) of->nErrCode = kErrTooManyOpenFiles;
    return f;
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
    if (fd < 0 || (!buffer && count)) return HFILE_IO_ERROR;
    size_t done = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return HFILE_IO_ERROR;
        if (n == 0) break;  // end of file: a short count
        done += size_t(n);
    }
    return UINT(done);
}

UINT _lwrite(HFILE f, const void* buffer, UINT count) {
    int fd = fdOf(f);
    if (fd < 0) return HFILE_IO_ERROR;
    if (count == 0) {
        // As DOS does: writing no bytes makes the current position the end of the file.
        off_t here = ::lseek(fd, 0, SEEK_CUR);
        return here >= 0 && ::ftruncate(fd, here) == 0 ? 0 : HFILE_IO_ERROR;
    }
    if (!buffer) return HFILE_IO_ERROR;
    size_t done = 0;
    auto* p = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk ends the write short; the caller sees fewer bytes than it asked for.
        if (n <= 0) {
            kernel_internal::NoteFileError(n < 0 ? errno : ENOSPC);
            return done ? UINT(done) : HFILE_IO_ERROR;
        }
        done += size_t(n);
    }
    return UINT(done);
}

LONG _llseek(HFILE f, LONG offset, int origin) {
    int fd = fdOf(f);
    if (fd < 0 || origin < FILE_BEGIN || origin > FILE_END) return -1;
    int whence = origin == FILE_CURRENT ? SEEK_CUR : origin == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd, off_t(offset), whence);
    return r < 0 || r > off_t(INT32_MAX) ? -1 : LONG(r);
}

HFILE _lclose(HFILE f) {
    int fd = fdOf(f);
    if (fd < 0) return HFILE_ERROR;
    fileTable()[size_t(f - kFirstFile)] = -1;
    // A failed close can mean the data never reached the disk; report it.
    if (::close(fd) == 0) return 0;
    kernel_internal::NoteFileError(errno);
    return HFILE_ERROR;
}
