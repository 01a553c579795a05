/*
 * Hands out the pixels of a locked picture one row at a time and gathers bytes being written into
 * a buffer that goes to the file. Rows come in bottom-up or top-down memory order, or in
 * interlaced order when InterlaceGif is set, and 1-bit and 4-bit rows are unpacked to one byte per
 * pixel. SetupPixelSource must run before rows are taken, and StartOutput before PutBytes.
 * CreatePictureFile opens a replacement file and describes the picture. FinishPictureFile then
 * commits or abandons that file and keeps a readable reason in WriteFailure, which
 * PictureWriteFailure returns.
 */
#include "pixel_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/packed_dib.h"
#include "interlace.h"

int16_t InterlaceGif;
PixelSourceRecord PixelSource;
OutputBufferRecord OutputBuffer;

void SetupPixelSource(const BYTE* rows, DWORD stride, int bitsPerPixel, uint16_t width, uint16_t height,
                      BOOL bottomUp) {
    PixelSourceRecord& s = PixelSource;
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
    PixelSourceRecord& s = PixelSource;
    if (s.rowsLeft <= 0) return -1;
    // The memory row comes from s.y before it advances, so bottom-up storage with height 10 maps y
    // 0 to memory row 9.
    int32_t memoryRow = s.bottomUp ? s.height - 1 - s.y : s.y;
    s.bytePtr = s.area + DWORD(memoryRow) * s.stride;
    if (InterlaceGif) {
        // Past the last pass the rows have all been handed out; the table ends there.
        if (s.pass < kInterlacePasses) NextInterlacedRow(s.y, s.pass, 0, s.height);
        else s.y += kInterlacePass[kInterlacePasses - 1].step;
    } else {
        ++s.y;
    }
    s.position = 0;
    s.pixelsLeft = s.width;
    --s.rowsLeft;
    return 0;
}

int32_t NextPixelRow(const BYTE** pixels, BYTE* unpacked) {
    PixelSourceRecord& s = PixelSource;
    if (NextPixelNewRow() < 0) return -1;
    // The whole rest of the row goes out at once, so pixelsLeft drops to zero and the next call
    // starts a new row.
    int32_t n = s.pixelsLeft;
    s.pixelsLeft = 0;
    if (s.bitsPerPixel == 8) {
        *pixels = s.bytePtr;
        s.bytePtr += n;
        return n;
    }
    const BYTE* src = s.bytePtr;
    if (s.bitsPerPixel == 4) {
        // The high nibble comes first, so x 3 takes the low nibble of byte 1. Unpacked must hold a
        // full row.
        for (int32_t x = 0; x < n; ++x) unpacked[x] = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
    } else {
        // The most significant bit comes first, so x 9 takes bit 6 of byte 1.
        for (int32_t x = 0; x < n; ++x) unpacked[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    *pixels = unpacked;
    return n;
}

void PutBytes(const BYTE* bytes, int count) {
    OutputBufferRecord& o = OutputBuffer;
    while (count > 0) {
        // Copies as much as fits. A full buffer is flushed at once, so count never stays at
        // kOutputBufferSize.
        int n = count < kOutputBufferSize - o.count ? count : kOutputBufferSize - o.count;
        std::memcpy(o.bytes + o.count, bytes, size_t(n));
        o.count += n;
        bytes += n;
        count -= n;
        if (o.count == kOutputBufferSize) FlushOutput();
    }
}

void StartOutput(HFILE file) {
    OutputBuffer.file = file;
    OutputBuffer.count = 0;
    OutputBuffer.failed = FALSE;
}

void WriteOutputDirect(const void* bytes, UINT count) {
    if (count == 0) return;
    // A short write only marks failed; later bytes are still accepted, and FinishPictureFile
    // decides the outcome.
    if (_lwrite(OutputBuffer.file, bytes, count) != count) OutputBuffer.failed = TRUE;
}

void FlushOutput() {
    WriteOutputDirect(OutputBuffer.bytes, UINT(OutputBuffer.count));
    OutputBuffer.count = 0;
}

namespace {

char WriteFailure[80] = "";

// The file error in the words a user reads.
const char* fileErrorText(UINT code) {
    switch (code) {
        case FERR_DISK_FULL: return "disk full";
        case FERR_FILE_TOO_LARGE: return "file too large";
        case FERR_ACCESS_DENIED: return "access denied";
        case FERR_PATH_NOT_FOUND: return "folder not found";
        case FERR_TOO_MANY_FILES: return "too many open files";
        default: return "write error";
    }
}

}  // namespace

const char* PictureWriteFailure() { return WriteFailure; }

// A null reason counts as empty and clears the stored one; longer text is cut to 79 characters.
void NotePictureWriteFailure(const char* why) { std::snprintf(WriteFailure, sizeof WriteFailure, "%s", why ? why : ""); }

BOOL FinishPictureFile(HFILE file, BOOL written) {
    if (file == HFILE_ERROR) {
        // A reason already noted, such as a picture that would not lock, is kept.
        if (!*WriteFailure) NotePictureWriteFailure(fileErrorText(GetFileError()));
        return FALSE;
    }
    // Success needs both the caller's word and no failed write since the failed flag was cleared.
    if (written && !OutputBuffer.failed) {
        if (CommitReplacement(file)) return TRUE;
        NotePictureWriteFailure(fileErrorText(GetFileError()));
        return FALSE;
    }
    // A short write says why in the file error; a writer that gave up has said why itself.
    if (written || !*WriteFailure) NotePictureWriteFailure(fileErrorText(GetFileError()));
    AbandonReplacement(file);
    return FALSE;
}

HFILE CreatePictureFile(LPCSTR fileName, HGLOBAL dib, PictureToWrite& picture) {
    // Clears any earlier reason, so FinishPictureFile can tell whether this write gave one.
    NotePictureWriteFailure("");
    OutputBuffer.failed = FALSE;
    DibView& view = picture.view;
    if (!dib || !view.Lock(dib, DibRules{.form = DibForm::kPlainIndexed, .maxSide = 0xFFFF})) {
        NotePictureWriteFailure("not a picture of 1, 4 or 8 bits a pixel");
        return HFILE_ERROR;
    }
    OFSTRUCT of;
    HFILE file = OpenReplacement(fileName, &of);
    if (file == HFILE_ERROR) {
        FinishPictureFile(file, FALSE);
        return HFILE_ERROR;
    }
    picture.bits = view.bits;
    picture.width = uint16_t(view.width);
    picture.height = uint16_t(view.height);
    picture.colors = view.colors();
    // Caps the count at 2^bits, so a 4-bit picture that reports 20 colours gives 16.
    picture.colorCount = std::min(int(ColorCount(view.block)), 1 << view.bits);
    return file;
}
