// GIF data reader and LZW decoder.
#include "lzw_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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
    int made = -1;  // the entry the current code added, if any
    int64_t previousAt = 0;  // stream position of the previous string

    // Decoded strings gather in a window that keeps what was handed over, so a code whose string was
    // written since the window last started over is copied from there instead of walked back through the
    // table. `where` is the stream position of a string's last occurrence; one more string always fits.
    constexpr int32_t kGather = 16384;
    constexpr int32_t kWindow = 65536;
    constexpr int32_t kSlack = 16;  // short strings are copied as 16 bytes
    std::vector<BYTE> window(size_t(kWindow + kGather + kLzwTableSize + kSlack));
    BYTE* const pixels = window.data();
    int64_t windowStart = 0;  // stream position of pixels[0]
    std::array<int64_t, kLzwTableSize> where;
    where.fill(-1);
    int32_t filled = 0;  // pixels in the window
    int32_t handed = 0;  // of which the output has seen these
    int32_t room = output.room ? std::min(output.room(output.target), kGather) : kGather;
    // A stop or quit asked before the first code still lets that code through, and ends the decoding there;
    // later ones come in only while the output serves messages.
    const bool stopAfterFirstCode = QuitRequested || StopRequested;
    auto handOver = [&] {
        if (filled > handed) output.put(output.target, pixels + handed, filled - handed);
        handed = filled;
        room = output.room ? std::min(output.room(output.target), kGather) : kGather;
        if (filled > kWindow) {
            windowStart += filled;
            filled = handed = 0;
        }
    };

    // The reader's position lives in locals while codes are read straight from the buffer; where the sub-block
    // holds 8 more bytes, bits are gathered 6 or 7 bytes at a time.
    uint64_t bitBuffer = reader.bitBuffer;
    int bitCount = reader.bitCount;
    int position = reader.bufferPosition;
    int blockLeft = reader.blockInBuffer;
    const BYTE* const buffer = reader.buffer;
    auto syncReader = [&] {
        // Whole bytes gathered beyond what the reader's 32 bits hold go back to the buffer they came from.
        if (bitCount > 24) {
            const int back = (bitCount - 17) / 8;
            bitCount -= 8 * back;
            bitBuffer &= (uint64_t(1) << bitCount) - 1;
            position -= back;
            blockLeft += back;
        }
        reader.bitBuffer = uint32_t(bitBuffer);
        reader.bitCount = int16_t(bitCount);
        reader.bufferPosition = int16_t(position);
        reader.blockInBuffer = int16_t(blockLeft);
    };
    auto readCode = [&]() -> int {
        if (bitCount < codeSize) {
            if (blockLeft >= 8) {
                uint64_t bytes;
                std::memcpy(&bytes, buffer + position, 8);
                const int take = (63 - bitCount) >> 3;
                bitBuffer |= (bytes & ((uint64_t(1) << (8 * take)) - 1)) << bitCount;
                bitCount += 8 * take;
                position += take;
                blockLeft -= take;
            } else {
                do {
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
                    bitBuffer |= uint64_t(b) << bitCount;
                    bitCount += 8;
                } while (bitCount < codeSize);
            }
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
        std::fill(where.begin() + clearCode, where.end(), -1);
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
        made = k;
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
            made = -1;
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
            const int n = length[c];
            BYTE* out = pixels + filled;
            const int64_t here = windowStart + filled;
            if (n == 1) {
                *out = suffix[c];
            } else if (where[c] >= windowStart) {
                const BYTE* from = pixels + (where[c] - windowStart);
                if (n <= kSlack) std::memmove(out, from, kSlack);
                else std::memcpy(out, from, size_t(n));
            } else if (c == made && where[previous] >= windowStart) {
                // The entry just made: the previous string and one more pixel.
                const int m = n - 1;
                const BYTE* from = pixels + (where[previous] - windowStart);
                if (m <= kSlack) std::memmove(out, from, kSlack);
                else std::memcpy(out, from, size_t(m));
                out[m] = suffix[c];
            } else {
                // Written from its last pixel back to its first.
                BYTE* p = out + n;
                int code = c;
                for (int i = n; i > 0 && code >= 0; --i) {
                    *--p = suffix[code];
                    code = prefix[code];
                }
            }
            // The entry made is the previous string followed by this one's first pixel.
            if (made >= 0 && made != c) where[made] = previousAt;
            where[c] = here;
            previousAt = here;
            filled += n;
            previous = c;
            if (filled - handed >= room) {
                handOver();
                if (QuitRequested || StopRequested) break;
            }
        }
        if (stopAfterFirstCode) break;
    }
    handOver();
    syncReader();
}
