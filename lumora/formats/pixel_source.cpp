#include "pixel_source.h"

int16_t InterlaceGif;
PixelSourceState PixelSource;
OutputBufferState OutputBuffer;

namespace {

constexpr int kPasses = 4;
constexpr int kInterlaceStep[kPasses] = {8, 8, 4, 2};
constexpr int kInterlaceFirst[kPasses] = {0, 4, 2, 1};

}  // namespace

void SetupPixelSource(const BYTE* rows, DWORD stride, int bitsPerPixel, uint16_t width, uint16_t height,
                      BOOL bottomUp) {
    PixelSourceState& s = PixelSource;
    s.area = rows;
    s.stride = stride;
    s.bitsPerPixel = int16_t(bitsPerPixel);
    s.width = width;
    s.height = height;
    s.rowsLeft = height;
    s.y = 0;
    s.pixelsLeft = 0;
    s.bottomUp = bottomUp;
    s.pass = 0;
    s.bytePtr = rows;
    s.currentByte = 0;
    s.position = 0;
}

int NextPixelNewRow() {
    PixelSourceState& s = PixelSource;
    if (s.rowsLeft <= 0) return -1;
    int32_t memoryRow = s.bottomUp ? s.height - 1 - s.y : s.y;
    s.bytePtr = s.area + DWORD(memoryRow) * s.stride;
    if (InterlaceGif) {
        s.y += kInterlaceStep[s.pass < kPasses ? s.pass : kPasses - 1];
        // Past the last pass the rows have all been handed out; the tables end there.
        while (s.y >= s.height && s.pass < kPasses) {
            if (++s.pass < kPasses) s.y = kInterlaceFirst[s.pass];
        }
    } else {
        ++s.y;
    }
    s.position = 0;
    s.pixelsLeft = s.width;
    --s.rowsLeft;
    return 0;
}

void StartOutput(HFILE file) {
    OutputBuffer.file = file;
    OutputBuffer.count = 0;
    OutputBuffer.failed = FALSE;
}

void WriteOutputDirect(const void* bytes, UINT count) {
    if (count == 0) return;
    if (_lwrite(OutputBuffer.file, bytes, count) != count) OutputBuffer.failed = TRUE;
}

void FlushOutput() {
    WriteOutputDirect(OutputBuffer.bytes, UINT(OutputBuffer.count));
    OutputBuffer.count = 0;
}
