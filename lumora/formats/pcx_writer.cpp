#include "pcx_writer.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "image/packed_dib.h"
#include "pixel_source.h"

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr int kMaxRun = 63;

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
    PictureToWrite picture;
    HFILE file = CreatePictureFile(fileName, dib, picture);
    if (file == HFILE_ERROR) return 0;
    const int bits = picture.bits;
    const uint16_t width = picture.width, height = picture.height;
    const RGBQUAD* colors = picture.colors;
    const int n = picture.colorCount;

    // A 1-bit image goes out as its row bytes, so the source hands out whole bytes.
    uint16_t lineBytes = bits == 1 ? uint16_t((width + 7) / 8) : width;
    InterlaceGif = 0;
    SetupPixelSource(picture.view.pixels, picture.view.rowLength, bits == 1 ? 8 : bits, lineBytes, height, TRUE);
    StartOutput(file);

    //    0  1  manufacturer 0x0A
    //    1  1  version 5
    //    2  1  encoding 1: run-length
    //    3  1  bits per pixel of a plane
    //    4  8  window: left, top, right, bottom
    //   12  4  horizontal and vertical resolution: the width and height
    //   16 48  16-colour palette, red-green-blue triples
    //   64  1  reserved
    //   65  1  planes
    //   66  2  bytes per line of a plane
    //   68 60  zero
    BYTE header[kPcxHeaderSize] = {};
    LittleEndianWriter out(header, sizeof header);
    out.u8(0x0A);
    out.u8(5);
    out.u8(1);
    out.u8(BYTE(bits == 1 ? 1 : 8));
    out.u16(0);
    out.u16(0);
    out.u16(uint16_t(width - 1u));
    out.u16(uint16_t(height - 1u));
    out.u16(width);
    out.u16(height);
    BYTE sixteen[3 * 16] = {};
    NarrowColorTable(colors, DWORD(std::min(n, 16)), sixteen);
    out.bytes(sixteen, sizeof sixteen);
    out.seek(65);
    out.u8(1);
    out.u16(lineBytes);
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
    if (bits != 1) {
        BYTE palette[3 * 256] = {};
        NarrowColorTable(colors, DWORD(n), palette);
        PutByte(0x0C);
        PutBytes(palette, sizeof palette);
    }
    FlushOutput();
    return FinishPictureFile(file, TRUE) ? 1 : 0;
}
