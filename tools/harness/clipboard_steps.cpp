// The script runner's clipboard steps.
#include "clipboard_steps.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host.h"
#include "windows.h"

namespace {

// The size of a bitmap file header: "BM", the file size, two reserved words and the offset of the
// pixels.
constexpr DWORD kFileHeaderSize = 14;

// Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, rounded up to 256, so 32
// bytes.
DWORD StrideOf(DWORD width, DWORD bits) { return ((width * bits + 31) / 32) * 4; }

// The number of colour-table entries: above 8 bits only biClrUsed counts (0 for no table); at 8
// bits or fewer a 0 means the full 2^bits, for example 16 at 4 bits.
DWORD ColorsOf(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return h.biClrUsed;
    return h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
}

std::string FormatName(UINT format) {
    switch (format) {
        case CF_TEXT: return "CF_TEXT";
        case CF_BITMAP: return "CF_BITMAP";
        case CF_DIB: return "CF_DIB";
        case CF_PALETTE: return "CF_PALETTE";
        default: return "format " + std::to_string(format);
    }
}

std::string CompressionName(DWORD c) {
    switch (c) {
        case BI_RGB: return "rgb";
        case BI_RLE8: return "rle8";
        case BI_RLE4: return "rle4";
        default: return "compression " + std::to_string(c);
    }
}

// The CRC-32 of zlib, started from the value crc32 returns for no data.
unsigned Crc(const BYTE* data, size_t size) {
    return unsigned(crc32(crc32(0, nullptr, 0), data, uInt(size)));
}

// A bitmap file of a packed DIB of `size` bytes whose header and colour table take `infoBytes`.
bool WriteBitmapFile(const std::string& path, const BYTE* dib, DWORD size, DWORD infoBytes) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Only the signature, size and offset are filled in; the reserved words stay zero.
    BYTE head[kFileHeaderSize] = {'B', 'M'};
    auto put32 = [&head](int at, DWORD v) {
        for (int i = 0; i < 4; ++i) head[at + i] = BYTE(v >> (8 * i));
    };
    // Little-endian fields: the file size at offset 2 and the start of the pixels at offset 10,
    // both counting this 14-byte header.
    put32(2, kFileHeaderSize + size);
    put32(10, kFileHeaderSize + infoBytes);
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(dib), std::streamsize(size));
    return bool(out);
}

// Writes the clipboard's DIB; `report` describes it.
bool SaveDib(HGLOBAL dib, const std::string& path, std::string& report) {
    const DWORD blockSize = GlobalSize(dib);
    const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    // A block that cannot be locked or is too short is reported, not failed: true means only that
    // no file write failed, and here no file is written.
    if (!p || blockSize < sizeof(BITMAPINFOHEADER)) {
        if (p) GlobalUnlock(dib);
        report = "clipboard: CF_DIB too short for a header";
        return true;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    const DWORD infoBytes = h.biSize + 4 * ColorsOf(h);
    // When biSizeImage is 0 the pixel size is worked out from the stride and the height.
    DWORD pixels = h.biSizeImage ? h.biSizeImage : StrideOf(DWORD(h.biWidth), h.biBitCount) * DWORD(h.biHeight);
    if (infoBytes > blockSize) {
        GlobalUnlock(dib);
        report = "clipboard: CF_DIB shorter than its colour table";
        return true;
    }
    // The pixels are capped at what the block holds past the header and table, so neither the CRC
    // nor the file reads beyond the block.
    pixels = std::min(pixels, blockSize - infoBytes);
    char line[160];
    std::snprintf(line, sizeof line, "clipboard CF_DIB: %dx%dx%d %s, %lu colours, pixels crc32 %08x",
                  int(h.biWidth), int(h.biHeight), int(h.biBitCount), CompressionName(h.biCompression).c_str(),
                  static_cast<unsigned long>(ColorsOf(h)), Crc(p + infoBytes, pixels));
    report = line;
    bool written = WriteBitmapFile(path, p, infoBytes + pixels, infoBytes);
    GlobalUnlock(dib);
    return written;
}

// Reads the clipboard's bitmap back at 24 bits and writes it; `report` describes it.
bool SaveBitmap(HBITMAP bitmap, HPALETTE palette, const std::string& path, std::string& report) {
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm)) {
        report = "clipboard: CF_BITMAP is no bitmap";
        return true;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // The bitmap is always read back at 24 bits, whatever its own depth, so the CRC compares
    // colours rather than stored indices.
    h.biSizeImage = StrideOf(DWORD(bm.bmWidth), 24) * DWORD(bm.bmHeight);
    std::vector<BYTE> dib(sizeof h + h.biSizeImage);
    std::memcpy(dib.data(), &h, sizeof h);
    HDC screen = GetDC(HWND());
    // With the clipboard's palette selected and realised into the screen DC, GetDIBits turns a
    // palette bitmap's indices into those colours; the old palette is put back before the DC is
    // released.
    HPALETTE old = palette ? SelectPalette(screen, palette, FALSE) : HPALETTE();
    if (palette) RealizePalette(screen);
    int rows = GetDIBits(screen, bitmap, 0, UINT(bm.bmHeight), dib.data() + sizeof h,
                         reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    if (palette) SelectPalette(screen, old, FALSE);
    ReleaseDC(HWND(), screen);
    if (rows == 0) {
        report = "clipboard: CF_BITMAP cannot be read";
        return true;
    }
    char line[160];
    std::snprintf(line, sizeof line, "clipboard CF_BITMAP: %dx%d at %d bits, 24-bit pixels crc32 %08x",
                  int(bm.bmWidth), int(bm.bmHeight), int(bm.bmPlanes * bm.bmBitsPixel),
                  Crc(dib.data() + sizeof h, h.biSizeImage));
    report = line;
    return WriteBitmapFile(path, dib.data(), DWORD(dib.size()), sizeof h);
}

// Builds a logical palette from a DIB colour table, whose entries run blue, green, red, reserved,
// while PALETTEENTRY wants red, green, blue, flags. Null when there is no table or more than 256
// entries.
HPALETTE PaletteOfTable(const BITMAPINFOHEADER& h, const BYTE* table) {
    const DWORD n = ColorsOf(h);
    if (n == 0 || n > 256) return HPALETTE();
    std::vector<BYTE> record(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(record.data());
    // 0x300 is the version a LOGPALETTE carries.
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(n);
    for (DWORD i = 0; i < n; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    return CreatePalette(lp);
}

}  // namespace

bool PutBitmapFileOnClipboard(const std::string& hostPath, bool withPalette, std::string& report) {
    std::ifstream in(hostPath, std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error other than end of file empties the buffer, so the file is reported as no bitmap
    // file.
    if (!in.eof() && !in) file.clear();
    // 12 bytes past the file header is the smallest info header a bitmap file can hold.
    if (file.size() < kFileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M') {
        report = "no bitmap file: " + hostPath;
        return false;
    }
    const DWORD size = DWORD(file.size() - kFileHeaderSize);
    BITMAPINFOHEADER h{};
    // Copies at most what the file holds, so a short header leaves the rest of h zeroed.
    std::memcpy(&h, file.data() + kFileHeaderSize, std::min<size_t>(sizeof h, size));
    HPALETTE palette;
    if (withPalette) {
        const DWORD infoBytes = h.biSize + 4 * ColorsOf(h);
        // Only a 40-byte BITMAPINFOHEADER is taken, so the table starts right after it, and it
        // must fit inside the file.
        palette = h.biSize == sizeof h && infoBytes <= size ? PaletteOfTable(h, file.data() + kFileHeaderSize + 40)
                                                           : HPALETTE();
        if (!palette) {
            report = "the picture has no colour table for a palette";
            return false;
        }
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p || !OpenClipboard(HWND())) {
        if (p) GlobalUnlock(block);
        if (block) GlobalFree(block);
        if (palette) DeleteObject(palette);
        // A block that was locked means the failure was opening the clipboard.
        report = p ? "the clipboard is open" : "no memory for the picture";
        return false;
    }
    std::memcpy(p, file.data() + kFileHeaderSize, size);
    GlobalUnlock(block);
    // Emptying makes this process the clipboard's owner; after SetClipboardData the clipboard
    // holds the block and the palette, so they are not freed here.
    EmptyClipboard();
    SetClipboardData(CF_DIB, block.value);
    if (palette) SetClipboardData(CF_PALETTE, palette.value);
    CloseClipboard();
    std::ostringstream s;
    s << "clipboard: CF_DIB " << h.biWidth << "x" << h.biHeight << "x" << h.biBitCount;
    if (palette) s << " and CF_PALETTE of " << ColorsOf(h) << " colours";
    report = s.str();
    return true;
}

bool SaveClipboardPicture(const std::string& hostPath, bool asBitmap, std::string& report) {
    if (!OpenClipboard(HWND())) {
        report = "clipboard: cannot be opened";
        return true;
    }
    // Stays true when the clipboard lacks the format or opening fails: only a failed file write
    // gives false.
    bool written = true;
    const UINT format = asBitmap ? CF_BITMAP : CF_DIB;
    WORD data = GetClipboardData(format);
    if (!data) {
        report = "clipboard: no " + FormatName(format);
    } else if (asBitmap) {
        // CF_PALETTE is asked for too; without one SaveBitmap reads the bitmap with no palette
        // selected.
        written = SaveBitmap(HBITMAP(data), HPALETTE(GetClipboardData(CF_PALETTE)), hostPath, report);
    } else {
        written = SaveDib(HGLOBAL(data), hostPath, report);
    }
    CloseClipboard();
    return written;
}

std::string DescribeClipboard() {
    std::string line = "clipboard:";
    // Each format comes paired with whether its data has been rendered.
    auto formats = PlatformClipboardFormats();
    if (formats.empty()) line += " empty";
    for (const auto& [format, rendered] : formats) line += " " + FormatName(format) + (rendered ? "" : " (promised)");
    HWND owner = GetClipboardOwner();
    if (owner) {
        char caption[80] = "";
        // The caption is cut to 79 characters.
        GetWindowText(owner, caption, sizeof caption);
        line += std::string("; owner \"") + caption + "\"";
    }
    return line;
}
