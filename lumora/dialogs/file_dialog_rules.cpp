// The file dialog's rules: patterns, names, format words and depths.
#include "file_dialog_rules.h"

#include <algorithm>

namespace {

bool isSlash(char c) { return c == '\\' || c == '/'; }

// Where the last part of a path begins: after its last "\", "/" or ":".
size_t lastPartStart(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

PatternText SplitPatternText(const std::string& text) {
    size_t end = text.find(';');
    if (end == std::string::npos) end = text.size();
    // The slash search stops at the end of the first pattern, so slashes in later patterns never
    // count; no slash, or one at position 0, gives "." and the whole text.
    size_t slash = text.find_last_of("\\/", end == 0 ? 0 : end - 1);
    if (slash == std::string::npos || slash == 0 || end == 0) return {".", text};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    size_t i = 0;
    // The test is "<=" so that the text after the last ";" is taken too; i then reaches size + 1
    // and the loop ends. An empty list gives no patterns.
    while (i <= patterns.size()) {
        while (i < patterns.size() && patterns[i] == ' ') ++i;
        size_t end = patterns.find(';', i);
        if (end == std::string::npos) end = patterns.size();
        if (end > i) out.push_back(patterns.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string TrimTrailingSlash(std::string text) {
    if (!text.empty() && isSlash(text.back())) text.pop_back();
    return text;
}

std::string DirectoryEntryName(std::string selected) {
    selected = TrimTrailingSlash(std::move(selected));
    if (!selected.empty() && selected.back() == ':') selected += '.';
    return selected;
}

std::vector<std::string> SplitNameList(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        size_t comma = text.find(',', i);
        // Empty names are kept: an empty text gives one empty name, and "A,,B" gives "A", "" and
        // "B".
        out.push_back(text.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
        if (comma == std::string::npos) return out;
        i = comma + 1;
    }
}

const char* DefaultExtension(uint16_t formatFlags) {
    // The tests run GIF, BMP, PCX, so a word with several format bits gets the first of these;
    // RLE4, RLE8 or no format bit gives ".RLE".
    if (formatFlags & kFormatGif) return ".GIF";
    if (formatFlags & kFormatBmp) return ".BMP";
    if (formatFlags & kFormatPcx) return ".PCX";
    return ".RLE";
}

std::string NameWithExtension(const std::string& typed, uint16_t formatFlags) {
    size_t start = 0;
    for (;;) {
        // Each pass drops one leading step. A lone "." is skipped only when it is all that is
        // left, so "..\PIC" starts its dot search at 3.
        if (typed.compare(start, 3, "..\\") == 0 || typed.compare(start, 3, "../") == 0) start += 3;
        else if (typed.compare(start, 2, ".\\") == 0 || typed.compare(start, 2, "./") == 0) start += 2;
        else if (typed.size() - start == 1 && typed[start] == '.') start += 1;
        else break;
    }
    // A name made only of steps, such as ".\", is returned as typed.
    if (start == typed.size()) return typed;
    // Dots before the last part don't count: "A.B\PIC" with the BMP bit gives "A.B\PIC.BMP".
    size_t part = std::max(start, lastPartStart(typed));
    if (typed.find('.', part) != std::string::npos) return typed;
    return typed + DefaultExtension(formatFlags);
}

std::string FullPathKeepingName(const std::string& parsed, const std::string& typed) {
    std::string name = typed.substr(lastPartStart(typed));
    size_t part = lastPartStart(parsed);
    // The typed part is used only when it is as long as the parsed last part: "C:\PICS\CAT.BMP"
    // with "cat.bmp" gives "C:\PICS\cat.bmp". Empty, "." and ".." keep the parsed path.
    if (name.empty() || name == "." || name == ".." || parsed.size() - part != name.size()) return parsed;
    return parsed.substr(0, part) + name;
}

uint16_t AllowedDepths(uint16_t format) {
    switch (format) {
        case kFormatRle4: return kFormat4Bits;
        case kFormatRle8: return kFormat8Bits;
        case kFormatGif: return kFormat1Bit | kFormat4Bits | kFormat8Bits;
        case kFormatPcx: return kFormat8Bits;
        // Any value that is not exactly one of the four cases, BMP included, allows every depth.
        default: return kDepthBits;
    }
}

uint16_t ReplacementDepth(uint16_t format) {
    // Each RLE bit sits three places above its depth bit: 0x10 / 8 gives kFormat4Bits (2), and
    // 0x20 / 8 gives kFormat8Bits (4).
    if (format == kFormatRle4 || format == kFormatRle8) return uint16_t(format / 8);
    return kFormat8Bits;
}

uint16_t InitialSaveFlags(const BITMAPINFOHEADER& header, bool interlace) {
    uint16_t flags = 0;
    switch (header.biCompression) {
        case BI_RGB: flags = kFormatBmp; break;
        case BI_RLE4: flags = kFormatRle4; break;
        case BI_RLE8: flags = kFormatRle8; break;
        // Other compressions set no format bit, and bit counts other than 1, 4, 8 and 24 set no
        // depth bit.
        default: break;
    }
    switch (header.biBitCount) {
        case 1: flags |= kFormat1Bit; break;
        case 4: flags |= kFormat4Bits; break;
        case 8: flags |= kFormat8Bits; break;
        case 24: flags |= kFormat24Bits; break;
        default: break;
    }
    if (interlace) flags |= kFormatInterlace;
    return flags;
}

std::string NameWithoutExtension(const std::string& fileName) {
    // Only the last four characters are searched, and the first dot there cuts the name: "CAT.BMP"
    // gives "CAT", "A.B.C" gives "A".
    size_t from = fileName.size() > 4 ? fileName.size() - 4 : 0;
    size_t dot = fileName.find('.', from);
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

SaveForm SaveFormFor(uint16_t formatFlags, const BITMAPINFOHEADER& header) {
    SaveForm form{header.biCompression, header.biBitCount};
    if (formatFlags & (kFormatBmp | kFormatGif | kFormatPcx)) form.compression = BI_RGB;
    // The RLE bits are tested after BMP, GIF and PCX, so they win when both kinds are set; RLE8
    // wins over RLE4.
    if (formatFlags & (kFormatRle4 | kFormatRle8)) form.compression = (formatFlags & kFormatRle8) ? BI_RLE8 : BI_RLE4;
    // A PCX save of a picture that is not 24-bit keeps the header's bit count, whatever depth bit
    // is set.
    if ((formatFlags & kFormatPcx) && header.biBitCount != 24) return form;
    // Later tests override earlier ones, so the deepest depth bit set decides.
    if (formatFlags & kFormat1Bit) form.bits = 1;
    if (formatFlags & kFormat4Bits) form.bits = 4;
    if (formatFlags & kFormat8Bits) form.bits = 8;
    if (formatFlags & kFormat24Bits) form.bits = 24;
    return form;
}

std::string DeleteQuestion(const std::string& name, size_t size) {
    static const std::string before = "Are you sure you want to delete ", after = "?";
    // The fixed text takes 33 characters and the terminator takes one, so a size of 64 leaves room
    // for 30.
    const size_t room = size - 1 - before.size() - after.size();
    if (name.size() <= room) return before + name + after;
    // Cut at the start of a UTF-8 character, so no character is split.
    size_t from = name.size() - (room - 3);
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    // At size 64, a 40-byte name keeps its last 27 bytes, or fewer when the cut falls inside a
    // character, so the question is at most 63 characters.
    return before + "..." + name.substr(from) + after;
}
