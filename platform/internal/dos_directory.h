// What the kernel tells USER about DOS folders, for directory listings. Not seen by the program.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

namespace kernel_seam {

// Attribute bits as DOS keeps them (the DDL_* values of the same meaning).
constexpr BYTE kAttrReadOnly = 0x01;
constexpr BYTE kAttrHidden = 0x02;
constexpr BYTE kAttrDirectory = 0x10;
constexpr BYTE kAttrArchive = 0x20;

struct DosDirEntry {
    std::string name;  // as the host spells it
    BYTE attributes = 0;
};

struct DosListing {
    bool found = false;  // the folder exists on a mapped drive
    bool root = false;   // it is a drive's root, which has no parent entry
    std::vector<DosDirEntry> entries;  // without "." and ".."
};

// The entries of a DOS folder ("C:\PICS", "PICS", "" for the current directory).
DosListing ListDosFolder(const std::string& dosFolder);
// The letters of the drives that are mapped, in order ("CD").
std::string MappedDrives();
// DOS wildcard matching, ignoring case: '?' one character, '*' any run; "*.*" also matches names without a dot,
// and "*." matches only those.
bool DosPatternMatches(const std::string& pattern, const std::string& name);

}  // namespace kernel_seam
