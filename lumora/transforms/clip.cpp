/*
 * Cuts a rectangle out of a packed DIB into a new block. The rectangle is checked and clamped to
 * the image, and NewPictureLike makes a block carrying the source's header and colour table. Each
 * selected row is then copied across: whole bytes for 8 and 24 bits, and pixel by pixel for the
 * packed formats.
 */
#include "clip.h"

#include <algorithm>
#include <cstring>

#include "control/operation_control.h"
#include "dib_view.h"
#include "image/packed_dib.h"

HGLOBAL ClipDib(HGLOBAL dib, RECT* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    DibView v(dib, DibRules{.rows = RowLengthFrom::kSizeImage});
    if (!v) return 0;
    rect->right = int16_t(std::min<int32_t>(rect->right, v.width));
    rect->bottom = int16_t(std::min<int32_t>(rect->bottom, v.height));
    rect->left = std::max<int16_t>(rect->left, 0);
    rect->top = std::max<int16_t>(rect->top, 0);
    int32_t w = rect->right - rect->left;
    int32_t h = rect->bottom - rect->top;
    // Clamping can leave a negative size: left 120 on an image 100 pixels wide gives w = 100 - 120
    // = -20.
    if (w <= 0 || h <= 0) {
        v.Unlock();
        MessageAlert("Clip Range Out of Bounds");
        return 0;
    }
    BYTE* out = nullptr;
    HGLOBAL result = NewPictureLike(v, w, h, out);
    if (!result) return 0;
    const DWORD outStride = RowStride(DWORD(w), DWORD(v.bits));
    BYTE* outRow = out + v.headerBytes;
    const int32_t left = rect->left;
    // Storage is bottom-up: the rectangle's bottom edge is the first stored row used.
    for (int32_t r = v.height - rect->bottom; r < v.height - rect->top; ++r, outRow += outStride) {
        // With height 10, top 2 and bottom 5, r runs 5..7. Output row 0 is therefore stored row 5,
        // which is image row 4.
        const BYTE* src = v.pixels + DWORD(r) * v.rowLength;
        // Padding is zeroed before the pixels go in, because the last 4 bytes may also hold pixels
        // that the copy then overwrites.
        std::memset(outRow + outStride - 4, 0, 4);
        switch (v.bits) {
            case 8: std::memcpy(outRow, src + left, size_t(w)); break;
            case 24: std::memcpy(outRow, src + 3 * left, size_t(w) * 3); break;
            case 4:
                std::memset(outRow, 0, DWORD(w + 1) / 2);
                for (int32_t x = 0; x < w; ++x) OrPixel4(outRow, x, GetPixel4(src, left + x));
                break;
            default:
                std::memset(outRow, 0, DWORD(w + 7) / 8);
                for (int32_t x = 0; x < w; ++x) OrPixel1(outRow, x, GetPixel1(src, left + x));
                break;
        }
    }
    GlobalUnlock(result);
    return result;
}
