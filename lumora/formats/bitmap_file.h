// Format detection and bitmap files: the header reader every image file goes through, loading a whole
// image, writing a BMP, and moving large pixel areas between files and memory.
#pragma once

#include "byte_order.h"
#include "decode_result.h"
#include "windows.h"

// Reads header and colour table from the file's current position into an InfoBlock with a 40-byte header.
// Leaves the file at the pixel data (bitmap files) or where the GIF or PCX header reader left it. Sets
// FileIsGif, FileIsPcx, FileRowsTopDown and FileRowsConverted. 0 on failure (the file stays open).
HGLOBAL ReadImageHeader(HFILE file);

// Loads the named file, pixels included, into a PackedDib. 0 on failure.
HGLOBAL LoadImageFile(LPCSTR fileName);

// Writes the PackedDib as a BMP file with a 14-byte file header. 1 on success; 0 when there is no valid
// block, the file cannot be created or a write fails, with a file of that name as it was and
// PictureWriteFailure saying why.
BOOL WriteBmpFile(LPCSTR fileName, HGLOBAL block);

// Reads `size` bytes of a file structure into `buffer` and gives a reader over what the read filled: fewer
// bytes after a short read, none after a failed one, so a truncated structure fails the reader.
inline LittleEndianReader ReadFields(HFILE file, BYTE* buffer, UINT size) {
    const UINT got = _lread(file, buffer, size);
    return LittleEndianReader(buffer, got == HFILE_IO_ERROR ? 0 : got);
}

// Move `count` bytes between a file and memory in pieces of 32768 bytes. Return `count`, or 0 on a short
// transfer.
DWORD ReadHuge(HFILE file, void* area, DWORD count);
DWORD WriteHuge(HFILE file, const void* area, DWORD count);

// A new InfoBlock (no pixel area) for a width x height image with `count` colours copied from `table`.
HGLOBAL MakeDibHeader(int16_t width, int16_t height, const RGBQUAD* table, UINT count);

// 1 when the bitmap file last read by ReadImageHeader stores its rows top-down. The InfoBlock then says
// bottom-up with a positive height, as every block does, and LoadImageFile turns the rows over; whoever reads
// pixel rows straight from the file must take them in the file's order.
extern int16_t FileRowsTopDown;

// 1 when the bitmap file last read by ReadImageHeader stores 16 or 32-bit pixels: its InfoBlock describes the
// 24-bit rows LoadImageFile makes of them, so its rows cannot be drawn straight from the file.
extern int16_t FileRowsConverted;

// The kind of the file ReadImageHeader read last (part of the document: the paint and the commands ask it).
extern int16_t FileIsGif;
extern int16_t FileIsPcx;
// PNG and netpbm files are decoded whole: their pixels always come through LoadImageFile.
extern int16_t FileIsPng;
extern int16_t FileIsPnm;
// 1 when LoadImageFile left the GIF's pixels to be decoded by the next paint.
extern int16_t GifDecodePending;

// Why the last ReadImageHeader or LoadImageFile failed, in a few words; "" after a success.
const char* ImageReadFailure();
// What the last LoadImageFile changed on the way (16-bit samples scaled, transparency laid over a background),
// in a few words; "" when the pixels are as the file holds them.
const char* ImageReadNote();
// How the pixel data of the last picture LoadImageFile returned was read: ok also when the GIF decoding was
// left to the first paint; end of data when a bitmap file's pixels ended early (their missing rows are zero).
DecodeResult LastDecodeResult();

// The rows, counted from 0 at the top, that the picture LoadImageFile returned last lacks because its pixel data
// ended early or broke its format's rules: `count` rows from `first` (those of an interlaced GIF from `first` on
// are incomplete rather than all missing); count 0 when the data was read whole.
struct MissingRows {
    LONG first = 0;
    LONG count = 0;
    LONG height = 0;  // the picture's
};
MissingRows LastMissingRows();
