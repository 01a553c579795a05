// The caption's text: program name, file name and, if wanted, the image's size, colours and compression.
#include <cstring>

#include "shell.h"

namespace {

constexpr const char* kProgramName = "Lumora";
constexpr int kCaptionSize = 60;

// Colour count as the caption shows it: biClrUsed, else 2 to the bit count, as a 16-bit number. A 24-bit
// image would give 0 that way, so it shows its true count instead.
long captionColors(const BITMAPINFOHEADER* h) {
    if (h->biClrUsed != 0) return int16_t(h->biClrUsed);
    if (h->biBitCount >= 16) return 1L << (h->biBitCount > 24 ? 24 : h->biBitCount);
    return int16_t(uint16_t(1u << h->biBitCount));
}

const char* compressionText(DWORD compression) {
    if (compression == BI_RGB) return " RGB";
    if (compression == BI_RLE8) return " RLE8";
    return " RLE4";
}

}  // namespace

LPCSTR CaptionFileName(LPCSTR path) {
    int i = lstrlen(path) - 1;
    while (i >= 0 && path[i] != '\\' && path[i] != ':') --i;
    return path + i + 1;
}

void FormatCaption(char (&out)[60], LPCSTR fileName, const BITMAPINFOHEADER* header, int16_t withAttributes) {
    if (!header) {
        wsprintf(out, "%ls", kProgramName);
        return;
    }
    char attributes[kCaptionSize] = "";
    if (withAttributes)
        wsprintf(attributes, " %dx%dx%ld%ls", int(int16_t(header->biWidth)), int(int16_t(header->biHeight)),
                 captionColors(header), compressionText(header->biCompression));

    // "Lumora (" + name + attributes + ")": a name too long for the buffer is cut and marked with "...".
    int fixed = lstrlen(kProgramName) + 2 + lstrlen(attributes) + 1;
    int room = kCaptionSize - 1 - fixed;
    char name[kCaptionSize];
    int nameLength = lstrlen(fileName);
    if (nameLength <= room) {
        lstrcpy(name, fileName);
    } else {
        int keep = room - 3 > 0 ? room - 3 : 0;
        std::memcpy(name, fileName, size_t(keep));
        std::strcpy(name + keep, "...");
    }
    wsprintf(out, "%ls (%ls%ls)", kProgramName, name, attributes);
}
