// What the command-line tools share: their version, one-line usage errors, the system's own reasons for
// files that cannot be used, and standard input and output taken as files.
#pragma once

#include <cstdio>
#include <string>

// The project's version, as `--version` prints it after the tool's name.
const char* LumoraVersion();
int PrintVersion(const char* tool);

// "TOOL: MESSAGE (try --help)" on standard error; returns the usage status, 2.
int UsageError(const char* tool, const std::string& message);

// Why `path` cannot be opened for reading ("No such file or directory", "Is a directory", ...), or "".
std::string ReadReason(const std::string& path);
// Why a file cannot be created or replaced at `path`, or "" when it can (nothing is created to find out).
std::string WriteReason(const std::string& path);

// A file of its own in the temporary folder, removed with the object. Carries standard input to readers
// and writers that take file names.
class TempFile {
public:
    TempFile();
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Replaces the content with everything left in `from`; false on a read or write error.
    bool Fill(FILE* from);
    // Copies the content to `to`; false on a read or write error.
    bool CopyTo(FILE* to) const;

private:
    std::string path_;
};
