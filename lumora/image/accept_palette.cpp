// Accept Palette: colour counting, colour table compaction and the pixel rewrite.
#include "accept_palette.h"

#include <cstring>

#include "dialogs/settings.h"
#include "formats/pixel_source.h"
#include "image/packed_dib.h"
#include "image/palette_adjust.h"
#include "image/palettes.h"
#include "output/bitmap_conversions.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"
#include "shell/shell.h"

int16_t AcceptWithGrayTable;

namespace {

// Only to find the darkest and the brightest entry: red does not count.
int brightness(const BYTE* entry) { return 2 * entry[1] + entry[0]; }

// Both values are larger than any real count and the darkest is larger still, so the descending
// sort places the darkest entry at position 0 and the brightest at 1.
constexpr DWORD kDarkestFirst = 16777217;  // above any pixel count of a picture
constexpr DWORD kBrightestSecond = 16777216;

// Clears InterlaceGif and points the pixel source at the DIB's rows, which NextPixel then returns
// value by value until it gives a negative value at the end.
void setupMemoryOrderSource(const BITMAPINFOHEADER* header, const BYTE* pixels) {
    InterlaceGif = 0;
    SetupPixelSource(pixels, RowStride(DWORD(header->biWidth), header->biBitCount), int16_t(header->biBitCount),
                     uint16_t(header->biWidth), uint16_t(header->biHeight), FALSE);
}

// Rewrites the pixels in place at `bits` per pixel from `to`, packing from the left; the new rows are never
// longer and start no later than the old ones, so every byte is read before it is overwritten.
void rewritePixels(const BITMAPINFOHEADER& old, const BYTE* from, BYTE* to, int bits, const BYTE (&remap)[kColorSlots]) {
    setupMemoryOrderSource(&old, from);
    const DWORD stride = RowStride(DWORD(old.biWidth), DWORD(bits));
    const int perByte = 8 / bits;
    for (int32_t y = 0; y < old.biHeight; ++y) {
        // Row y as read is written y strides from `to`, in the same row order as the source.
        BYTE* out = to + DWORD(y) * stride;
        BYTE* row = out;
        int packed = 0;
        BYTE value = 0;
        for (int32_t x = 0; x < old.biWidth; ++x) {
            int v = NextPixel();
            // A negative value from the pixel source takes the new index of entry 0.
            value = BYTE(value << bits | remap[v < 0 ? 0 : v]);
            if (++packed == perByte) {
                *out++ = value;
                packed = 0;
                value = 0;
            }
        }
        // A partial last byte is left-aligned: at 4 bits with width 3, one nibble is left over and
        // is shifted by 4 * (2 - 1) = 4; the rest of the row up to the stride is then zeroed.
        if (packed) *out++ = BYTE(value << (bits * (perByte - packed)));
        std::memset(out, 0, size_t(row + stride - out));
    }
}

}  // namespace

void CountColors(const BITMAPINFOHEADER* header, DWORD (&counts)[kColorSlots]) {
    std::memset(counts, 0, sizeof counts);
    setupMemoryOrderSource(header, DibPixels(const_cast<BITMAPINFOHEADER*>(header)));
    // Each value must be below 256 to index `counts`.
    for (int v = NextPixel(); v >= 0; v = NextPixel()) ++counts[v];
}

int CompactColorTable(BITMAPINFOHEADER* header, UINT n, DWORD (&counts)[kColorSlots], BYTE (&order)[kColorSlots],
                      BYTE (&remap)[kColorSlots]) {
    if (n > kColorSlots) n = kColorSlots;
    BYTE* table = reinterpret_cast<BYTE*>(header) + header->biSize;
    // A 12-byte header is the core form with 3-byte entries; other headers have 4-byte entries,
    // whose fourth byte is cleared below.
    const UINT step = header->biSize == 12 ? 3 : 4;
    auto entry = [&](UINT i) { return table + i * step; };
    for (int i = 0; i < kColorSlots; ++i) order[i] = remap[i] = BYTE(i);
    int k = 0;
    int darkest = -1, brightest = -1;
    int least = 1000, most = 0;
    for (UINT l = 0; l < n; ++l) {
        if (counts[l] == 0) continue;
        ++k;
        for (UINT m = l + 1; m < n; ++m) {
            // A later entry with the same first 3 bytes is merged into the first: its count moves
            // over and its pixels are mapped to the first entry.
            if (counts[m] == 0 || std::memcmp(entry(m), entry(l), 3) != 0) continue;
            counts[l] += counts[m];
            counts[m] = 0;
            remap[m] = BYTE(l);
        }
        int b = brightness(entry(l));
        // The starting least of 1000 lies above the largest brightness of 765; ties make the first
        // entry the darkest and the last one the brightest.
        if (b < least) least = b, darkest = int(l);
        if (b >= most) most = b, brightest = int(l);
    }
    if (k == 0) return 0;

    BYTE newTable[kColorSlots][3];
    // The two are the same entry only when one colour is used; two colours of equal brightness
    // still differ. The single colour is then followed by black when its brightness is over 150,
    // white otherwise (green alone gives 510, so black), and every index maps to 0.
    if (darkest == brightest) {
        std::memcpy(newTable[0], entry(UINT(darkest)), 3);
        std::memset(newTable[1], brightness(entry(UINT(darkest))) > 150 ? 0 : 255, 3);
        k = 2;
        for (UINT i = 0; i < n; ++i) remap[i] = 0;
    } else {
        counts[darkest] = kDarkestFirst;
        counts[brightest] = kBrightestSecond;
        // A selection sort by descending count over the first k positions moves `order` along with
        // the counts, so order[j] names the old entry placed at j; its colour is copied out before
        // the table is overwritten.
        for (int j = 0; j < k; ++j) {
            for (UINT m = UINT(j) + 1; m < n; ++m) {
                if (counts[m] <= counts[j]) continue;
                std::swap(counts[m], counts[j]);
                std::swap(order[m], order[j]);
            }
            std::memcpy(newTable[j], entry(order[j]), 3);
        }
        // remap[i] holds the surviving old entry for i, and its place in `order` becomes the new
        // index; `order` is a permutation of 0 to 255, so the search always ends.
        for (UINT i = 0; i < n; ++i) {
            UINT p = 0;
            while (order[p] != remap[i]) ++p;
            remap[i] = BYTE(p);
        }
    }
    for (int j = 0; j < k; ++j) {
        std::memcpy(entry(UINT(j)), newTable[j], 3);
        if (step == 4) entry(UINT(j))[3] = 0;
    }
    header->biClrUsed = DWORD(k);
    return k;
}

void AcceptPalette(HWND window) {
    DiscardSavedColors();
    BITMAPINFOHEADER form{};
    if (!GetDibHeader(ImageDib, &form)) return;
    // RLE rows become plain rows first; without memory for them the picture stays, and the user is told.
    if (form.biCompression != BI_RGB && !RecaptureImageDib(BI_RGB, form.biBitCount)) {
        NoMemoryAlert();
        return;
    }

    const DibRules rules{DibForm::kPlainIndexed, RowLengthFrom::kWidth, INT32_MAX, true};
    DibView view(ImageDib, rules);
    if (!view) return;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(view.block);
    const UINT n = ColorCount(header);
    if (n <= 2) return;

    const UINT tableBytes = ColorTableBytes(header);
    bool grayCopied = false;
    if (AcceptWithGrayTable && GrayInfo) {
        if (auto* gray = static_cast<const BYTE*>(GlobalLock(GrayInfo))) {
            if (GlobalSize(GrayInfo) >= DWORD(40) + tableBytes) {
                // The gray table replaces the picture's entries; the copy is skipped unless
                // GrayInfo holds 40 header bytes plus a table of that size.
                std::memcpy(view.block + header->biSize, gray + 40, tableBytes);
                grayCopied = true;
            }
            GlobalUnlock(GrayInfo);
        }
    }

    DWORD counts[kColorSlots];
    CountColors(header, counts);
    // Pixels naming entries beyond the table have no colour to keep: the picture stays as it is.
    bool inTable = true;
    // `inTable` stays true only if no value at or above the table's entry count was counted.
    for (UINT v = n; v < kColorSlots; ++v) inTable = inTable && counts[v] == 0;

    const BITMAPINFOHEADER old = *header;
    const BYTE* oldPixels = view.pixels;
    BYTE order[kColorSlots], remap[kColorSlots];
    int k = inTable ? CompactColorTable(header, n, counts, order, remap) : 0;
    DWORD newSize = 0;
    int bits = old.biBitCount;
    if (k > 0) {
        // 17 to 256 kept entries take 8 bits, 3 to 16 take 4, and 2 or fewer take 1: for example,
        // 5 entries give 4 bits.
        bits = k > 16 ? 8 : k > 2 ? 4 : 1;
        const DWORD newStride = RowStride(DWORD(old.biWidth), DWORD(bits));
        // The table now has k entries, so the new pixels start no later than the old ones, as
        // rewritePixels requires.
        BYTE* newPixels = view.block + header->biSize + ColorTableBytes(header);
        rewritePixels(old, oldPixels, newPixels, bits, remap);
        header->biBitCount = WORD(bits);
        header->biSizeImage = newStride * DWORD(old.biHeight);
        newSize = header->biSize + ColorTableBytes(header) + header->biSizeImage;
    }

    DeleteDocumentBitmap(DisplayBitmap);
    DeleteDocumentPalette(ImagePalette);
    if (grayCopied) {
        LTEGray = 0;
        ImagePalette = BuildImagePalette(header);
        LTEGray = 1;
    } else if (DisplayInfo && DisplayInfo != ImageDib) {
        if (auto* d = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo))) {
            d->biSizeImage = header->biSizeImage;
            // A separate display header takes the new image size; its bit count and entry count
            // follow as well, except when a quick-dither table is in use and the new depth is 8
            // bits.
            if (k > 0 && !(QuickDitherTable && bits == 8)) {
                d->biBitCount = WORD(bits);
                d->biClrUsed = DWORD(k);
            }
            GlobalUnlock(DisplayInfo);
        }
    }
    if (!ImagePalette) ImagePalette = BuildImagePalette(header);
    // The view is unlocked before the block is reallocated, so the reallocation is free to move
    // it.
    view.Unlock();
    if (newSize && newSize < GlobalSize(ImageDib)) {
        if (HGLOBAL shrunk = GlobalReAlloc(ImageDib, newSize, GMEM_MOVEABLE)) {
            // When the display header is the image block itself it must follow the new handle; if
            // the shrink fails, the larger block is kept.
            if (DisplayInfo == ImageDib) DisplayInfo = shrunk;
            ImageDib = shrunk;
        }
    }
    BITMAPINFOHEADER shown{};
    if (GetDibHeader(DisplayInfo, &shown)) UpdateCaption(window, &shown);
    if (UseDisplayBitmaps && !DIBOnly) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    InvalidateRect(window, nullptr, FALSE);
}
