// The GIF data reader (sub-blocks through a 512-byte buffer, codes least significant bit first) and the
// LZW decoder that rebuilds the string table and hands out decoded strings.
#pragma once

#include "decode_result.h"
#include "windows.h"

constexpr int kGifReadBufferSize = 512;
constexpr int kLzwTableSize = 4096;

struct GifReaderRecord {
    HFILE file = HFILE_ERROR;
    BYTE buffer[kGifReadBufferSize] = {};
    int16_t bufferPosition = 0;  // next byte of the buffer to take
    int16_t bufferEnd = 0;       // bytes the last read put into the buffer
    int16_t blockInBuffer = 0;   // bytes of the current sub-block in the buffer, not yet read
    int16_t blockInFile = 0;     // bytes of the current sub-block still in the file beyond the buffer
    uint32_t bitBuffer = 0;      // bits of gathered bytes not yet used, lowest first
    int16_t bitCount = 0;
    BOOL endOfFile = FALSE;
    DecodeResult result = DecodeResult::ok;  // the first end of data or bad data met since the reset
};
extern GifReaderRecord GifReader;

// The decoder tables, from the local heap, existing only during one decode.
struct LzwTablesRecord {
    BYTE* firstPixel = nullptr;       // 4096: first pixel of each code's string
    BYTE* suffix = nullptr;           // 4096: last pixel of each code's string
    int16_t* prefix = nullptr;        // 4096: code of the string without its last pixel; -1 root, -2 unassigned
    uint16_t* stringLength = nullptr;  // 4096: pixels in each code's string, so strings are written in place
    HLOCAL blocks[4] = {};            // the local blocks behind the four tables
};
extern LzwTablesRecord LzwTables;
// FALSE when one of the blocks is not to be had; nothing is left allocated then.
BOOL AllocateLzwTables(LzwTablesRecord& tables);
void FreeLzwTables(LzwTablesRecord& tables);

// Binds the reader to the file at the first byte of the image data; its result and StopRequested start clear.
void ResetGifReader(GifReaderRecord& reader, HFILE file);
BYTE ReadGifByte(GifReaderRecord& reader);
// The next `bits`-bit code of the sub-block stream, or -1 when none came (the reader's result says why: bad
// data at a block terminator, end of data at the end of the file).
int16_t ReadGifCode(GifReaderRecord& reader, int16_t bits);
void SkipGifData(GifReaderRecord& reader);

// Where decoded pixels go. Strings are gathered and handed over in order; `room`, when given, says how many
// pixels may be gathered before the output must see them (the output may serve messages there, and a stop
// or quit request it lets in must end the decoding after the code that reached it).
struct LzwOutput {
    void* target = nullptr;  // handed to put and room
    void (*put)(void* target, const BYTE* pixels, int32_t count) = nullptr;
    int32_t (*room)(void* target) = nullptr;
};
// Decodes the image data with minimum code size `minCodeSize` until the end code, an error in the data,
// or a stop or quit request. Needs the tables.
void DecodeLzw(GifReaderRecord& reader, const LzwTablesRecord& tables, int16_t minCodeSize, const LzwOutput& output);
