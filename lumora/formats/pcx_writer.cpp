#include "pcx_writer.h"

#include <cstring>

#include "image/packed_dib.h"
#include "pixel_source.h"

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr int kMaxRun = 63;

void putWord(BYTE* p, unsigned v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

}  // namespace

void WritePcxRun(int value, int count) {
    while (count > kMaxRun) {
        PutByte(0xFF);
        PutByte(BYTE(value));
        count -= kMaxRun;
    }
    if (count > 1 || value >= 0xC0) {
        PutByte(BYTE(0xC0 | count));
        PutByte(BYTE(value));
    } else {
        PutByte(BYTE(value));
    }
}

int WritePcxFile(LPCSTR fileName, HGLOBAL dib) {
    if (!dib) return 0;
    OFSTRUCT of;
    HFILE file = OpenFile(fileName, &of, OF_CREATE | OF_READWRITE);
    if (file == HFILE_ERROR) return 0;
    BITMAPINFOHEADER h;
    BYTE* block = LockWritablePicture(dib, h);
    if (!block) {
        _lclose(file);
        return 0;
    }
    int bits = h.biBitCount;
    DWORD stride = RowStride(DWORD(h.biWidth), DWORD(bits));
    uint16_t width = uint16_t(h.biWidth);
    uint16_t height = uint16_t(h.biHeight);
    const auto* colors = reinterpret_cast<const RGBQUAD*>(block + h.biSize);
    int n = ColorCount(block);
    if (n > (1 << bits)) n = 1 << bits;

    // A 1-bit image goes out as its row bytes, so the source hands out whole bytes.
    uint16_t lineBytes = bits == 1 ? uint16_t((width + 7) / 8) : width;
    InterlaceGif = 0;
    SetupPixelSource(block + h.biSize + ColorTableBytes(block), stride, bits == 1 ? 8 : bits, lineBytes, height, TRUE);
    StartOutput(file);

    BYTE header[kPcxHeaderSize] = {};
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = BYTE(bits == 1 ? 1 : 8);
    putWord(header + 8, width - 1u);
    putWord(header + 10, height - 1u);
    putWord(header + 12, width);
    putWord(header + 14, height);
    for (int i = 0; i < n && i < 16; ++i) {
        header[16 + 3 * i] = colors[i].rgbRed;
        header[17 + 3 * i] = colors[i].rgbGreen;
        header[18 + 3 * i] = colors[i].rgbBlue;
    }
    header[65] = 1;
    putWord(header + 66, lineBytes);
    WriteOutputDirect(header, sizeof header);

    for (int row = 0; row < height; ++row) {
        int value = NextPixel();
        int count = 1;
        for (int x = 1; x < lineBytes; ++x) {
            int v = NextPixel();
            if (v == value) {
                ++count;
            } else {
                WritePcxRun(value, count);
                value = v;
                count = 1;
            }
        }
        WritePcxRun(value, count);
    }
    if (height % 8 != 0) {
        for (int i = 0; i < 8 - height % 8; ++i) WritePcxRun(0, lineBytes);
    }
    if (bits != 1) {
        PutByte(0x0C);
        for (int i = 0; i < 256; ++i) {
            PutByte(i < n ? colors[i].rgbRed : 0);
            PutByte(i < n ? colors[i].rgbGreen : 0);
            PutByte(i < n ? colors[i].rgbBlue : 0);
        }
    }
    FlushOutput();
    GlobalUnlock(dib);
    bool closed = _lclose(file) == 0;
    return OutputBuffer.failed || !closed ? 0 : 1;
}
