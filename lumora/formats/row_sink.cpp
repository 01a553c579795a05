// The row sink shared by GIF decoding and the dithering resize.
#include "row_sink.h"

#include <algorithm>
#include <cstring>

#include "control/operation_control.h"
#include "interlace.h"
#include "row_sink_screen.h"

// The one sink the header declares extern; its fields outlive a picture, so StartRowSink has to
// run before each new picture, and the serve counter carries over from the last one.
RowSinkRecord RowSink;
GifImageRecord GifImage;

namespace {

// Zeroes the last 4 bytes of the row before its first pixel is stored, so the bytes past the width
// (up to the stride) never keep data from an earlier row; nothing is done without a row pointer or
// with a stride under 4.
inline void clearRowTail(const RowSinkRecord& sink) {
    if (sink.rowPointer && sink.rowStride >= 4) std::memset(sink.rowPointer + sink.rowStride - 4, 0, 4);
}

// An interlaced sink asks NextInterlacedRow for the next row and marks the rows exhausted when it
// has none; a plain sink wraps from the last row back to row 0 (height 3 gives 0, 1, 2, 0). The
// row pointer becomes null once the rows are exhausted, so later pixels are counted but not
// stored.
void advanceRow(RowSinkRecord& sink) {
    if (sink.interlaced) {
        if (!NextInterlacedRow(sink.currentRow, sink.pass, sink.interlaceTop, sink.interlaceBottom))
            sink.rowsExhausted = TRUE;
    } else {
        sink.currentRow += 1;
        if (sink.currentRow >= sink.height) sink.currentRow = 0;
    }
    if (!sink.rowsStayAtBase) sink.rowPointer = sink.rowsExhausted ? nullptr : RowSinkRowAddress(sink, sink.currentRow);
}

void showProgress(RowSinkRecord& sink) {
    if (sink.height <= 0) return;
    // For example, 37 rows done of 200 gives 3700 / 200 = 18; the caption is set again only when
    // this whole percentage changes.
    int32_t percentage = int32_t(100 * sink.rowsDone / sink.height);
    if (percentage == sink.lastPercentage) return;
    char caption[64];
    wsprintf(caption, "%ls (%d%%)", "Lumora", int(percentage));
    ShowSinkProgress(caption);
    sink.lastPercentage = percentage;
}

void finishRow(RowSinkRecord& sink) {
    // A packed row that ends inside a byte has its last byte shifted on until the next byte
    // boundary, so its pixels sit in the high bits: at 4 bits with width 5 the index is 5, 5 & 1
    // is 1, and one shift of 4 moves the fifth pixel into the high nibble.
    if (sink.bitsPerPixel != 8 && sink.rowPointer) {
        BYTE& last = sink.rowPointer[sink.byteIndex];
        while (sink.pixelIndex & sink.pixelsPerByteMinusOne) {
            last = BYTE(last << sink.bitsPerPixel);
            ++sink.pixelIndex;
        }
    }
    // Drawing comes before advanceRow because DrawSinkRow reads the current row number and row
    // pointer of the row just finished.
    if (sink.deviceContext && sink.rowPointer) DrawSinkRow(sink);
    sink.pixelIndex = 0;
    sink.byteIndex = 0;
    sink.pixelsLeft = sink.width;
    advanceRow(sink);
    ++sink.rowsDone;
    showProgress(sink);
}

inline void countServe(RowSinkRecord& sink, int32_t pixels) {
    sink.serveCounter += pixels;
    // The service runs once the counter passes the interval: with an interval of 320 it runs at
    // the 321st pixel and the count starts again from 0.
    if (sink.serveCounter > sink.serveInterval) {
        ServeMessages();
        sink.serveCounter = 0;
    }
}

// Pixels that can be placed before the next row end or the next message service.
inline int32_t nextChunk(const RowSinkRecord& sink, int32_t count) {
    // At least 1, so a chunk always makes progress; with an interval of 320 and 300 counted, 21
    // pixels bring the counter to 321, the point where countServe serves the queue.
    int32_t untilServe = std::max<int32_t>(1, sink.serveInterval + 1 - sink.serveCounter);
    return std::min({count, sink.pixelsLeft, untilServe});
}

// A row of width 0 never finishes; such a sink takes nothing.
inline bool sinkUsable(const RowSinkRecord& sink) { return sink.width > 0 && !sink.rowsExhausted; }

}  // namespace

void StartRowSink(RowSinkRecord& sink, const RowSinkSetup& setup) {
    sink.pixelArea = setup.pixelArea;
    sink.pixelAreaBytes = setup.pixelAreaBytes;
    sink.rowStride = setup.rowStride;
    sink.bitsPerPixel = setup.bitsPerPixel;
    // A mask for the pixel's place within its byte: 7 for 1 bit, 1 for 4 bits and 0 for 8 bits;
    // bitsPerPixel must be nonzero.
    sink.pixelsPerByteMinusOne = int16_t(7 / setup.bitsPerPixel);
    sink.width = setup.width;
    sink.height = setup.height;
    sink.rowsStayAtBase = setup.rowsStayAtBase;
    sink.deviceContext = setup.deviceContext;
    sink.drawingHeader = setup.drawingHeader;
    sink.serveInterval = setup.serveInterval;
    sink.pixelsLeft = setup.width;
    sink.pixelIndex = 0;
    sink.byteIndex = 0;
    sink.currentRow = 0;
    sink.interlaced = FALSE;
    sink.pass = 0;
    sink.rowsExhausted = FALSE;
    sink.quickDitherRow = nullptr;
    sink.quickDitherTable = nullptr;
    sink.rowsDone = 0;
    sink.lastPercentage = 0;
    // Set last, because RowSinkRowAddress reads the area, stride, height and rowsStayAtBase fields
    // just filled in.
    sink.rowPointer = RowSinkRowAddress(sink, 0);
}

void EndRowSink(RowSinkRecord& sink) { sink.deviceContext = HDC(); }

BYTE* RowSinkRowAddress(const RowSinkRecord& sink, int32_t y) {
    if (!sink.pixelArea || sink.rowStride <= 0) return nullptr;
    uint64_t offset = 0;
    if (!sink.rowsStayAtBase) {
        if (y < 0 || y >= sink.height) return nullptr;
        // The rows are stored bottom-up, so row 0 is the last stored row: with height 4 and stride
        // 8, row 1 lies at (4 - 1 - 1) * 8 = 16. The 64-bit arithmetic keeps the product and the
        // bound test below from overflowing.
        offset = uint64_t(sink.height - y - 1) * uint64_t(sink.rowStride);
    }
    if (offset + uint64_t(sink.rowStride) > sink.pixelAreaBytes) return nullptr;
    return sink.pixelArea + offset;
}

int16_t PutPixelAtEdge(RowSinkRecord& sink, BYTE value) {
    // A sink with no row to fill still counts the pixel toward message service, so a decoder
    // feeding it keeps the window served and sees QuitRequested.
    if (!sinkUsable(sink)) {
        countServe(sink, 1);
        return QuitRequested;
    }
    if (sink.pixelIndex == 0) clearRowTail(sink);
    if (sink.bitsPerPixel == 8) {
        if (sink.rowPointer) sink.rowPointer[sink.pixelIndex] = value;
        ++sink.pixelIndex;
    } else {
        if (sink.rowPointer) {
            BYTE& b = sink.rowPointer[sink.byteIndex];
            // Each pixel shifts the byte left and goes into its low bits; the byte index moves on
            // once the pixel index reaches a multiple of the pixels per byte.
            b = BYTE((b << sink.bitsPerPixel) | value);
        }
        ++sink.pixelIndex;
        if ((sink.pixelIndex & sink.pixelsPerByteMinusOne) == 0) ++sink.byteIndex;
    }
    if (--sink.pixelsLeft == 0) finishRow(sink);
    countServe(sink, 1);
    return QuitRequested;
}

void PutPixels(RowSinkRecord& sink, const BYTE* values, int32_t count) {
    while (count > 0) {
        // Packed rows and unusable sinks hand every remaining pixel to PutPixel one at a time;
        // only 8-bit rows take the chunked path.
        if (sink.bitsPerPixel != 8 || !sinkUsable(sink)) {
            while (count-- > 0) PutPixel(sink, *values++);
            return;
        }
        if (sink.pixelIndex == 0) clearRowTail(sink);
        int32_t n = nextChunk(sink, count);
        // With no row pointer the counters still advance, so row ends, progress and message
        // service keep their pace while the pixels are dropped.
        if (sink.rowPointer) std::memcpy(sink.rowPointer + sink.pixelIndex, values, size_t(n));
        sink.pixelIndex += n;
        sink.pixelsLeft -= n;
        values += n;
        count -= n;
        // The row is finished before the chunk is counted, so a service that the chunk reaches
        // runs after the finished row is drawn.
        if (sink.pixelsLeft == 0) finishRow(sink);
        countServe(sink, n);
    }
}

void PutPixelRun(RowSinkRecord& sink, BYTE value, int32_t count) {
    while (count > 0) {
        if (sink.bitsPerPixel != 8 || !sinkUsable(sink)) {
            while (count-- > 0) PutPixel(sink, value);
            return;
        }
        if (sink.pixelIndex == 0) clearRowTail(sink);
        int32_t n = nextChunk(sink, count);
        // The same chunking as PutPixels, with one value filled in place of copied bytes.
        if (sink.rowPointer) std::memset(sink.rowPointer + sink.pixelIndex, value, size_t(n));
        sink.pixelIndex += n;
        sink.pixelsLeft -= n;
        count -= n;
        if (sink.pixelsLeft == 0) finishRow(sink);
        countServe(sink, n);
    }
}

int16_t ServeMessages() {
    // QuitRequested is tested before each message, so a quit set while one is dispatched stops the
    // loop; an empty queue also ends it.
    while (!QuitRequested) {
        if (!ServeOneMessage()) break;
    }
    return QuitRequested;
}
