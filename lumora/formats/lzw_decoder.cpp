// GIF data reader and LZW decoder.
#include "lzw_decoder.h"

#include "control/operation_control.h"

GifReaderRecord GifReader;
LzwTablesRecord LzwTables;

namespace {

constexpr uint16_t kMask[13] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095};
constexpr int16_t kRootCode = -1;
constexpr int16_t kUnassigned = -2;

void noteResult(GifReaderRecord& reader, DecodeResult met) {
    ReportDecodeResult(DecodedFormat::gif, reader.result, met);
}

// Refills the buffer; FALSE (after the one warning) when the file has nothing more.
bool fillBuffer(GifReaderRecord& reader) {
    UINT n = _lread(reader.file, reader.buffer, kGifReadBufferSize);
    if (n == 0 || n == HFILE_IO_ERROR) {
        reader.endOfFile = TRUE;
        noteResult(reader, DecodeResult::endOfData);
        return false;
    }
    reader.bufferPosition = 0;
    reader.bufferEnd = int16_t(n);
    return true;
}

// The next data byte of the sub-block chain, or -1 with the reader's result set.
int nextDataByteSlow(GifReaderRecord& reader) {
    for (;;) {
        if (reader.blockInBuffer > 0) {
            --reader.blockInBuffer;
            return reader.buffer[reader.bufferPosition++];
        }
        if (reader.bufferPosition >= reader.bufferEnd) {
            if (reader.endOfFile) {
                noteResult(reader, DecodeResult::endOfData);
                return -1;
            }
            if (!fillBuffer(reader)) return -1;
            int16_t take = reader.blockInFile < reader.bufferEnd ? reader.blockInFile : reader.bufferEnd;
            reader.blockInBuffer = take;
            reader.blockInFile = int16_t(reader.blockInFile - take);
            continue;
        }
        // The current sub-block is used up and the buffer goes on: the next byte is a size.
        BYTE size = reader.buffer[reader.bufferPosition++];
        if (size == 0) {
            noteResult(reader, DecodeResult::badData);
            return -1;
        }
        int16_t inBuffer = int16_t(reader.bufferEnd - reader.bufferPosition);
        reader.blockInBuffer = size < inBuffer ? size : inBuffer;
        reader.blockInFile = int16_t(size - reader.blockInBuffer);
    }
}

inline int nextDataByte(GifReaderRecord& reader) {
    if (reader.blockInBuffer > 0) {
        --reader.blockInBuffer;
        return reader.buffer[reader.bufferPosition++];
    }
    return nextDataByteSlow(reader);
}

}  // namespace

BOOL AllocateLzwTables(LzwTablesRecord& tables) {
    const UINT sizes[4] = {kLzwTableSize, kLzwTableSize, 2 * kLzwTableSize, 2 * kLzwTableSize};
    void* pointers[4] = {};
    for (int i = 0; i < 4; ++i) {
        tables.blocks[i] = LocalAlloc(LMEM_FIXED, sizes[i]);
        pointers[i] = tables.blocks[i] ? LocalLock(tables.blocks[i]) : nullptr;
        if (!pointers[i]) {
            for (int j = 0; j <= i; ++j) {
                if (tables.blocks[j]) LocalFree(tables.blocks[j]);
                tables.blocks[j] = 0;
            }
            return FALSE;
        }
    }
    tables.firstPixel = static_cast<BYTE*>(pointers[0]);
    tables.suffix = static_cast<BYTE*>(pointers[1]);
    tables.prefix = static_cast<int16_t*>(pointers[2]);
    tables.stringLength = static_cast<uint16_t*>(pointers[3]);
    return TRUE;
}

void FreeLzwTables(LzwTablesRecord& tables) {
    for (HLOCAL h : tables.blocks) {
        if (h) {
            LocalUnlock(h);
            LocalFree(h);
        }
    }
    tables = LzwTablesRecord{};
}

void ResetGifReader(GifReaderRecord& reader, HFILE file) {
    reader.file = file;
    reader.bufferPosition = 0;
    reader.bufferEnd = 0;
    reader.blockInBuffer = 0;
    reader.blockInFile = 0;
    reader.bitBuffer = 0;
    reader.bitCount = 0;
    reader.endOfFile = FALSE;
    reader.result = DecodeResult::ok;
    StopRequested = 0;
}

BYTE ReadGifByte(GifReaderRecord& reader) {
    if (reader.bufferPosition >= reader.bufferEnd) {
        if (reader.endOfFile || !fillBuffer(reader)) return 0;
    }
    return reader.buffer[reader.bufferPosition++];
}

int16_t ReadGifCode(GifReaderRecord& reader, int16_t bits) {
    while (reader.bitCount < bits) {
        int b = nextDataByte(reader);
        if (b < 0) return -1;
        reader.bitBuffer |= uint32_t(b) << reader.bitCount;
        reader.bitCount = int16_t(reader.bitCount + 8);
    }
    int16_t code = int16_t(reader.bitBuffer & kMask[bits]);
    reader.bitBuffer >>= bits;
    reader.bitCount = int16_t(reader.bitCount - bits);
    return code;
}

void SkipGifData(GifReaderRecord& reader) {
    reader.bufferPosition = int16_t(reader.bufferPosition + reader.blockInBuffer);
    reader.blockInBuffer = 0;
    for (int16_t left = reader.blockInFile; left > 0; --left) ReadGifByte(reader);
    reader.blockInFile = 0;
    for (;;) {
        BYTE size = ReadGifByte(reader);
        if (size == 0) break;
        for (int i = 0; i < size; ++i) ReadGifByte(reader);
    }
}

void DecodeLzw(GifReaderRecord& reader, const LzwTablesRecord& tables, int16_t minCodeSize, const LzwOutput& output) {
    // Code sizes outside 2-11 cannot be decoded within 12-bit codes: nothing is emitted.
    if (minCodeSize < 2 || minCodeSize > 11) {
        if (!StopRequested) noteResult(reader, DecodeResult::badData);
        return;
    }
    BYTE* const firstPixel = tables.firstPixel;
    BYTE* const suffix = tables.suffix;
    int16_t* const prefix = tables.prefix;
    uint16_t* const length = tables.stringLength;

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int codeSize = 0;
    uint32_t codeMask = 0;
    int nextFree = 0;
    int sizeLimit = 0;
    int previous = -1;

    // Decoded strings gather here until the output takes them; one more string always fits.
    constexpr int32_t kGather = 16384;
    BYTE pixels[kGather + kLzwTableSize];
    int32_t gathered = 0;
    int32_t room = output.room ? output.room(output.target) : kGather;
    auto handOver = [&] {
        if (gathered > 0) output.put(output.target, pixels, gathered);
        gathered = 0;
        room = output.room ? output.room(output.target) : kGather;
    };

    // The reader's position lives in locals while codes are read straight from the buffer.
    uint32_t bitBuffer = reader.bitBuffer;
    int bitCount = reader.bitCount;
    int position = reader.bufferPosition;
    int blockLeft = reader.blockInBuffer;
    const BYTE* const buffer = reader.buffer;
    auto syncReader = [&] {
        reader.bitBuffer = bitBuffer;
        reader.bitCount = int16_t(bitCount);
        reader.bufferPosition = int16_t(position);
        reader.blockInBuffer = int16_t(blockLeft);
    };
    auto readCode = [&]() -> int {
        while (bitCount < codeSize) {
            int b;
            if (blockLeft > 0) {
                --blockLeft;
                b = buffer[position++];
            } else {
                syncReader();
                b = nextDataByteSlow(reader);
                position = reader.bufferPosition;
                blockLeft = reader.blockInBuffer;
                if (b < 0) return -1;
            }
            bitBuffer |= uint32_t(b) << bitCount;
            bitCount += 8;
        }
        int code = int(bitBuffer & codeMask);
        bitBuffer >>= codeSize;
        bitCount -= codeSize;
        return code;
    };

    auto resetTable = [&] {
        nextFree = clearCode + 2;
        sizeLimit = 2 * clearCode;
        codeSize = minCodeSize + 1;
        codeMask = kMask[codeSize];
        for (int c = 0; c < clearCode; ++c) {
            suffix[c] = firstPixel[c] = BYTE(c);
            prefix[c] = kRootCode;
            length[c] = 1;
        }
        for (int c = clearCode; c < kLzwTableSize; ++c) prefix[c] = kUnassigned;
        previous = -1;
    };
    // A full table takes no more entries; decoding goes on with the codes it holds.
    auto addEntry = [&](int x) {
        const int k = nextFree;
        if (k >= kLzwTableSize) return;
        suffix[k] = firstPixel[x];
        prefix[k] = int16_t(previous);
        firstPixel[k] = firstPixel[previous];
        length[k] = uint16_t(length[previous] + 1);
        nextFree = k + 1;
        if (nextFree == sizeLimit && codeSize < 12) {
            ++codeSize;
            codeMask = kMask[codeSize];
            sizeLimit *= 2;
        }
    };

    resetTable();
    for (;;) {
        const int c = readCode();
        if (c < 0) break;
        if (c == clearCode) {
            resetTable();
        } else if (c == endCode) {
            handOver();
            syncReader();
            SkipGifData(reader);
            return;
        } else {
            if (prefix[c] == kUnassigned) {
                // Only the next free code may be unknown, and only after a first string.
                if (previous < 0 || c != nextFree) {
                    noteResult(reader, DecodeResult::badData);
                    break;
                }
                addEntry(previous);
            } else if (previous >= 0) {
                addEntry(c);
            }
            // The string, written from its last pixel back to its first.
            const int n = length[c];
            BYTE* out = pixels + gathered + n;
            int code = c;
            for (int i = n; i > 0 && code >= 0; --i) {
                *--out = suffix[code];
                code = prefix[code];
            }
            gathered += n;
            previous = c;
            if (gathered >= room || gathered >= kGather) handOver();
        }
        if (QuitRequested || StopRequested) break;
    }
    handOver();
    syncReader();
}
