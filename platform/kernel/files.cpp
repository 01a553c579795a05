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
#include <memory>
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
// Reads ahead and writes behind in blocks of this size, so the formats' small pieces cost no system call.
constexpr size_t kBlock = 64 * 1024;

// An open file: its descriptor and one block that holds either bytes read ahead or bytes not yet written.
// Reading, the descriptor stands after the block and [next, end) is still unread; writing, it stands where
// [0, end) goes.
struct OpenHandle {
    int fd = -1;
    std::unique_ptr<unsigned char[]> block;
    size_t next = 0;
    size_t end = 0;
    bool writable = false;  // a write to a handle opened for reading fails at once, not when the block goes out
    bool writing = false;
    bool lostWrite = false;  // a write behind failed after its _lwrite had counted it: _lclose reports it
};

std::vector<OpenHandle>& fileTable() {
    static std::vector<OpenHandle> table(kMaxFiles);
    return table;
}

OpenHandle* handleOf(HFILE f) {
    auto& t = fileTable();
    if (f < kFirstFile || size_t(f - kFirstFile) >= t.size() || t[size_t(f - kFirstFile)].fd < 0) return nullptr;
    return &t[size_t(f - kFirstFile)];
}

HFILE addFile(int fd, bool writable) {
    auto& t = fileTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].fd < 0) {
            t[i] = OpenHandle{};
            t[i].fd = fd;
            t[i].writable = writable;
            return HFILE(i + kFirstFile);
        }
    }
    ::close(fd);
    return HFILE_ERROR;
}

// Bytes read straight into `p`, up to `count`; fewer only at the end of the file, -1 on an error.
ssize_t readFully(int fd, unsigned char* p, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// Bytes written from `p`; fewer when the disk is full or the write fails.
size_t writeFully(int fd, const unsigned char* p, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk ends the write short; the reason is kept for the caller's message.
        if (n <= 0) {
            kernel_internal::NoteFileError(n < 0 ? errno : ENOSPC);
            break;
        }
        done += size_t(n);
    }
    return done;
}

// Writes what waits in the block; false when some of it did not reach the file (then it is dropped).
bool flushWrites(OpenHandle& h) {
    if (!h.writing || h.end == 0) return true;
    bool whole = writeFully(h.fd, h.block.get(), h.end) == h.end;
    h.end = 0;
    if (!whole) h.lostWrite = true;
    return whole;
}

// Leaves the descriptor at the handle's position with nothing held: written behind, or read ahead given back.
bool settle(OpenHandle& h) {
    if (h.writing) return flushWrites(h);
    const off_t unread = off_t(h.end - h.next);
    h.next = h.end = 0;
    return unread == 0 || ::lseek(h.fd, -unread, SEEK_CUR) >= 0;
}

unsigned char* blockOf(OpenHandle& h) {
    if (!h.block) h.block = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
    return h.block.get();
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

HFILE AdoptFile(int fd) { return addFile(fd, true); }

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
    HFILE f = addFile(fd, (flags & O_ACCMODE) != O_RDONLY);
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
    OpenHandle* h = handleOf(f);
    if (!h || (!buffer && count)) return HFILE_IO_ERROR;
    if (h->writing) {
        if (!flushWrites(*h)) return HFILE_IO_ERROR;
        h->writing = false;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = std::min<size_t>(count, h->end - h->next);
    if (done) std::memcpy(p, h->block.get() + h->next, done);
    h->next += done;
    if (done == count) return count;
    if (count - done >= kBlock / 4) {  // a large read goes straight to the caller
        ssize_t n = readFully(h->fd, p + done, count - done);
        return n < 0 ? HFILE_IO_ERROR : UINT(done + size_t(n));
    }
    ssize_t n = readFully(h->fd, blockOf(*h), kBlock);
    if (n < 0) return HFILE_IO_ERROR;
    h->next = std::min<size_t>(count - done, size_t(n));
    h->end = size_t(n);
    std::memcpy(p + done, h->block.get(), h->next);
    return UINT(done + h->next);  // short only at the end of the file
}

UINT _lwrite(HFILE f, const void* buffer, UINT count) {
    OpenHandle* h = handleOf(f);
    if (!h || !h->writable) return HFILE_IO_ERROR;
    if (!settle(*h)) return HFILE_IO_ERROR;
    if (count == 0) {
        // As DOS does: writing no bytes makes the current position the end of the file.
        off_t here = ::lseek(h->fd, 0, SEEK_CUR);
        return here >= 0 && ::ftruncate(h->fd, here) == 0 ? 0 : HFILE_IO_ERROR;
    }
    if (!buffer) return HFILE_IO_ERROR;
    h->writing = true;
    auto* p = static_cast<const unsigned char*>(buffer);
    // A piece is smaller than the block: one that does not fit sends the block out first, and a full disk
    // met there fails this write.
    if (h->end + count > kBlock && !flushWrites(*h)) return HFILE_IO_ERROR;
    std::memcpy(blockOf(*h) + h->end, p, count);
    h->end += count;
    return count;
}

LONG _llseek(HFILE f, LONG offset, int origin) {
    OpenHandle* h = handleOf(f);
    if (!h || origin < FILE_BEGIN || origin > FILE_END) return -1;
    if (!h->writing && origin != FILE_END && h->end) {
        // A seek inside the bytes read ahead only moves in the block.
        off_t after = ::lseek(h->fd, 0, SEEK_CUR);
        off_t blockStart = after - off_t(h->end);
        off_t target = origin == FILE_BEGIN ? off_t(offset) : after - off_t(h->end - h->next) + off_t(offset);
        if (after >= 0 && target >= blockStart && target <= after) {
            h->next = size_t(target - blockStart);
            return LONG(target);
        }
    }
    if (!settle(*h)) return -1;
    int whence = origin == FILE_CURRENT ? SEEK_CUR : origin == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(h->fd, off_t(offset), whence);
    return r < 0 || r > off_t(INT32_MAX) ? -1 : LONG(r);
}

HFILE _lclose(HFILE f) {
    OpenHandle* h = handleOf(f);
    if (!h) return HFILE_ERROR;
    // Bytes lost writing behind, or a failed close, can mean the data never reached the disk; report it.
    bool ok = flushWrites(*h) && !h->lostWrite;
    if (::close(h->fd) != 0) {
        kernel_internal::NoteFileError(errno);
        ok = false;
    }
    *h = OpenHandle{};
    return ok ? 0 : HFILE_ERROR;
}
