// The writers' shared pieces: pixel values of a DIB one by one in row or interlace order, and the
// 512-byte buffered file output.
#pragma once

#include "image/packed_dib.h"
#include "windows.h"

// The last "Interlace GIF" choice; the GIF writer interlaces when it is set, other users clear it.
extern int16_t InterlaceGif;

struct PixelSourceRecord {
    const BYTE* area = nullptr;  // first stored pixel row
    DWORD stride = 0;
    int16_t bitsPerPixel = 8;  // 8, 4, anything else reads as 1
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t rowsLeft = 0;
    int32_t y = 0;  // next row to start, counted from the top
    int32_t pixelsLeft = 0;
    BOOL bottomUp = TRUE;  // row y lies at memory row height - 1 - y
    int16_t pass = 0;
    const BYTE* bytePtr = nullptr;
    BYTE currentByte = 0;
    int16_t position = 0;  // pixel position within the current byte
};
extern PixelSourceRecord PixelSource;

// A picture locked for a writer, and what every writer takes from it.
struct PictureToWrite {
    DibView view;
    int bits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const RGBQUAD* colors = nullptr;
    int colorCount = 0;  // entries the pixels can name: at most 2^bits, whatever biClrUsed claims
};

// Starts the replacement of the file `fileName` and locks in `picture` a picture the writers can hand out as
// pixels: plain rows of 1, 4 or 8 bits, at most 65535 on a side, that the block really holds. HFILE_ERROR
// when there is no picture, the file cannot be created, or the picture is refused; a file of that name stays
// as it was.
HFILE CreatePictureFile(LPCSTR fileName, HGLOBAL dib, PictureToWrite& picture);

// Ends a writer's file from CreatePictureFile or OpenReplacement: when `written` (and no buffered write came
// back short) the new file takes the old one's place, otherwise it is thrown away and the old file stays.
// Returns whether the new file is in place; PictureWriteFailure says why not.
BOOL FinishPictureFile(HFILE file, BOOL written);

// Why the last write of a picture file failed, in a few words ("disk full"); "" after a success.
const char* PictureWriteFailure();
// Records why a writer gave up; the text is copied.
void NotePictureWriteFailure(const char* why);

// Points the source at `rows` (stride bytes each) and rewinds it; the interlace pass starts at 0.
void SetupPixelSource(const BYTE* rows, DWORD stride, int bitsPerPixel, uint16_t width, uint16_t height, BOOL bottomUp);

// Starts the next row (in interlace order when `InterlaceGif` is set); -1 when none is left.
int NextPixelNewRow();

// The next pixel value (0-255), or -1 once every row has been handed out.
inline int NextPixel() {
    PixelSourceRecord& s = PixelSource;
    if (s.pixelsLeft == 0) {
        if (NextPixelNewRow() < 0) return -1;
    }
    --s.pixelsLeft;
    if (s.bitsPerPixel == 8) return *s.bytePtr++;
    if (s.bitsPerPixel == 4) {
        if ((s.position++ & 1) == 0) {
            s.currentByte = *s.bytePtr++;
            return s.currentByte >> 4;
        }
        return s.currentByte & 0x0F;
    }
    if ((s.position++ & 7) == 0) s.currentByte = *s.bytePtr++;
    int bit = s.currentByte >> 7;
    s.currentByte = BYTE(s.currentByte << 1);
    return bit;
}

// Hands out the next whole row as one byte per pixel, as `width` calls of NextPixel would: 8-bit rows
// straight from the image, others unpacked into `unpacked` (room for the width). Returns the pixel count,
// or -1 once every row has been handed out. Only for a source that starts a row (no pixels left in one).
int32_t NextPixelRow(const BYTE** pixels, BYTE* unpacked);

// ---- Buffered output ------------------------------------------------------------------------------------
constexpr int kOutputBufferSize = 512;
struct OutputBufferRecord {
    HFILE file = HFILE_ERROR;
    int count = 0;
    BOOL failed = FALSE;  // a write came back short: the file is incomplete
    BYTE bytes[kOutputBufferSize];
};
extern OutputBufferRecord OutputBuffer;

void StartOutput(HFILE file);
// Writes what the buffer holds and empties it.
void FlushOutput();
// Writes `count` bytes straight to the output file, noting a short write.
void WriteOutputDirect(const void* bytes, UINT count);

inline void PutByte(BYTE b) {
    OutputBufferRecord& o = OutputBuffer;
    o.bytes[o.count++] = b;
    if (o.count == kOutputBufferSize) FlushOutput();
}

// The same as PutByte for each of `count` bytes.
void PutBytes(const BYTE* bytes, int count);
