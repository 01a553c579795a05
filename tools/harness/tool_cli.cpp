/*
 * Shared helpers for the command-line tools: the version line, usage errors returning 2, and the
 * system's reason a path cannot be read or written. The path checks only open or stat and never
 * create anything. TempFile makes its file at construction with mkstemp. Fill and CopyTo both
 * stream through one copy loop, and the destructor unlinks the file.
 */
#include "tool_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

const char* LumoraVersion() { return LUMORA_VERSION; }

int PrintVersion(const char* tool) {
    std::printf("%s %s\n", tool, LumoraVersion());
    return 0;
}

int UsageError(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s (try --help)\n", tool, message.c_str());
    return 2;
}

std::string ReadReason(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::strerror(errno);
    struct stat st{};
    // Opening a directory read-only succeeds, so fstat is what yields "Is a directory".
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return err ? std::strerror(err) : "";
}

std::string WriteReason(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        return ::access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    if (errno != ENOENT) return std::strerror(errno);
    // A new file: its folder must exist and take new entries.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "out.bmp" has an empty parent, meaning the current folder.
    if (folder.empty()) folder = ".";
    if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Adding an entry needs both write and search permission on the folder.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

TempFile::TempFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumora-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    // On failure path_ stays empty, so ok() is false and the destructor unlinks nothing.
    if (fd < 0) return;
    ::close(fd);
    path_ = pattern;
}

TempFile::~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

namespace {

bool copyStream(FILE* from, FILE* to) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        if (std::fwrite(buffer, 1, n, to) != n) return false;
    return !std::ferror(from);
}

}  // namespace

bool TempFile::Fill(FILE* from) {
    FILE* to = std::fopen(path_.c_str(), "wb");
    if (!to) return false;
    bool ok = copyStream(from, to);
    // fclose can report a delayed write error, so its result counts too.
    return std::fclose(to) == 0 && ok;
}

bool TempFile::CopyTo(FILE* to) const {
    FILE* from = std::fopen(path_.c_str(), "rb");
    if (!from) return false;
    bool ok = copyStream(from, to);
    std::fclose(from);
    return ok && std::fflush(to) == 0;
}
