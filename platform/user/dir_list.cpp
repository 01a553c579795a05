// Directory listings for list boxes: LB_DIR's entries, DlgDirList and DlgDirSelect.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_directory.h"
#include "platform_control.h"
#include "wm_internal.h"

namespace {

using namespace wm;

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Names that fit the 8.3 form show upper-cased; longer names keep the host's spelling.
std::string DisplayName(const std::string& name) {
    // "readme.txt" becomes "README.TXT", while "notes.backup" keeps its case because its extension
    // runs past three letters, as do ".profile" and any name with a space or a second dot.
    size_t dot = name.find('.');
    bool fits = !name.empty() && name[0] != '.' && name.find(' ') == std::string::npos &&
                (dot == std::string::npos ? name.size() <= 8
                                          : dot <= 8 && name.size() - dot - 1 <= 3 && name.find('.', dot + 1) == std::string::npos);
    if (!fits) return name;
    std::string out = name;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Splits "C:\PICS\*.GIF" into the folder "C:\PICS" and the pattern "*.GIF".
void SplitSpec(const std::string& spec, std::string& folder, std::string& pattern) {
    size_t cut = spec.find_last_of("\\/:");
    if (cut == std::string::npos) {
        folder.clear();
        pattern = spec;
        return;
    }
    // A root keeps its separator: "C:\*.TXT" gives folder "C:\", "\*.TXT" gives "\", and "C:*.TXT"
    // gives "C:"; "C:\PICS\*.GIF" drops the last backslash.
    folder = spec.substr(0, spec[cut] == ':' || cut == 0 || spec[cut - 1] == ':' ? cut + 1 : cut);
    pattern = spec.substr(cut + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

namespace wm {

std::vector<std::string> DirectoryEntries(const std::string& spec, UINT attributes) {
    using namespace kernel_seam;
    std::string folder, pattern;
    SplitSpec(spec, folder, pattern);
    // An empty pattern, as from "C:\PICS\", matches every file.
    if (pattern.empty()) pattern = "*.*";
    std::vector<std::string> files, dirs, drives;
    DosListing listing = ListDosFolder(folder);
    bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
    BYTE fileBits = BYTE(attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE));
    for (const DosDirEntry& e : listing.entries) {
        bool hidden = (e.attributes & kAttrHidden) != 0;
        // Hidden entries, folders included, are skipped unless DDL_HIDDEN asks for them.
        if (hidden && !(attributes & DDL_HIDDEN)) continue;
        if (e.attributes & kAttrDirectory) {
            // Folders are listed whatever the pattern, so that the user can move through them.
            if (attributes & DDL_DIRECTORY) dirs.push_back("[" + DisplayName(e.name) + "]");
            continue;
        }
        // With DDL_EXCLUSIVE a file must carry at least one of the requested attribute bits;
        // without it, only the pattern filters files.
        if (exclusive && !(e.attributes & fileBits)) continue;
        if (DosPatternMatches(pattern, e.name)) files.push_back(DisplayName(e.name));
    }
    // "[..]" is offered only when the folder exists and is not a root.
    if ((attributes & DDL_DIRECTORY) && listing.found && !listing.root) dirs.push_back("[..]");
    if (attributes & DDL_DRIVES)
        for (char c : MappedDrives()) drives.push_back(std::string("[-") + char(c - 'A' + 'a') + "-]");
    // Byte-wise sorting puts upper-cased 8.3 names before names that keep lower case; files come
    // first, then folders, then drives in MappedDrives order.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    std::vector<std::string> out = std::move(files);
    out.insert(out.end(), dirs.begin(), dirs.end());
    out.insert(out.end(), drives.begin(), drives.end());
    return out;
}

}  // namespace wm

int DlgDirList(HWND dialog, LPSTR pathSpec, int listBoxId, int staticId, UINT attributes) {
    std::string spec = pathSpec ? pathSpec : "";
    std::string folder, pattern;
    // A path without wildcards that names a folder lists everything in it.
    if (!spec.empty() && !HasWildcard(spec) && kernel_seam::ListDosFolder(spec).found) {
        folder = spec;
        pattern = "*.*";
    } else {
        SplitSpec(spec, folder, pattern);
        if (pattern.empty()) pattern = "*.*";
    }
    // Only the pattern goes on to LB_DIR, so the listing rests on this change of current
    // directory; on failure the function returns before the buffer or the list box is touched.
    if (!folder.empty() && !PlatformSetCurrentDirectory(folder)) return FALSE;
    // The caller's buffer gets back the pattern alone, which is never longer than what it held.
    if (pathSpec && pattern.size() <= spec.size()) std::memcpy(pathSpec, pattern.c_str(), pattern.size() + 1);
    if (listBoxId) {
        HWND list = GetDlgItem(dialog, listBoxId);
        if (!list) return FALSE;
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        // DDL_POSTMSGS is stripped before the attributes reach the list box.
        SendMessage(list, LB_DIR, WPARAM(attributes & ~DDL_POSTMSGS), PtrToLParam(pattern.c_str()));
    }
    if (staticId)
        if (HWND label = GetDlgItem(dialog, staticId))
            SendMessage(label, WM_SETTEXT, 0, PtrToLParam(Lower(PlatformCurrentDirectory()).c_str()));
    return TRUE;
}

BOOL DlgDirSelect(HWND dialog, LPSTR out, int listBoxId) {
    HWND list = GetDlgItem(dialog, listBoxId);
    if (!list || !out) return FALSE;
    int i = int(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (i < 0) {
        out[0] = 0;
        return FALSE;
    }
    // One extra byte holds the terminator, and the resize below drops what follows it.
    std::string text(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), PtrToLParam(text.data()));
    text.resize(std::strlen(text.c_str()));
    bool folder = false;
    // "[-c-]" gives "c:" and "[DOCS]" gives "DOCS\", both returning TRUE, while a file name is
    // copied unchanged with FALSE; `out` must hold the text plus its terminator.
    if (text.size() == 5 && text.starts_with("[-") && text.ends_with("-]")) {
        text = text.substr(2, 1) + ":";
        folder = true;
    } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2) + "\\";
        folder = true;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return folder;
}
