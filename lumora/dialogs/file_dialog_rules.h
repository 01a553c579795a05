// The rules of the file dialog apart from its controls: patterns, names, format words and depths.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

// SaveFormatFlags bits; the control of bit b has the id 0xF000 + 2^b.
constexpr uint16_t kFormat1Bit = 0x0001;
constexpr uint16_t kFormat4Bits = 0x0002;
constexpr uint16_t kFormat8Bits = 0x0004;
constexpr uint16_t kFormat24Bits = 0x0008;
constexpr uint16_t kFormatRle4 = 0x0010;
constexpr uint16_t kFormatRle8 = 0x0020;
constexpr uint16_t kFormatBmp = 0x0040;
constexpr uint16_t kFormatGif = 0x0080;
constexpr uint16_t kFormatInterlace = 0x0100;
constexpr uint16_t kFormatPcx = 0x0200;
constexpr uint16_t kDepthBits = kFormat1Bit | kFormat4Bits | kFormat8Bits | kFormat24Bits;
constexpr uint16_t kFileFormatBits = kFormatRle4 | kFormatRle8 | kFormatBmp | kFormatGif | kFormatPcx;

constexpr int FormatControlId(uint16_t bit) { return 0xF000 + bit; }

// Dialog flags: the high word of RunFileDialog's mode.
constexpr UINT kMustExist = 1;
constexpr UINT kStartEmpty = 2;
constexpr UINT kSaveMode = 4;
constexpr UINT kOpenButton = 8;
constexpr UINT kNoFormat = 16;

// A pattern text split where its first pattern's directory part ends: "PICS\*.BMP;*.PCX" gives "PICS" and
// "*.BMP;*.PCX"; without a directory part the directory is ".".
struct PatternText {
    std::string directory;
    std::string patterns;
};
PatternText SplitPatternText(const std::string& text);

// The single patterns of a list separated by ";", blanks before each dropped, empty ones left out.
std::vector<std::string> SplitPatterns(const std::string& patterns);

bool HasWildcard(const std::string& text);

// The text of the name field as accepted: a trailing "/" or "\" removed.
std::string TrimTrailingSlash(std::string text);

// A directory list entry as DlgDirSelect gives it, made into a name to enter: "SUB\" gives "SUB", a drive
// "P:" gives "P:.".
std::string DirectoryEntryName(std::string selected);

// The names of a comma-separated list, in order.
std::vector<std::string> SplitNameList(const std::string& text);

// The extension a name without one gets, by the returned format word: ".GIF", ".BMP", ".PCX" or ".RLE".
const char* DefaultExtension(uint16_t formatFlags);

// The name to look for: leading ".", ".\" and "..\" steps are passed over when looking for a dot, and a
// name whose last part has none gets the default extension. The typed case is kept, since host names are
// case-sensitive and the file created must carry the name the user gave it.
std::string NameWithExtension(const std::string& typed, uint16_t formatFlags);

// The full path of a file: `parsed` is the full path the system made of `typed` (upper-cased); its last
// part is replaced by the typed one, which names the same file, so the name keeps the user's spelling.
std::string FullPathKeepingName(const std::string& parsed, const std::string& typed);

// The depth bits a file format (one of kFileFormatBits) allows, and the depth checked in place of one
// that is not allowed.
uint16_t AllowedDepths(uint16_t format);
uint16_t ReplacementDepth(uint16_t format);

// ---- The Save command's side of the word -------------------------------------------------------------
// The word the save dialog starts with, from the picture's display header.
uint16_t InitialSaveFlags(const BITMAPINFOHEADER& header, bool interlace);

// The name offered for saving: the file's name with its extension cut (every "." among the last four
// characters ends the text).
std::string NameWithoutExtension(const std::string& fileName);

// The compression and bit count a picture described by `header` is saved in for the chosen word.
struct SaveForm {
    DWORD compression;
    WORD bits;
};
SaveForm SaveFormFor(uint16_t formatFlags, const BITMAPINFOHEADER& header);

// The Delete Current question for `name`, at most `size` - 1 characters: a long name keeps its end, where
// the file's own name is, behind "...".
std::string DeleteQuestion(const std::string& name, size_t size);
