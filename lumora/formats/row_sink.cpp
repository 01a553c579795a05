// The row sink shared by GIF decoding and the dithering resize.
#include "row_sink.h"

#include <algorithm>
#include <cstring>

#include "interlace.h"
#include "row_sink_screen.h"
#include "shell/document.h"

RowSinkRecord RowSink;
GifImageRecord GifImage;

namespace {

RowSinkRecord& S = RowSink;

inline void clearRowTail() {
    if (S.rowPointer && S.rowStride >= 4) std::memset(S.rowPointer + S.rowStride - 4, 0, 4);
}

void advanceRow() {
    if (S.interlaced) {
        if (!NextInterlacedRow(S.currentRow, S.pass, S.interlaceTop, S.interlaceBottom)) S.rowsExhausted = TRUE;
    } else {
        S.currentRow += 1;
        if (S.currentRow >= S.height) S.currentRow = 0;
    }
    if (!S.rowsStayAtBase) S.rowPointer = S.rowsExhausted ? nullptr : RowSinkRowAddress(S.currentRow);
}

void showProgress() {
    if (S.height <= 0) return;
    int32_t percentage = int32_t(100 * S.rowsDone / S.height);
    if (percentage == S.lastPercentage) return;
    char caption[64];
    wsprintf(caption, "%ls (%d%%)", "Lumora", int(percentage));
    ShowSinkProgress(caption);
    S.lastPercentage = percentage;
}

void finishRow() {
    if (S.bitsPerPixel != 8 && S.rowPointer) {
        BYTE& last = S.rowPointer[S.byteIndex];
        while (S.pixelIndex & S.pixelsPerByteMinusOne) {
            last = BYTE(last << S.bitsPerPixel);
            ++S.pixelIndex;
        }
    }
    if (S.deviceContext && S.rowPointer) DrawSinkRow(S);
    S.pixelIndex = 0;
    S.byteIndex = 0;
    S.pixelsLeft = S.width;
    advanceRow();
    ++S.rowsDone;
    showProgress();
}

inline void countServe(int32_t pixels) {
    S.serveCounter += pixels;
    if (S.serveCounter > S.serveInterval) {
        ServeMessages();
        S.serveCounter = 0;
    }
}

// Pixels that can be placed before the next row end or the next message service.
inline int32_t nextChunk(int32_t count) {
    int32_t untilServe = std::max<int32_t>(1, S.serveInterval + 1 - S.serveCounter);
    return std::min({count, S.pixelsLeft, untilServe});
}

// A row of width 0 never finishes; such a sink takes nothing.
inline bool sinkUsable() { return S.width > 0 && !S.rowsExhausted; }

}  // namespace

BYTE* RowSinkRowAddress(int32_t y) {
    if (!S.pixelArea || S.rowStride <= 0) return nullptr;
    uint64_t offset = 0;
    if (!S.rowsStayAtBase) {
        if (y < 0 || y >= S.height) return nullptr;
        offset = uint64_t(S.height - y - 1) * uint64_t(S.rowStride);
    }
    if (offset + uint64_t(S.rowStride) > S.pixelAreaBytes) return nullptr;
    return S.pixelArea + offset;
}

int16_t PutPixel(BYTE value) {
    if (!sinkUsable()) {
        countServe(1);
        return QuitRequested;
    }
    if (S.pixelIndex == 0) clearRowTail();
    if (S.bitsPerPixel == 8) {
        if (S.rowPointer) S.rowPointer[S.pixelIndex] = value;
        ++S.pixelIndex;
    } else {
        if (S.rowPointer) {
            BYTE& b = S.rowPointer[S.byteIndex];
            b = BYTE((b << S.bitsPerPixel) | value);
        }
        ++S.pixelIndex;
        if ((S.pixelIndex & S.pixelsPerByteMinusOne) == 0) ++S.byteIndex;
    }
    if (--S.pixelsLeft == 0) finishRow();
    countServe(1);
    return QuitRequested;
}

void PutPixels(const BYTE* values, int32_t count) {
    while (count > 0) {
        if (S.bitsPerPixel != 8 || !sinkUsable()) {
            while (count-- > 0) PutPixel(*values++);
            return;
        }
        if (S.pixelIndex == 0) clearRowTail();
        int32_t n = nextChunk(count);
        if (S.rowPointer) std::memcpy(S.rowPointer + S.pixelIndex, values, size_t(n));
        S.pixelIndex += n;
        S.pixelsLeft -= n;
        values += n;
        count -= n;
        if (S.pixelsLeft == 0) finishRow();
        countServe(n);
    }
}

void PutPixelRun(BYTE value, int32_t count) {
    while (count > 0) {
        if (S.bitsPerPixel != 8 || !sinkUsable()) {
            while (count-- > 0) PutPixel(value);
            return;
        }
        if (S.pixelIndex == 0) clearRowTail();
        int32_t n = nextChunk(count);
        if (S.rowPointer) std::memset(S.rowPointer + S.pixelIndex, value, size_t(n));
        S.pixelIndex += n;
        S.pixelsLeft -= n;
        count -= n;
        if (S.pixelsLeft == 0) finishRow();
        countServe(n);
    }
}

int16_t ServeMessages() {
    while (!QuitRequested) {
        if (!ServeOneMessage()) break;
    }
    return QuitRequested;
}
