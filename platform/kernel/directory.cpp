// Directory listings over the drive map, for USER's list boxes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_directory.h"
#include "kernel_internal.h"
#include "platform_control.h"

namespace kernel_seam {

// The folder goes through the current drive and directory, then the drive map; an unmapped drive,
// a missing path or a file leaves `found` false and the listing empty.
DosListing ListDosFolder(const std::string& dosFolder) {
    DosListing out;
    std::string full = PlatformFullDosPath(dosFolder.empty() ? "." : dosFolder);
    std::string host = PlatformDosToHost(full);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
    DIR* d = ::opendir(host.c_str());
    if (!d) return out;
    out.found = true;
    // A full path of three characters is only a drive letter, colon and backslash, as in "C:\".
    out.root = full.size() == 3;  // "C:\"
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = host + (host.ends_with('/') ? "" : "/") + name;
        // stat follows links, so a link to a folder lists as a folder; an entry that cannot be
        // stat'd is left out.
        if (::stat(path.c_str(), &st) != 0) continue;
        DosDirEntry entry;
        entry.name = name;
        entry.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
        if (name[0] == '.') entry.attributes |= kAttrHidden;
        // Read-only here means this process may not write it, not the file's mode bits.
        if (::access(path.c_str(), W_OK) != 0) entry.attributes |= kAttrReadOnly;
        out.entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

std::string MappedDrives() {
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!PlatformDosToHost(std::string(1, c) + ":\\").empty()) letters += c;
    return letters;
}

namespace {

// Backtracking: a '*' tries every split from `ni` to the end, the empty run first; "A*C" against
// "ABC" fails at k=1 and k=3, and matches at k=2.
bool matchFrom(const std::string& p, size_t pi, const std::string& n, size_t ni) {
    while (pi < p.size()) {
        char c = p[pi];
        if (c == '*') {
            for (size_t k = ni; k <= n.size(); ++k)
                if (matchFrom(p, pi + 1, n, k)) return true;
            return false;
        }
        if (ni >= n.size()) return false;
        if (c != '?' && kernel_internal::AsciiUpper(c) != kernel_internal::AsciiUpper(n[ni])) return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

}  // namespace

bool DosPatternMatches(const std::string& pattern, const std::string& name) {
    if (matchFrom(pattern, 0, name, 0)) return true;
    // "NAME.*" and "*.*" take names without an extension too, and "*." takes only those, as DOS did.
    if (name.find('.') != std::string::npos) return false;
    // "*.*" against "README" fails above, then "*" matches it; a name with a dot never gets this
    // second chance.
    if (pattern.ends_with(".*")) return matchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
    if (pattern.ends_with('.')) return matchFrom(pattern.substr(0, pattern.size() - 1), 0, name, 0);
    return false;
}

}  // namespace kernel_seam
