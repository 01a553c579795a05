#include "gif_writer.h"

#include <cstring>

#include "byte_order.h"
#include "formats/bitmap_file.h"
#include "image/packed_dib.h"
#include "pixel_source.h"

namespace {

constexpr int kAccumulatorSize = 260;
constexpr int kSubBlockFlush = 254;  // whole bytes that make a data sub-block
// Quadratic probing over a prime-sized table reaches (size + 1) / 2 distinct slots, then repeats them.
constexpr int kMaxProbes = (kLzwHashSize + 1) / 2;

struct LzwEncoderRecord {
    int clearCode = 0;
    int endCode = 0;
    int nextCode = 0;
    int codeSize = 0;
    int sizeLimit = 0;
    int initialSize = 0;
    int bitCount = 0;
    BYTE accumulator[kAccumulatorSize];
};
LzwEncoderRecord LzwEncoder;

// The string table: each (prefix code, pixel) pair with its code, in 16384 slots found by a multiplicative hash
// and linear probing. A table holds at most 3838 pairs, so every pair finds a slot and a search ends within a
// few steps at the pair or at an empty slot. A slot holds prefix << 20 | pixel << 12 | code; 0 is empty (codes
// given out are never 0).
constexpr int kStringSlotBits = 14;
constexpr uint32_t kStringSlotMask = (1u << kStringSlotBits) - 1;
struct StringTable {
    uint32_t slot[1u << kStringSlotBits];
};

void resetTable(LzwEncoderRecord& e, StringTable& table) {
    e.clearCode = 1 << e.initialSize;
    e.endCode = e.clearCode + 1;
    e.nextCode = e.clearCode + 2;
    e.codeSize = e.initialSize + 1;
    e.sizeLimit = 1 << e.codeSize;
    std::memset(table.slot, 0, sizeof table.slot);
}

inline void putCode(LzwEncoderRecord& e, int code) {
    if (e.bitCount / 8 >= kSubBlockFlush) {
        int whole = e.bitCount / 8;
        WriteSubBlock(whole);
        e.accumulator[0] = e.accumulator[whole];
        e.bitCount &= 7;
    }
    int k = e.bitCount >> 3;
    int s = e.bitCount & 7;
    if (s == 0) {
        e.accumulator[k] = BYTE(code);
        e.accumulator[k + 1] = BYTE(code >> 8);
    } else {
        uint32_t v = uint32_t(code) << s;
        e.accumulator[k] = BYTE(e.accumulator[k] | (v & 0xFF));
        e.accumulator[k + 1] = BYTE(v >> 8);
        e.accumulator[k + 2] = BYTE(v >> 16);
    }
    e.bitCount += e.codeSize;
}

int probeSlot(const uint32_t* table, int prefix, int suffix) {
    prefix &= kLzwMaxCode;
    suffix &= 0xFF;
    // suffix < 256 and prefix < 4096 keep the key below twice the table size: one subtraction is the modulo.
    int i = (suffix << 5) ^ prefix;
    if (i >= kLzwHashSize) i -= kLzwHashSize;
    uint32_t key = uint32_t(prefix) | (uint32_t(suffix) << 12);
    int d = 1;
    for (int probe = 0; probe < kMaxProbes; ++probe) {
        uint32_t entry = table[i];
        if (entry == 0 || (entry >> 12) == key) return i;
        i += d;
        d += 2;
        if (i >= kLzwHashSize) i -= kLzwHashSize;
    }
    return -1;
}

}  // namespace

int LzwRefusedPixel = 0;

int LzwFindSlot(const uint32_t* table, int prefix, int suffix) { return probeSlot(table, prefix, suffix); }

void PutCode(int code) { putCode(LzwEncoder, code); }

void WriteSubBlock(int count) {
    PutByte(BYTE(count));
    PutBytes(LzwEncoder.accumulator, count);
}

int EncodeLzw(int codeSize) {
    if (codeSize == 1) codeSize = 2;
    if (codeSize < 2 || codeSize > 9) return -3;
    HGLOBAL tableHandle = GlobalAlloc(GMEM_MOVEABLE, sizeof(StringTable));
    auto* table = static_cast<StringTable*>(GlobalLock(tableHandle));
    // Rows of 1 or 4 bits are widened to a byte a pixel before they are compressed.
    HGLOBAL rowHandle;
    BYTE* unpacked = nullptr;
    if (table && PixelSource.bitsPerPixel != 8) {
        rowHandle = GlobalAlloc(GMEM_MOVEABLE, PixelSource.width ? PixelSource.width : 1);
        unpacked = static_cast<BYTE*>(GlobalLock(rowHandle));
    }
    if (!table || (PixelSource.bitsPerPixel != 8 && !unpacked)) {
        if (rowHandle) GlobalFree(rowHandle);
        if (tableHandle) GlobalFree(tableHandle);
        return -2;
    }
    uint32_t* const slots = table->slot;
    LzwEncoderRecord& e = LzwEncoder;
    PutByte(BYTE(codeSize));
    e.bitCount = 0;
    e.initialSize = codeSize;
    resetTable(e, *table);
    putCode(e, e.clearCode);

    int result = 0;
    const BYTE* pixels = nullptr;
    int32_t count = 0;
    int32_t i = 0;
    int current = -1;
    while (count == 0 && (count = NextPixelRow(&pixels, unpacked)) >= 0) {
    }
    if (count > 0) {
        current = pixels[0];
        i = 1;
        // A pixel at or above the clear code would be read back as a control code.
        if (current >= e.clearCode) {
            LzwRefusedPixel = current;
            result = -4;
        }
    }
    while (current >= 0 && result == 0) {
        for (; i < count; ++i) {
            int c = pixels[i];
            if (c >= e.clearCode) {
                LzwRefusedPixel = c;
                result = -4;
                break;
            }
            const uint32_t key = uint32_t(current) << 8 | uint32_t(c);
            uint32_t i = (key * 2654435761u) >> (32 - kStringSlotBits);
            uint32_t entry;
            while ((entry = slots[i]) != 0 && (entry >> 12) != key) i = (i + 1) & kStringSlotMask;
            if (entry != 0) {
                current = int(entry & 0xFFF);
                continue;
            }
            putCode(e, current);
            const int next = e.nextCode;
            if (next <= kLzwMaxCode) {
                slots[i] = key << 12 | uint32_t(next);
                e.nextCode = next + 1;
            }
            if (next == e.sizeLimit) {
                if (e.codeSize < 12) {
                    ++e.codeSize;
                    e.sizeLimit <<= 1;
                } else {
                    putCode(e, e.clearCode);
                    resetTable(e, *table);
                }
            }
            current = c;
        }
        if (result != 0) break;
        i = 0;
        do {
            count = NextPixelRow(&pixels, unpacked);
        } while (count == 0);
        if (count < 0) {
            putCode(e, current);
            // The decoder adds a string for this last code too; when that fills the width, it reads the end code
            // one bit wider.
            if (e.nextCode == e.sizeLimit && e.codeSize < 12) ++e.codeSize;
            break;
        }
    }
    if (result == 0) {
        putCode(e, e.endCode);
        int bytes = (e.bitCount + 7) / 8;
        for (int start = 0; start < bytes; start += 255) {
            int n = bytes - start < 255 ? bytes - start : 255;
            PutByte(BYTE(n));
            PutBytes(e.accumulator + start, n);
        }
        WriteSubBlock(0);
    }
    if (rowHandle) {
        GlobalUnlock(rowHandle);
        GlobalFree(rowHandle);
    }
    GlobalUnlock(tableHandle);
    GlobalFree(tableHandle);
    return result;
}

int WriteGifFile(LPCSTR fileName, HGLOBAL dib) {
    PictureToWrite picture;
    HFILE file = CreatePictureFile(fileName, dib, picture);
    if (file == HFILE_ERROR) return 0;
    const uint16_t width = picture.width, height = picture.height;
    SetupPixelSource(picture.view.pixels, picture.view.rowLength, picture.bits, width, height, TRUE);
    StartOutput(file);

    const RGBQUAD* colors = picture.colors;
    const int n = picture.colorCount;
    int b = 0;
    for (int v = n - 1; v > 0; v >>= 1) ++b;

    // Header and logical screen descriptor:
    //    0  6  "GIF87a"
    //    6  2  screen width
    //    8  2  screen height
    //   10  1  flags: a global colour table (0x80) of 2^(s + 1) entries, s in bits 0-2
    //   11  1  background colour index
    //   12  1  pixel aspect ratio, 0: not given
    BYTE header[13] = {};
    LittleEndianWriter screen(header, sizeof header);
    screen.bytes("GIF87a", 6);
    screen.u16(width);
    screen.u16(height);
    screen.u8(BYTE(0x80 | (b - 1)));
    WriteOutputDirect(header, sizeof header);
    // The table has 2^b entries; those past the picture's colours stay black.
    BYTE table[3 * 256] = {};
    NarrowColorTable(colors, DWORD(n), table);
    PutBytes(table, 3 * (1 << b));
    FlushOutput();

    // Image descriptor:
    //    0  1  image separator 0x2C
    //    1  2  left
    //    3  2  top
    //    5  2  width
    //    7  2  height
    //    9  1  flags: interlaced (0x40); no local colour table
    BYTE descriptor[10] = {};
    LittleEndianWriter image(descriptor, sizeof descriptor);
    image.u8(0x2C);
    image.u16(0);
    image.u16(0);
    image.u16(width);
    image.u16(height);
    image.u8(BYTE(InterlaceGif ? 0x40 : 0));
    if (WriteHuge(file, descriptor, sizeof descriptor) != sizeof descriptor) OutputBuffer.failed = TRUE;

    const int encoded = EncodeLzw(b);
    if (encoded == -4) {
        char why[80];
        wsprintf(why, "pixel value %d beyond the %d-entry colour table", LzwRefusedPixel, n);
        NotePictureWriteFailure(why);
    } else if (encoded < 0) {
        NotePictureWriteFailure("not enough memory");
    }
    if (encoded == 0) {
        PutByte(0x3B);
        FlushOutput();
    }
    return FinishPictureFile(file, encoded == 0) ? 1 : 0;
}
