// The row sink: decoded or dithered pixels arrive one at a time, are packed into rows stored bottom-up
// (or into one row buffer), each finished row is drawn when a device context is given, the progress is shown
// in the caption and the message queue is served now and then.
#pragma once

#include "control/operation_control.h"
#include "windows.h"

struct RowSinkRecord {
    BYTE* pixelArea = nullptr;   // first byte of the pixel rows, or the one-row buffer
    DWORD pixelAreaBytes = 0;    // capacity of pixelArea; the sink never writes past it
    BYTE* rowPointer = nullptr;  // first byte of the current row
    int32_t rowStride = 0;       // bytes per stored row, a multiple of 4

    int16_t bitsPerPixel = 8;           // 1, 4 or 8
    int16_t pixelsPerByteMinusOne = 0;  // 7 / bitsPerPixel

    int32_t width = 0;        // pixels per row
    int32_t pixelsLeft = 0;   // pixels still to come in the current row
    int32_t pixelIndex = 0;   // X of the next pixel
    int32_t byteIndex = 0;    // byte of the next pixel within the row
    int32_t currentRow = 0;   // y, 0 being the top row
    int32_t height = 0;       // rows of the picture

    BOOL rowsStayAtBase = FALSE;  // every row goes to the same buffer; the row pointer never moves
    BOOL interlaced = FALSE;      // rows advance through the four interlace passes
    int16_t pass = 0;             // 0-3, and 4 once the last pass is over
    int32_t interlaceTop = 0;     // first row of the interlaced rectangle
    int32_t interlaceBottom = 0;  // first row below it (kept inside the picture)
    BOOL rowsExhausted = FALSE;   // the passes are over: further pixels are dropped

    HDC deviceContext;                              // 0: no drawing
    const BITMAPINFOHEADER* drawingHeader = nullptr;  // its colour table holds palette indices
    BYTE* quickDitherRow = nullptr;                 // one row in the drawing header's format, or none
    const BYTE* quickDitherTable = nullptr;         // the locked quick-dither table while quickDitherRow is set

    int32_t rowsDone = 0;
    int32_t lastPercentage = 0;
    int32_t serveInterval = 320;  // pixels between two services of the message queue
    int32_t serveCounter = 0;
};

struct GifImageRecord {
    BYTE backgroundIndex = 0;
    BOOL interlaced = FALSE;
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t rightEdge = 0;  // left + width
    int32_t firstMissingRow = 0;  // after a decode: the first screen row from the top it left unfinished
};

extern RowSinkRecord RowSink;
extern GifImageRecord GifImage;

// What a decode or resize gives the row sink for one picture.
struct RowSinkSetup {
    BYTE* pixelArea = nullptr;
    DWORD pixelAreaBytes = 0;
    int32_t rowStride = 0;
    int16_t bitsPerPixel = 8;  // 1, 4 or 8
    int32_t width = 0;
    int32_t height = 0;
    BOOL rowsStayAtBase = FALSE;
    HDC deviceContext;  // 0: no drawing
    const BITMAPINFOHEADER* drawingHeader = nullptr;
    int32_t serveInterval = 320;
};
// Sets the sink up for a new picture: the top row first, no interlace passes, no quick-dither row, progress
// from 0. The serve counter goes on from the last picture.
void StartRowSink(RowSinkRecord& sink, const RowSinkSetup& setup);
// Ends the sink's drawing when its decode or resize is over: scrolling the window no longer moves it.
void EndRowSink(RowSinkRecord& sink);

// PutPixel for the pixels that start or end a row, reach a service of the queue, or find no row to go to.
int16_t PutPixelAtEdge(RowSinkRecord& sink, BYTE value);
// Puts one pixel value (0-255) into the current row; returns QuitRequested. Inside a row it costs a store.
inline int16_t PutPixel(RowSinkRecord& sink, BYTE value) {
    if (sink.pixelIndex == 0 || sink.pixelsLeft <= 1 || sink.serveCounter >= sink.serveInterval || !sink.rowPointer ||
        sink.rowsExhausted)
        return PutPixelAtEdge(sink, value);
    if (sink.bitsPerPixel == 8) {
        sink.rowPointer[sink.pixelIndex] = value;
    } else {
        BYTE& b = sink.rowPointer[sink.byteIndex];
        b = BYTE((b << sink.bitsPerPixel) | value);
        if (((sink.pixelIndex + 1) & sink.pixelsPerByteMinusOne) == 0) ++sink.byteIndex;
    }
    ++sink.pixelIndex;
    --sink.pixelsLeft;
    ++sink.serveCounter;
    return QuitRequested;
}
// The same as PutPixel for each of `count` values in turn, faster.
void PutPixels(RowSinkRecord& sink, const BYTE* values, int32_t count);
// Puts `count` pixels of one value.
void PutPixelRun(RowSinkRecord& sink, BYTE value, int32_t count);
// Dispatches every waiting message unless a quit was requested; returns QuitRequested.
int16_t ServeMessages();

// Row pointer for row y of the picture: the buffer's base when rows stay there, else the y-th row from the
// top of a bottom-up area. Null when the row would lie outside the area.
BYTE* RowSinkRowAddress(const RowSinkRecord& sink, int32_t y);
