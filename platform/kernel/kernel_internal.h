// Helpers shared by the kernel's own sources; not part of the program's API.
#pragma once

#include <string>

namespace kernel_internal {

// Upper-casing of the platform: ASCII letters only, whatever the C locale says, so that UTF-8 names on the
// host pass through unchanged and still resolve case-insensitively.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline std::string AsciiUpper(std::string s) {
    for (char& c : s) c = AsciiUpper(c);
    return s;
}
bool SameIgnoringCase(const std::string& a, const std::string& b);

// Finds `name` in the host folder `dir`: the entry of exactly that name when it exists, else the entry that
// equals it ignoring ASCII case (the first in byte order when several do), else `name` itself.
std::string ResolveHostComponent(const std::string& dir, const std::string& name);

// Takes an open host descriptor into the file table: its handle, or HFILE_ERROR (the descriptor closed) when
// every handle is in use.
int AdoptFile(int fd);

// Records why a file call failed (an errno value), for GetFileError.
void NoteFileError(int err);

// A write beyond the size limit of the process fails with "file too large" instead of ending the process.
void KeepFileSizeLimitAnError();

// Removes what interrupted profile writes left in `folder` (NAME.INI.~PID) whose process has ended.
void RemoveStaleProfileTemporaries(const std::string& folder);

// Forgets the drive map and the current drive and directories (PlatformInit starts from scratch).
void ResetPaths();

}  // namespace kernel_internal
