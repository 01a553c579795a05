// GIF data reader and LZW decoder.
#include "lzw_decoder.h"

#include "shell/document.h"

GifReaderRecord GifReader;
LzwTablesRecord LzwTables;

namespace {

GifReaderRecord& R = GifReader;

constexpr uint16_t kMask[13] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095};
constexpr int16_t kRootCode = -1;
constexpr int16_t kUnassigned = -2;

HLOCAL tableBlocks[4];

// Refills the buffer; FALSE (after the one warning) when the file has nothing more.
bool fillBuffer() {
    UINT n = _lread(R.file, R.buffer, kGifReadBufferSize);
    if (n == 0 || n == HFILE_IO_ERROR) {
        R.endOfFile = TRUE;
        MessageAlert("Premature EOF Found");
        StopRequested = -1;
        return false;
    }
    R.bufferPosition = 0;
    R.bufferEnd = int16_t(n);
    return true;
}

// The next data byte of the sub-block chain, or -1 with StopRequested set.
int nextDataByteSlow() {
    for (;;) {
        if (R.blockInBuffer > 0) {
            --R.blockInBuffer;
            return R.buffer[R.bufferPosition++];
        }
        if (R.bufferPosition >= R.bufferEnd) {
            if (R.endOfFile) {
                StopRequested = -1;
                return -1;
            }
            if (!fillBuffer()) return -1;
            int16_t take = R.blockInFile < R.bufferEnd ? R.blockInFile : R.bufferEnd;
            R.blockInBuffer = take;
            R.blockInFile = int16_t(R.blockInFile - take);
            continue;
        }
        // The current sub-block is used up and the buffer goes on: the next byte is a size.
        BYTE size = R.buffer[R.bufferPosition++];
        if (size == 0) {
            StopRequested = 1;
            return -1;
        }
        int16_t inBuffer = int16_t(R.bufferEnd - R.bufferPosition);
        R.blockInBuffer = size < inBuffer ? size : inBuffer;
        R.blockInFile = int16_t(size - R.blockInBuffer);
    }
}

inline int nextDataByte() {
    if (R.blockInBuffer > 0) {
        --R.blockInBuffer;
        return R.buffer[R.bufferPosition++];
    }
    return nextDataByteSlow();
}

}  // namespace

BOOL AllocateLzwTables() {
    const UINT sizes[4] = {kLzwTableSize, kLzwTableSize, 2 * kLzwTableSize, 2 * kLzwTableSize};
    void* pointers[4] = {};
    for (int i = 0; i < 4; ++i) {
        tableBlocks[i] = LocalAlloc(LMEM_FIXED, sizes[i]);
        pointers[i] = tableBlocks[i] ? LocalLock(tableBlocks[i]) : nullptr;
        if (!pointers[i]) {
            for (int j = 0; j <= i; ++j) {
                if (tableBlocks[j]) LocalFree(tableBlocks[j]);
                tableBlocks[j] = 0;
            }
            return FALSE;
        }
    }
    LzwTables.firstPixel = static_cast<BYTE*>(pointers[0]);
    LzwTables.suffix = static_cast<BYTE*>(pointers[1]);
    LzwTables.prefix = static_cast<int16_t*>(pointers[2]);
    LzwTables.stringLength = static_cast<uint16_t*>(pointers[3]);
    return TRUE;
}

void FreeLzwTables() {
    for (HLOCAL& h : tableBlocks) {
        if (h) {
            LocalUnlock(h);
            LocalFree(h);
        }
        h = 0;
    }
    LzwTables = LzwTablesRecord{};
}

void ResetGifReader(HFILE file) {
    R.file = file;
    R.bufferPosition = 0;
    R.bufferEnd = 0;
    R.blockInBuffer = 0;
    R.blockInFile = 0;
    R.bitBuffer = 0;
    R.bitCount = 0;
    R.endOfFile = FALSE;
    StopRequested = 0;
}

BYTE ReadGifByte() {
    if (R.bufferPosition >= R.bufferEnd) {
        if (R.endOfFile || !fillBuffer()) return 0;
    }
    return R.buffer[R.bufferPosition++];
}

int16_t ReadGifCode(int16_t bits) {
    while (R.bitCount < bits) {
        int b = nextDataByte();
        if (b < 0) return -1;
        R.bitBuffer |= uint32_t(b) << R.bitCount;
        R.bitCount = int16_t(R.bitCount + 8);
    }
    int16_t code = int16_t(R.bitBuffer & kMask[bits]);
    R.bitBuffer >>= bits;
    R.bitCount = int16_t(R.bitCount - bits);
    return code;
}

void SkipGifData() {
    R.bufferPosition = int16_t(R.bufferPosition + R.blockInBuffer);
    R.blockInBuffer = 0;
    for (int16_t left = R.blockInFile; left > 0; --left) ReadGifByte();
    R.blockInFile = 0;
    for (;;) {
        BYTE size = ReadGifByte();
        if (size == 0) break;
        for (int i = 0; i < size; ++i) ReadGifByte();
    }
}

void DecodeLzw(int16_t minCodeSize, const LzwOutput& output) {
    // Code sizes outside 2-11 cannot be decoded within 12-bit codes: nothing is emitted.
    if (minCodeSize < 2 || minCodeSize > 11) {
        if (!StopRequested) StopRequested = 1;
        return;
    }
    BYTE* const firstPixel = LzwTables.firstPixel;
    BYTE* const suffix = LzwTables.suffix;
    int16_t* const prefix = LzwTables.prefix;
    uint16_t* const length = LzwTables.stringLength;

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
    int32_t room = output.room ? output.room() : kGather;
    auto handOver = [&] {
        if (gathered > 0) output.put(pixels, gathered);
        gathered = 0;
        room = output.room ? output.room() : kGather;
    };

    // The reader's position lives in locals while codes are read straight from the buffer.
    uint32_t bitBuffer = R.bitBuffer;
    int bitCount = R.bitCount;
    int position = R.bufferPosition;
    int blockLeft = R.blockInBuffer;
    const BYTE* const buffer = R.buffer;
    auto syncReader = [&] {
        R.bitBuffer = bitBuffer;
        R.bitCount = int16_t(bitCount);
        R.bufferPosition = int16_t(position);
        R.blockInBuffer = int16_t(blockLeft);
    };
    auto readCode = [&]() -> int {
        while (bitCount < codeSize) {
            int b;
            if (blockLeft > 0) {
                --blockLeft;
                b = buffer[position++];
            } else {
                syncReader();
                b = nextDataByteSlow();
                position = R.bufferPosition;
                blockLeft = R.blockInBuffer;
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
            SkipGifData();
            return;
        } else {
            if (prefix[c] == kUnassigned) {
                // Only the next free code may be unknown, and only after a first string.
                if (previous < 0 || c != nextFree) {
                    StopRequested = 1;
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
