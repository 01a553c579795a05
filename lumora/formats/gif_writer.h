// The GIF 87a writer and its LZW encoder.
#pragma once

#include "windows.h"

// Writes a 1, 4 or 8-bit image as a GIF 87a file, interlaced when `InterlaceGif` is set.
// Returns 1 on success; 0 on failure, with a file of that name as it was and PictureWriteFailure saying why.
int WriteGifFile(LPCSTR fileName, HGLOBAL dib);

// Compresses every pixel of `PixelSource` into `PutByte` output: the code size byte, the data
// sub-blocks and their terminator. 0 when done; -2 without memory for the string table; -3 for a code
// size out of range; -4 when a pixel value does not fit the code size.
int EncodeLzw(int codeSize);
// The pixel value that made EncodeLzw return -4.
extern int LzwRefusedPixel;
void PutCode(int code);
void WriteSubBlock(int count);

constexpr int kLzwHashSize = 5003;
constexpr int kLzwMaxCode = 4095;
// A string-table entry: code (bits 0-11, 0 = empty), prefix code (bits 12-23), suffix pixel (bits 24-31).
inline uint32_t LzwEntry(int code, int prefix, int suffix) {
    return uint32_t(code) | (uint32_t(prefix) << 12) | (uint32_t(suffix) << 24);
}
// The string table in 5003 slots with quadratic probing, a compact form whose codes the encoder's own table
// gives as well. Finds the slot of the pair (prefix, suffix): the slot holding it, or the empty slot where it
// belongs. -1 when the probe sequence has met every slot it can reach without finding either.
int LzwFindSlot(const uint32_t* table, int prefix, int suffix);
