// Replacing a file safely: the new bytes go to a file of their own in the target's folder, which takes the
// target's place in one rename once all of it is on the disk. Where the system allows, the new file has no
// name until then (O_TMPFILE), so a process killed part-way leaves nothing behind; elsewhere it is named
// after the target and the process and removed on every failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "kernel.h"
#include "kernel_internal.h"
#include "platform_control.h"

namespace {

constexpr UINT kErrPathNotFound = FERR_PATH_NOT_FOUND;
constexpr UINT kErrAccessDenied = FERR_ACCESS_DENIED;
constexpr UINT kErrWriteFault = FERR_WRITE_FAULT;
constexpr UINT kErrDiskFull = FERR_DISK_FULL;
constexpr UINT kErrFileTooLarge = FERR_FILE_TOO_LARGE;

UINT LastError = 0;

UINT dosCodeOf(int err) {
    switch (err) {
        case 0: return 0;
        case ENOSPC:
        case EDQUOT: return kErrDiskFull;
        case EFBIG: return kErrFileTooLarge;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return kErrAccessDenied;
        case ENOENT:
        case ENOTDIR: return kErrPathNotFound;
        default: return kErrWriteFault;
    }
}

struct Replacement {
    int fd = -1;               // our own descriptor of the new file, for the flush and the link
    std::string target;        // host path the new file replaces
    std::string named;         // the new file's name in the folder; "" while it has none
    bool direct = false;       // the target is a device: the bytes go straight to it
};

std::map<HFILE, Replacement>& replacements() {
    static std::map<HFILE, Replacement> table;
    return table;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new file's name while it is being put in place; the process id keeps two programs apart.
std::string sideName(const std::string& target) {
    size_t slash = target.rfind('/');
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".~" + std::to_string(::getpid());
}

void forget(HFILE f) {
    auto& table = replacements();
    auto it = table.find(f);
    if (it == table.end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    if (!it->second.named.empty()) ::unlink(it->second.named.c_str());
    table.erase(it);
}

bool fail(int err) {
    LastError = dosCodeOf(err);
    return false;
}

// Gives the new file a name in the target's folder.
bool nameNewFile(Replacement& r) {
    std::string name = sideName(r.target);
    std::string proc = "/proc/self/fd/" + std::to_string(r.fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            r.named = name;
            return true;
        }
        // A name left by an earlier run of this process id is stale: ours is the only writer of it.
        if (errno != EEXIST || ::unlink(name.c_str()) != 0) break;
    }
    return fail(errno);
}

}  // namespace

namespace kernel_internal {

void NoteFileError(int err) { LastError = dosCodeOf(err); }

void KeepFileSizeLimitAnError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kernel_internal

UINT GetFileError() { return LastError; }

HFILE OpenReplacement(LPCSTR name, OFSTRUCT* of) {
    OFSTRUCT local;
    if (!of) of = &local;
    LastError = 0;
    kernel_internal::KeepFileSizeLimitAnError();
    // OF_PARSE checks the name and fills in the OFSTRUCT exactly as the other styles do.
    if (OpenFile(name, of, OF_PARSE) == HFILE_ERROR) {
        LastError = of->nErrCode;
        return HFILE_ERROR;
    }
    Replacement r;
    r.target = PlatformDosToHost(name);
    struct stat st;
    bool exists = ::stat(r.target.c_str(), &st) == 0;
    if (exists) {
        // A link is followed: the file it names is the one replaced, and the link stays.
        if (char* real = ::realpath(r.target.c_str(), nullptr)) {
            r.target = real;
            std::free(real);
        }
        if (S_ISDIR(st.st_mode)) {
            of->nErrCode = LastError = kErrAccessDenied;
            return HFILE_ERROR;
        }
        r.direct = !S_ISREG(st.st_mode);
    }
    const std::string folder = folderOf(r.target);
    int fd = -1;
    if (r.direct) {
        fd = ::open(r.target.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // Without unnamed files (or /proc to name them later) the new file is named from the start.
        if ((fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) ||
            (fd >= 0 && ::access("/proc/self/fd", X_OK) != 0)) {
            if (fd >= 0) ::close(fd);
            std::string named = sideName(r.target);
            ::unlink(named.c_str());
            fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) r.named = named;
        }
        if (fd >= 0 && exists) {
            // The new file keeps the old one's permissions and, where allowed, its owner.
            ::fchmod(fd, st.st_mode & 07777);
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Only the owner changes hands are refused to most users; the permissions still hold.
            }
        }
    }
    if (fd < 0) {
        fail(errno);
        of->nErrCode = LastError == kErrPathNotFound ? kErrPathNotFound : kErrAccessDenied;
        return HFILE_ERROR;
    }
    // The program writes through a handle of its own; ours stays open for the flush and the rename.
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    HFILE f = own >= 0 ? kernel_internal::AdoptFile(fd) : HFILE_ERROR;
    if (f == HFILE_ERROR) {
        if (own < 0) ::close(fd);
        if (own >= 0) ::close(own);
        if (!r.named.empty()) ::unlink(r.named.c_str());
        of->nErrCode = LastError = FERR_TOO_MANY_FILES;
        return HFILE_ERROR;
    }
    // A handle number closed with _lclose can come back: what was left under it is stale.
    forget(f);
    r.fd = own;
    replacements()[f] = r;
    return f;
}

BOOL CommitReplacement(HFILE f) {
    auto& table = replacements();
    auto it = table.find(f);
    if (it == table.end()) {
        LastError = FERR_INVALID_HANDLE;
        return FALSE;
    }
    Replacement& r = it->second;
    bool ok = true;
    LastError = 0;
    if (_lclose(f) != 0) {
        // _lclose notes why the data did not reach the file; a handle closed already is no replacement.
        if (LastError == 0) LastError = FERR_INVALID_HANDLE;
        ok = false;
    }
    if (ok && ::fsync(r.fd) != 0 && !(r.direct && (errno == EINVAL || errno == EROFS))) ok = fail(errno);
    if (ok && !r.direct) {
        if (r.named.empty()) ok = nameNewFile(r);
        if (ok && ::rename(r.named.c_str(), r.target.c_str()) != 0) ok = fail(errno);
        if (ok) {
            r.named.clear();
            // The rename itself reaches the disk with the folder.
            if (int d = ::open(folderOf(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
                ::fsync(d);
                ::close(d);
            }
        }
    }
    forget(f);
    return ok ? TRUE : FALSE;
}

void AbandonReplacement(HFILE f) {
    if (replacements().count(f) == 0) return;
    _lclose(f);
    forget(f);
}
