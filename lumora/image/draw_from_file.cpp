// Drawing the picture from its file in bands as large as memory allows.
#include "draw_from_file.h"

#include <algorithm>
#include <cstring>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "formats/gif_reader.h"
#include "packed_dib.h"
#include "palettes.h"
#include "shell/document.h"
#include "shell/shell.h"

int16_t BandDrawing;

namespace {

constexpr int16_t kSmallestBand = 50;
constexpr int16_t kBandStep = 20;

// The band buffer, and on the bitmap path a band-sized device bitmap and a memory context for it.
struct Band {
    HGLOBAL buffer;
    HBITMAP bitmap;
    HDC memory;
    int16_t rows = 0;

    void release() {
        if (memory) DeleteDC(memory);
        if (bitmap) DeleteObject(bitmap);
        if (buffer) GlobalFree(buffer);
        memory = 0;
        bitmap = 0;
        buffer = 0;
    }
};

// Tries the whole picture first, then 20 rows fewer at each failure down to 50 (one try for a lower picture).
bool chooseBand(HDC dc, int16_t rowsLeft, DWORD stride, LONG width, bool bufferOnly, Band& band) {
    for (int16_t rows = rowsLeft; rows >= kSmallestBand || rows == rowsLeft; rows = int16_t(rows - kBandStep)) {
        if (rows <= 0) break;
        band.buffer = GlobalAlloc(GMEM_ZEROINIT, DWORD(rows) * stride);
        if (!band.buffer) continue;
        band.rows = rows;
        if (bufferOnly) return true;
        band.bitmap = CreateCompatibleBitmap(dc, int(width), rows);
        if (band.bitmap) band.memory = CreateCompatibleDC(dc);
        if (band.memory) return true;
        band.release();
    }
    return false;
}

// Quick dithering: the file's 8-bit rows become, in place, the 4-bit rows the display header describes. The
// converted rows are packed at the 4-bit stride, never ahead of the rows still to be read.
void ditherBand(BYTE* rows, int16_t count, DWORD srcStride, DWORD dstStride, int16_t topRow, const BYTE* table) {
    const UINT pixels = UINT(std::min<DWORD>(srcStride, 2 * dstStride));
    for (int16_t k = 0; k < count; ++k)
        QuickDitherRow(rows + DWORD(k) * srcStride, rows + DWORD(k) * dstStride, pixels,
                       int16_t(topRow + count - 1 - k), table);
}

// A top-down file's band is turned over, so the band is bottom-up like every DIB handed to GDI.
void turnBandOver(BYTE* rows, int16_t count, DWORD stride) {
    for (int16_t top = 0, bottom = int16_t(count - 1); top < bottom; ++top, --bottom)
        std::swap_ranges(rows + DWORD(top) * stride, rows + DWORD(top) * stride + stride, rows + DWORD(bottom) * stride);
}

// The client area's place on the screen.
RECT clientOnScreen(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&r, corner.x, corner.y);
    return r;
}

// Enters the busy state for a GIF drawn from its file. Every paint of such a picture decodes it anew, so the
// busy menu must not move the client area: a paint that moved it would be asked for again at once, for
// ever. Where the busy menu takes another height than the main menu (a narrow window whose menu wraps),
// the main menu stays, and the invalidation the change made is taken back.
void enterBusyInPlace(HWND window) {
    const RECT before = clientOnScreen(window);
    const BOOL pending = GetUpdateRect(window, nullptr, FALSE);
    EnterBusy(window);
    const RECT during = clientOnScreen(window);
    if (!EqualRect(&before, &during) && SavedMenu && !SlideShowActive) {
        SetMenu(window, SavedMenu);
        SavedMenu = 0;
        if (!pending) ValidateRect(window, nullptr);
    }
}

}  // namespace

HFILE DrawFromFile(HWND window, HDC dc, int16_t x, int16_t y) {
    OFSTRUCT of;
    HFILE file = OpenFile(CurrentFileName, &of, OF_READ);
    if (file == HFILE_ERROR) return file;
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
    if (!info) return _lclose(file);

    // Only uncompressed bitmap rows and GIF data can be drawn from the file.
    const bool gif = FileIsGif != 0;
    const int16_t H = int16_t(info->biHeight);
    if (H <= 0 || info->biWidth <= 0 ||
        (!gif && (FileIsPcx || FileRowsConverted || FileIsPng || FileIsPnm || info->biCompression != BI_RGB))) {
        GlobalUnlock(DisplayInfo);
        return _lclose(file);
    }
    const bool quick = QuickDitherTable && info->biBitCount == 4;
    const DWORD stride = RowStride(DWORD(info->biWidth), quick ? 8 : info->biBitCount);
    const UINT usage = DibPalColors ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    int16_t rowsLeft = gif ? int16_t(1) : H;

    Band band;
    if (!chooseBand(dc, rowsLeft, stride, info->biWidth, BypassBitmap || gif, band)) {
        if (GetFocus() == window) {
            MessageAlert("No memory available!");
            // Asked again at once, the paint would only repeat the message.
            ValidateRect(window, nullptr);
        } else {
            MessageBeep(0);
        }
        GlobalUnlock(DisplayInfo);
        return _lclose(file);
    }

    auto* buffer = static_cast<BYTE*>(GlobalLock(band.buffer));
    HPALETTE memoryPalette;
    if (band.memory) memoryPalette = SelectPalette(band.memory, ImagePalette, FALSE);
    _llseek(file, ImageDataOffset, FILE_BEGIN);
    HPALETTE dcPalette = SelectPalette(dc, ImagePalette, FALSE);
    RealizePalette(dc);

    if (gif) {
        enterBusyInPlace(window);
        BandDrawing = 1;
        DecodeGif(file, buffer, TRUE, dc, info, QuickDitherTable);
            BandDrawing = 0;
        LeaveBusy(window);
        // Every paint decodes again, and nothing else would take the progress out of the caption.
        if (MainWindow) UpdateCaption(MainWindow, info);
    } else {
        const DWORD dstStride = quick ? RowStride(DWORD(info->biWidth), 4) : stride;
        const auto* table = quick ? static_cast<const BYTE*>(GlobalLock(QuickDitherTable)) : nullptr;
        const auto* description = reinterpret_cast<const BITMAPINFO*>(info);
        const LONG width = info->biWidth;
        while (rowsLeft > 0) {
            const int16_t n = std::min(band.rows, rowsLeft);
            // A bottom-up file starts with the bottom of the picture, a top-down file with its top.
            const int16_t top = FileRowsTopDown ? int16_t(H - rowsLeft) : int16_t(rowsLeft - n);
            const DWORD bytes = DWORD(n) * stride;
            RECT area;
            SetRect(&area, 0, top, int(width), top + n);
            if (!RectVisible(dc, &area)) {
                _llseek(file, LONG(bytes), FILE_CURRENT);
                rowsLeft = int16_t(rowsLeft - n);
                continue;
            }
            // Rows the file does not hold show as zero, as when the picture is loaded.
            std::memset(buffer, 0, bytes);
            ReadHuge(file, buffer, bytes);
            if (FileRowsTopDown) turnBandOver(buffer, n, stride);
            if (table) ditherBand(buffer, n, stride, dstStride, top, table);
            const UINT firstScan = UINT(H - top - n);
            if (BypassBitmap) {
                if (SetDIBitsToDevice(dc, x, y, int(width), H, 0, 0, firstScan, UINT(n), buffer, description, usage) !=
                    n) {
                    MessageAlert("Could not draw DIB scans to device!");
                    break;
                }
            } else {
                info->biHeight = n;
                int scans = SetDIBits(band.memory, band.bitmap, 0, UINT(n), buffer, description, usage);
                info->biHeight = H;
                if (scans != n) {
                    MessageAlert("Could not draw DIB scans!");
                    break;
                }
                HBITMAP previous = SelectObject(band.memory, band.bitmap);
                BOOL drawn = BitBlt(dc, x, y + top, int(width), n, band.memory, 0, 0, SRCCOPY);
                SelectObject(band.memory, previous);
                if (!drawn) {
                    MessageAlert("Could not draw map to screen!");
                    break;
                }
            }
            rowsLeft = int16_t(rowsLeft - n);
        }
        if (table) GlobalUnlock(QuickDitherTable);
    }

    GlobalUnlock(band.buffer);
    SelectPalette(dc, dcPalette, FALSE);
    if (band.memory) SelectPalette(band.memory, memoryPalette, FALSE);
    band.release();
    GlobalUnlock(DisplayInfo);
    return _lclose(file);
}
