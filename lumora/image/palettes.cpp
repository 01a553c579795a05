// Palettes and display bitmaps.
#include "palettes.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dialogs/settings.h"
#include "image/packed_dib.h"
#include "shell/document.h"
#include "shell/wait_cursor.h"

// Turns a packed DIB header and its colour table into GDI palettes and device bitmaps.
// BuildImagePalette frees GrayInfo and QuickDitherTable and rebuilds whichever one the LTEGray and
// QuickDither settings call for. MakeDisplayBitmap then reads those same globals to choose how the
// pixels are described, so a palette must be built before its display bitmap. Quick dithering maps
// each colour through 16 thresholds to 3-bit codes, packs two codes per byte into 4-bit rows, and
// shows them with the 8-entry QuickDitherColors palette. Gamma compensation, when enabled, adjusts
// the components before they are compared with the thresholds.
const RGBTRIPLE LteGrayTable[13] = {
    {0, 0, 0},       {255, 0, 0},     {0, 0, 128},   {0, 0, 255},     {0, 128, 0},
    {128, 0, 128},   {128, 128, 128}, {128, 128, 0}, {0, 128, 128},   {255, 255, 0},
    {192, 192, 192}, {0, 255, 255},   {255, 255, 255},
};

const RGBQUAD QuickDitherColors[8] = {
    {0, 0, 0, 0},     {0, 0, 255, 0},     {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0}, {255, 255, 255, 0},
};

// One threshold per position of a 4 by 4 pattern; QuickDitherRow picks position 4 * (row % 4) +
// column % 4.
const uint16_t DitherThresholds[16] = {15, 135, 45, 165, 195, 75, 225, 105, 60, 180, 30, 150, 240, 120, 210, 90};

// 256 bytes once built; it is recomputed only while GammaCompensationValid is 0.
HLOCAL GammaCompensationTable;
int16_t GammaCompensationValid;

namespace {

// Clears the handle so later checks of these globals see no block and a second call frees nothing.
void freeGlobal(HGLOBAL& h) {
    if (h) GlobalFree(h);
    h = 0;
}

// A pasted image keeps one block for ImageDib and DisplayInfo. Its header describes ImageDib's own
// pixels, so its bit count can never read 4 for quick dithering: such a document is shown in its own
// colours, never quick-dithered.
bool sharedDisplayInfo() { return DisplayInfo && DisplayInfo == ImageDib; }

// LOGPALETTE records live in local memory; 0 when the count does not fit.
HLOCAL allocLogPalette(DWORD count, LOGPALETTE*& lp) {
    DWORD bytes = 8 + 4 * count;
    lp = nullptr;
    // The record must fit a 16-bit local allocation, so at most 16381 entries pass.
    if (bytes > 0xFFFF) return HLOCAL();
    HLOCAL h = LocalAlloc(LMEM_ZEROINIT, UINT(bytes));
    if (!h) return h;
    lp = static_cast<LOGPALETTE*>(LocalLock(h));
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(count);
    return h;
}

HPALETTE finishLogPalette(HLOCAL h) {
    auto* lp = static_cast<LOGPALETTE*>(LocalLock(h));
    HPALETTE p = CreatePalette(lp);
    LocalUnlock(h);
    LocalUnlock(h);
    LocalFree(h);
    return p;
}

}  // namespace

// Returns 0 for a missing header, one not 40 bytes long, or a table-less picture other than
// 24-bit.
HPALETTE BuildImagePalette(const void* header) {
    if (!header) return HPALETTE();
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    if (h->biSize != 40) return HPALETTE();
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(header) + h->biSize);
    UINT n = ColorCount(header);
    // Both tables belong to the previous palette and are rebuilt below only if the current
    // settings want them.
    freeGlobal(GrayInfo);
    freeGlobal(QuickDitherTable);

    if (n > 0) {
        // The dither works on 8-bit rows; compressed rows are shown in their own colours.
        if (QuickDither && n > 16 && !LTEGray && !sharedDisplayInfo() && h->biCompression == BI_RGB) {
            WaitCursor wait;
            if (BuildQuickDitherTable(header)) {
                // The palette then holds only the 8 dither colours, not the picture's own table.
                n = 8;
                table = QuickDitherColors;
            }
        }
        LOGPALETTE* lp;
        HLOCAL record = allocLogPalette(n, lp);
        if (!record) return HPALETTE();
        if (LTEGray) {
            for (UINT i = 0; i < n; ++i) {
                int32_t v = 5 * table[i].rgbRed + 7 * table[i].rgbGreen + 3 * table[i].rgbBlue;
                // The weights sum to 15, so v is at most 3825 and level is at most (3825 * 13) /
                // 3826 = 12, the last table entry; black gives 0.
                int32_t level = (v * 13) / 3826;
                const RGBTRIPLE& g = LteGrayTable[level];
                lp->palPalEntry[i] = PALETTEENTRY{g.rgbtRed, g.rgbtGreen, g.rgbtBlue, 0};
            }
            // GrayInfo describes the pixels with the gray entries, and MakeDisplayBitmap uses it
            // when no info block with DibPalColors applies.
            GrayInfo = InfoFromEntries(h, lp->palPalEntry);
        } else {
            for (UINT i = 0; i < n; ++i)
                lp->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        }
        LocalUnlock(record);
        return finishLogPalette(record);
    }
    // A 24-bit picture has no table, so it gets a fixed cube; other table-less pictures get no
    // palette.
    if (h->biBitCount != 24) return HPALETTE();
    // The 3-3-2 colour cube: red fastest, then green, then blue.
    LOGPALETTE* lp;
    HLOCAL record = allocLogPalette(256, lp);
    if (!record) return HPALETTE();
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0};
    LocalUnlock(record);
    return finishLogPalette(record);
}

HPALETTE PaletteFromDib(HGLOBAL block) {
    if (!block) return HPALETTE();
    void* p = GlobalLock(block);
    if (!p) return HPALETTE();
    HPALETTE palette = BuildImagePalette(p);
    // A display header of the document's own gets the 4-bit description as soon as quick dithering is set
    // up for it (after a resize as after an open), so it never describes dithered rows as 8-bit ones.
    if (QuickDitherTable && block == DisplayInfo && DisplayInfo != ImageDib)
        static_cast<BITMAPINFOHEADER*>(p)->biBitCount = 4;
    GlobalUnlock(block);
    return palette;
}

int16_t BuildGammaCompensationTable() {
    if (!CompensatedDither) return 0;
    // x is the exponent's divisor: a positive ScreenGamma g gives 1 / g, a negative one its
    // magnitude, and 0 makes every nonzero entry 255.
    double x = ScreenGamma < 0 ? -double(ScreenGamma)
               : ScreenGamma == 0 ? std::numeric_limits<double>::infinity()
                                  : 1 / double(ScreenGamma);
    // A new allocation holds garbage, so it is marked invalid to force the fill below.
    if (!GammaCompensationTable) {
        GammaCompensationTable = LocalAlloc(LMEM_FIXED, 256);
        if (!GammaCompensationTable) return 0;
        GammaCompensationValid = 0;
    }
    if (GammaCompensationValid) return 1;
    auto* t = static_cast<BYTE*>(LocalLock(GammaCompensationTable));
    t[0] = 0;
    // t[i] = 255 * (i / 255)^(1 / x). With ScreenGamma 2, x = 0.5, and i = 128 gives 255 * 0.252 +
    // 0.5, so 64; t[0] is set apart because log(0) is not finite.
    for (int i = 1; i < 256; ++i) t[i] = BYTE(int(std::exp(std::log(i * (1 / 255.0)) / x) * 255.0 + 0.5));
    LocalUnlock(GammaCompensationTable);
    GammaCompensationValid = 1;
    return 1;
}

// Clearing the valid flag as well makes the next build recompute the gamma table from the current
// ScreenGamma.
void FreeDitherTables() {
    if (GammaCompensationTable) LocalFree(GammaCompensationTable);
    GammaCompensationTable = HLOCAL();
    GammaCompensationValid = 0;
    freeGlobal(QuickDitherTable);
}

// Replaces QuickDitherTable with 16 bytes per colour; returns 0 and leaves no table for 16 colours
// or fewer, a non-40-byte header or no memory.
HGLOBAL BuildQuickDitherTable(const void* header) {
    freeGlobal(QuickDitherTable);
    if (!header) return HGLOBAL();
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    UINT n = ColorCount(header);
    if (int16_t(n) <= 16 || h->biSize != 40) return HGLOBAL();
    // Room for every 8-bit pixel value, not only the colours of the table: a pixel beyond the table
    // reads zeros (black) instead of memory past the block.
    DWORD entries = n < 256 ? 256 : n;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, entries * 16);
    if (!block) return HGLOBAL();
    auto* out = static_cast<BYTE*>(GlobalLock(block));
    if (!out) {
        GlobalFree(block);
        return HGLOBAL();
    }
    // Without CompensatedDither this yields 0, and the raw components are compared with the
    // thresholds.
    int16_t compensate = BuildGammaCompensationTable();
    const BYTE* gamma = compensate ? static_cast<const BYTE*>(LocalLock(GammaCompensationTable)) : nullptr;
    const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(header) + h->biSize);
    for (UINT c = 0; c < n; ++c) {
        const BYTE components[3] = {table[c].rgbBlue, table[c].rgbGreen, table[c].rgbRed};
        for (int j = 0; j < 16; ++j) {
            BYTE bits = 0;
            for (BYTE value : components) {
                if (gamma) value = gamma[value];
                // Blue is shifted in first, so each code holds blue in bit 2, green in bit 1 and
                // red in bit 0; a component counts only when strictly above the threshold.
                bits = BYTE(bits * 2 + (value > DitherThresholds[j] ? 1 : 0));
            }
            out[16 * DWORD(c) + DWORD(j)] = bits;
        }
    }
    if (gamma) LocalUnlock(GammaCompensationTable);
    GlobalUnlock(block);
    QuickDitherTable = block;
    return block;
}

// Row selects the group of four thresholds and the pixel's column selects one of them. Example:
// row 5 and pixel 6 read entry 4 + 2 = 6 of that pixel value's 16 bytes.
void QuickDitherRow(const BYTE* source, BYTE* output, UINT count, int16_t row, const BYTE* table) {
    const BYTE* line = table + 4 * (uint16_t(row) % 4);
    for (UINT i = 0; i < count; ++i) {
        BYTE k = line[16 * DWORD(source[i]) + (i % 4)];
        // An even pixel starts a fresh byte in the high nibble, so stale buffer contents are
        // overwritten before the odd pixel ORs into the low nibble.
        if (i % 2 == 0) output[i / 2] = BYTE(k * 16);
        else output[(i - 1) / 2] |= k;
    }
}

HBITMAP MakeDisplayBitmap(HGLOBAL dib, HPALETTE palette, HGLOBAL info) {
    WaitCursor wait;
    if (!dib) return HBITMAP();
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) return HBITMAP();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block);
    const BYTE* pixels = DibPixels(block);

    HDC dc = GetDC(HWND());
    HPALETTE oldPalette;
    if (palette) {
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    HGLOBAL description = HGLOBAL();
    // An info block counts only with DibPalColors; otherwise the LTE gray description, if any, is
    // used.
    if (info && DibPalColors) description = info;
    else if (GrayInfo) description = GrayInfo;
    const BITMAPINFOHEADER* desc =
        description ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(description)) : nullptr;

    HBITMAP bitmap;
    // Dithering needs a 4-bit description over uncompressed 8-bit pixels; anything else takes the
    // direct path below.
    bool dither = QuickDitherTable && desc && desc->biBitCount == 4 && header->biBitCount == 8 &&
                  header->biCompression == BI_RGB;
    if (dither) {
        DWORD srcStride = RowStride(DWORD(header->biWidth), header->biBitCount);
        DWORD dstStride = RowStride(DWORD(desc->biWidth), desc->biBitCount);
        HLOCAL buffer = dstStride <= 0xFFFF ? LocalAlloc(LMEM_FIXED, UINT(dstStride)) : HLOCAL();
        // The bitmap is created uninitialised and then filled one scan line at a time from the
        // dithered buffer.
        bitmap = buffer ? CreateDIBitmap(dc, header, 0, nullptr, nullptr, 0) : HBITMAP();
        if (bitmap) {
            auto* row = static_cast<BYTE*>(LocalLock(buffer));
            const auto* table = static_cast<const BYTE*>(GlobalLock(QuickDitherTable));
            const auto* descInfo = reinterpret_cast<const BITMAPINFO*>(desc);
            int16_t height = int16_t(header->biHeight);
            // The source stride's worth of pixels fits the 4-bit row: ceil(stride / 2) <= dstStride.
            UINT count = UINT(std::min<DWORD>(srcStride, 2 * dstStride));
            for (int16_t y = 0; y < height; ++y) {
                // DIB rows are stored bottom-up, so height - 1 - y is the row counted from the
                // top, which ties the pattern to the picture's top edge.
                QuickDitherRow(pixels + DWORD(y) * srcStride, row, count, int16_t(height - 1 - y), table);
                SetDIBits(dc, bitmap, UINT(y), 1, row, descInfo, DIB_PAL_COLORS);
            }
            GlobalUnlock(QuickDitherTable);
            LocalUnlock(buffer);
        }
        if (buffer) LocalFree(buffer);
    } else {
        // A description that does not match the pixels (bit count or compression) is not used: the image's
        // own colours are.
        bool usable = desc && desc->biBitCount == header->biBitCount && desc->biCompression == header->biCompression;
        const BITMAPINFO* colors = reinterpret_cast<const BITMAPINFO*>(usable ? desc : header);
        // Palette indices are used only for the caller's info block under DibPalColors; GrayInfo
        // and the header carry RGB entries.
        UINT usage = usable && description == info && DibPalColors ? DIB_PAL_COLORS : DIB_RGB_COLORS;
        bitmap = CreateDIBitmap(dc, header, CBM_INIT, pixels, colors, usage);
    }
    if (desc) GlobalUnlock(description);
    if (palette) SelectPalette(dc, oldPalette, FALSE);
    ReleaseDC(HWND(), dc);
    GlobalUnlock(dib);
    return bitmap;
}

// Rebuilds the palette and any display bitmap when the quick-dither setting no longer matches the
// state of QuickDitherTable, or whenever force is nonzero.
void ApplyQuickDitherSetting(int16_t force) {
    if (!ImageDib) return;
    auto* image = static_cast<BITMAPINFOHEADER*>(GlobalLock(ImageDib));
    if (!image) return;
    bool wanted = QuickDither && !LTEGray;
    bool shared = sharedDisplayInfo();
    bool change = false, switchingOn = false;
    auto setDisplayBits = [](WORD bits) {
        if (auto* d = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo))) {
            d->biBitCount = bits;
            GlobalUnlock(DisplayInfo);
        }
    };
    // Switching on needs uncompressed 8-bit pixels and a display header separate from ImageDib,
    // since that header is rewritten to 4 bits.
    if (wanted && !QuickDitherTable && image->biBitCount == 8 && image->biCompression == BI_RGB && DisplayInfo &&
        !shared) {
        change = switchingOn = true;
    } else if (!wanted && QuickDitherTable) {
        // Switching off restores the 8-bit description before the bitmap is rebuilt from the plain
        // pixels.
        if (DisplayInfo && !shared) setDisplayBits(8);
        change = true;
    }
    if (change || force) {
        // The old palette is deleted only after the new bitmap is made.
        OldPalette = ImagePalette;
        ImagePalette = BuildImagePalette(image);
        // BuildImagePalette may have failed to build the table, so the header becomes 4-bit only
        // if a table now exists.
        if (switchingOn && QuickDitherTable) setDisplayBits(4);
        if (DisplayBitmap) {
            DeleteObject(DisplayBitmap);
            DisplayBitmap = 0;
            DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
        }
        InvalidateRect(MainWindow, nullptr, FALSE);
        if (OldPalette) DeleteObject(OldPalette);
        OldPalette = 0;
    }
    GlobalUnlock(ImageDib);
}

HPALETTE CopyPaletteHandle(HPALETTE palette) {
    if (!palette) return HPALETTE();
    WORD count = 0;
    // For a palette, GetObject writes its entry count as a WORD.
    GetObject(palette, 2, &count);
    if (count == 0) return HPALETTE();
    LOGPALETTE* lp;
    HLOCAL record = allocLogPalette(count, lp);
    if (!record) return HPALETTE();
    GetPaletteEntries(palette, 0, count, lp->palPalEntry);
    LocalUnlock(record);
    return finishLogPalette(record);
}

HPALETTE SystemPaletteCopy(HDC dc, int16_t count) {
    // 16 colours or fewer take the stock default palette in place of a copy.
    if (count <= 16) return GetStockObject(DEFAULT_PALETTE);
    LOGPALETTE* lp;
    HLOCAL record = allocLogPalette(DWORD(count), lp);
    if (!record) return HPALETTE();
    GetSystemPaletteEntries(dc, 0, UINT(count), lp->palPalEntry);
    LocalUnlock(record);
    return finishLogPalette(record);
}
