// Format detection and bitmap files.
#include "bitmap_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "control/operation_control.h"
#include "dialogs/settings.h"
#include "gif_reader.h"
#include "image/packed_dib.h"
#include "pcx_reader.h"
#include "row_sink.h"
#include "pixel_source.h"
#include "png_file.h"
#include "pnm_file.h"
#include "unpacked_picture.h"

int16_t FileRowsTopDown;
int16_t FileRowsConverted;
int16_t FileIsGif;
int16_t FileIsPcx;
int16_t FileIsPng;
int16_t FileIsPnm;
int16_t GifDecodePending;

namespace {

constexpr UINT kPiece = 32768;
constexpr LONG kMaxDimension = 32767;     // row loops and window sizes use 16 bits
constexpr uint64_t kMaxBlock = 0x7FFFFFFF;  // pixel offsets are 32-bit and positive

char failure[96];
char note[96];
DecodeResult lastDecodeResult = DecodeResult::ok;
MissingRows lastMissingRows;

HGLOBAL fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure, sizeof failure, format, args);
    va_end(args);
    return 0;
}

bool supportedBitCount(unsigned bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// Compressions that give each channel of a 16 or 32-bit pixel a mask: three masks, or four with alpha.
constexpr DWORD kBitFields = 3;
constexpr DWORD kAlphaBitFields = 6;

// Header sizes read: the core header (12), the OS/2 2.x header (16 or 64) and the info header with its later
// extensions (40, 52, 56, 108, 124). All but the core header begin with the info header's fields.
bool knownHeaderSize(DWORD size) {
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// How the rows of the bitmap file read last are stored when they are 16 or 32 bits a pixel: each channel
// under its mask. They are widened to 24-bit rows on load.
struct SourceRows {
    int bits = 0;         // 0: the file's rows are the block's rows
    DWORD masks[3] = {};  // red, green, blue
    DWORD alphaMask = 0;  // 0: every pixel is opaque
};
SourceRows sourceRows;

// A channel under `mask` scaled to 0..255, rounded to the nearest.
BYTE scaledChannel(DWORD pixel, DWORD mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t top = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return BYTE((value * 255 + top / 2) / top);
}

// Reads the file's 16 or 32-bit rows into 24-bit rows; the rows not in the file stay zero and `rowsRead` counts
// the others. A picture with transparent parts shows them over black, as the window's background; one whose
// alpha is 0 everywhere carries no alpha at all and is opaque.
DecodeResult readConvertedRows(HFILE file, BYTE* pixels, const BITMAPINFOHEADER& h, LONG& rowsRead) {
    const SourceRows& source = sourceRows;
    const DWORD sourceStride = RowStride(DWORD(h.biWidth), WORD(source.bits));
    const DWORD stride = RowStride(DWORD(h.biWidth), 24);
    HGLOBAL rowBlock = GlobalAlloc(GMEM_MOVEABLE, sourceStride);
    auto* row = rowBlock ? static_cast<BYTE*>(GlobalLock(rowBlock)) : nullptr;
    if (!row) {
        if (rowBlock) GlobalFree(rowBlock);
        return DecodeResult::stopped;
    }
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    bool someAlpha = false, someTransparent = false;
    rowsRead = 0;
    for (; rowsRead < h.biHeight && ReadHuge(file, row, sourceStride) == sourceStride; ++rowsRead) {
        BYTE* out = pixels + DWORD(rowsRead) * stride;
        LittleEndianReader in(row, sourceStride);
        for (LONG x = 0; x < h.biWidth; ++x, out += 3) {
            const DWORD pixel = source.bits == 16 ? in.u16() : in.u32();
            out[0] = scaledChannel(pixel, source.masks[2]);
            out[1] = scaledChannel(pixel, source.masks[1]);
            out[2] = scaledChannel(pixel, source.masks[0]);
            const DWORD alpha = pixel & source.alphaMask;
            someAlpha = someAlpha || alpha != 0;
            someTransparent = someTransparent || alpha != source.alphaMask;
        }
    }
    if (someAlpha && someTransparent && _llseek(file, start, FILE_BEGIN) == start) {
        for (LONG y = 0; y < rowsRead && ReadHuge(file, row, sourceStride) == sourceStride; ++y) {
            BYTE* out = pixels + DWORD(y) * stride;
            LittleEndianReader in(row, sourceStride);
            for (LONG x = 0; x < h.biWidth; ++x) {
                const DWORD alpha = scaledChannel(source.bits == 16 ? in.u16() : in.u32(), source.alphaMask);
                for (int c = 0; c < 3; ++c, ++out) *out = BYTE((*out * alpha + 127) / 255);
            }
        }
    }
    GlobalUnlock(rowBlock);
    GlobalFree(rowBlock);
    return rowsRead < h.biHeight ? DecodeResult::endOfData : DecodeResult::ok;
}

// Entries a picture of this depth can use; a deeper picture may carry up to 256 as a palette hint.
DWORD maxColors(unsigned bits) { return bits >= 16 ? 256 : DWORD(1) << bits; }

// Checks a completed header copy before pixels are placed behind it, whoever built it.
bool pixelAreaIsSound(const BITMAPINFOHEADER& h) {
    if (h.biSize != 40 || h.biWidth < 1 || h.biWidth > kMaxDimension || h.biHeight < 1 ||
        h.biHeight > kMaxDimension || !supportedBitCount(h.biBitCount) || ColorCount(&h) > maxColors(h.biBitCount))
        return false;
    if (h.biCompression == BI_RGB) return h.biSizeImage >= uint64_t(RowStride(h.biWidth, h.biBitCount)) * h.biHeight;
    return (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
}

void turnRowsOver(BYTE* pixels, DWORD stride, LONG height) {
    for (LONG top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + DWORD(top) * stride, pixels + DWORD(top) * stride + stride,
                         pixels + DWORD(bottom) * stride);
}

// Reads up to `count` bytes in pieces; the number read, short at the end of the file or at an error.
DWORD readAvailable(HFILE file, void* area, DWORD count) {
    auto* p = static_cast<BYTE*>(area);
    DWORD done = 0;
    while (done < count) {
        const UINT piece = UINT(std::min<DWORD>(count - done, kPiece));
        const UINT got = _lread(file, p + done, piece);
        if (got == HFILE_IO_ERROR) break;
        done += got;
        if (got != piece) break;
    }
    return done;
}

// Reads a PNG or netpbm file whole when `file` starts one at `start`, setting FileIsPng and FileIsPnm.
// False when it starts neither; `decoded` then stays 0.
bool readDecodedFile(HFILE file, LONG start, bool withPixels, HGLOBAL& decoded) {
    BYTE head[8] = {};
    const UINT got = _lread(file, head, sizeof head);
    _llseek(file, start, FILE_BEGIN);
    FileIsPng = IsPngSignature(head, got == HFILE_IO_ERROR ? 0 : got) ? 1 : 0;
    FileIsPnm = !FileIsPng && IsPnmSignature(head, got == HFILE_IO_ERROR ? 0 : got) ? 1 : 0;
    decoded = 0;
    if (!FileIsPng && !FileIsPnm) return false;
    FileIsGif = FileIsPcx = FileRowsTopDown = FileRowsConverted = 0;
    UnpackedPicture picture;
    std::string why, said;
    const bool ok = FileIsPng ? ReadPngFile(file, picture, said, why) : ReadPnmFile(file, picture, said, why);
    if (!ok) {
        fail("%s", why.c_str());
        return true;
    }
    std::snprintf(note, sizeof note, "%s", said.c_str());
    decoded = PackUnpackedPicture(picture, withPixels);
    if (!decoded) fail("not enough memory");
    return true;
}

}  // namespace

const char* ImageReadFailure() { return failure; }

const char* ImageReadNote() { return note; }

DecodeResult LastDecodeResult() { return lastDecodeResult; }

MissingRows LastMissingRows() { return lastMissingRows; }

HGLOBAL ReadImageHeader(HFILE file) {
    failure[0] = 0;
    FileRowsTopDown = 0;
    FileRowsConverted = 0;
    sourceRows = SourceRows{};
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    const LONG end = start < 0 ? -1 : _llseek(file, 0, FILE_END);
    if (end < 0 || _llseek(file, start, FILE_BEGIN) != start) return fail("cannot read the file");
    if (HGLOBAL decoded; readDecodedFile(file, start, false, decoded)) return decoded;

    // A bitmap file header, or the start of a GIF or PCX file:
    //    0  2  "BM"; "GI" starts a GIF file, a first byte of 0x0A a PCX file
    //    2  4  the file's length (not used)
    //    6  4  reserved
    //   10  4  offset of the pixel data from the start of the file header
    BYTE head[14];
    LittleEndianReader fields = ReadFields(file, head, sizeof head);
    const BYTE first = fields.u8();
    const BYTE second = fields.u8();
    fields.seek(10);
    const DWORD pixelOffset = fields.u32();
    if (!fields.ok()) return fail("file too short");
    FileIsPcx = 0;
    const bool gifSignature = first == 'G' && second == 'I';
    if (gifSignature) {
        if (HGLOBAL block = ReadGifHeader(file)) {
            FileIsGif = 1;
            return block;
        }
    } else {
        FileIsGif = 0;
        if (first == 0x0A) {
            if (HGLOBAL block = ReadPcxHeader(file)) {
                FileIsPcx = 1;
                return block;
            }
        }
    }

    const bool fileHeader = first == 'B' && second == 'M';
    const DWORD offBits = fileHeader ? pixelOffset : 0;
    const LONG headerStart = start + (fileHeader ? LONG(sizeof head) : 0);
    _llseek(file, headerStart, FILE_BEGIN);

    // A core header (12 bytes) or an info header (40 bytes, or more with the fields of later versions):
    //    0  4  size of the header
    //          core header                     info header
    //    4  2  width                      4  4  width
    //    6  2  height                     8  4  height, negative for rows stored top-down
    //    8  2  planes                    12  2  planes
    //   10  2  bits per pixel            14  2  bits per pixel
    //                                    16  4  compression: BI_RGB, BI_RLE8, BI_RLE4, bit fields (3, 6)
    //                                    20  4  size of the pixel data
    //                                    24  8  pixels per metre, horizontal and vertical
    //                                    32  4  colours used
    //                                    36  4  colours important
    //                                    40 16  masks of red, green, blue and alpha (headers of 52 bytes on)
    // The colour table follows: 3-byte entries (blue, green, red) after a core header, 4-byte after the others;
    // behind a 40-byte header with bit fields, the masks come first.
    // The size comes first and says how much header follows, so a small core-header file is read whole.
    BYTE raw[124] = {};
    const UINT got = _lread(file, raw, 4);
    LittleEndianReader in(raw, sizeof raw);
    const DWORD headerSize = got == 4 ? in.u32() : 0;
    if (knownHeaderSize(headerSize)) {
        if (_lread(file, raw + 4, UINT(headerSize - 4)) != headerSize - 4)
            return fail("file too short for a bitmap header");
    } else if (got != 4 && fileHeader) {
        return fail("file too short for a bitmap header");
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    DWORD declaredColors = ColorCount(raw);
    if (headerSize == 12) {
        h.biWidth = in.u16();
        h.biHeight = in.u16();
        h.biPlanes = in.u16();
        h.biBitCount = in.u16();
    } else if (knownHeaderSize(headerSize)) {
        h.biWidth = in.i32();
        h.biHeight = in.i32();
        h.biPlanes = in.u16();
        h.biBitCount = in.u16();
        h.biCompression = in.u32();
        h.biSizeImage = in.u32();
        h.biXPelsPerMeter = in.i32();
        h.biYPelsPerMeter = in.i32();
        h.biClrUsed = in.u32();
        h.biClrImportant = in.u32();
        // Counts of 64K and more are nonsense whatever their low half says; they are cut down below.
        if (h.biClrUsed > 0xFFFF) declaredColors = h.biClrUsed;
    } else if (gifSignature) {
        return fail("not a readable GIF file");
    } else if (first == 0x0A) {
        return fail("not a readable PCX file");
    } else if (fileHeader) {
        return fail("bitmap header of %lu bytes not supported", static_cast<unsigned long>(headerSize));
    } else {
        return fail("not a BMP, GIF or PCX file");
    }

    // Rows of 16 or 32 bits: masks from the header, from behind a 40-byte header, or the standard ones.
    const bool os2 = headerSize == 16 || headerSize == 64;  // there compression 3 is another coding
    const bool deepRows = h.biBitCount == 16 || h.biBitCount == 32;
    const bool bitFields = !os2 && (h.biCompression == kBitFields || h.biCompression == kAlphaBitFields);
    UINT maskBytes = 0;  // masks stored between the header and the colour table
    if (deepRows && (h.biCompression == BI_RGB || bitFields)) {
        SourceRows& source = sourceRows;
        source.bits = h.biBitCount;
        if (!bitFields) {
            const DWORD standard16[3] = {0x7C00, 0x03E0, 0x001F}, standard32[3] = {0xFF0000, 0xFF00, 0xFF};
            std::memcpy(source.masks, h.biBitCount == 16 ? standard16 : standard32, sizeof source.masks);
            // A header of 56 bytes or more names the alpha bits even for the standard colour masks.
            if (headerSize >= 56 && !os2) source.alphaMask = LittleEndianReader(raw + 52, 4).u32();
        } else {
            // The alpha mask is there with four masks behind the header, or in a header of 56 bytes or more.
            BYTE behind[16] = {};
            LittleEndianReader masks(raw + 40, headerSize >= 56 ? 16 : 12);
            if (headerSize == 40) {
                maskBytes = h.biCompression == kAlphaBitFields ? 16 : 12;
                if (_lread(file, behind, maskBytes) != maskBytes) return fail("file too short for its masks");
                masks = LittleEndianReader(behind, maskBytes);
            }
            for (DWORD& mask : source.masks) mask = masks.u32();
            source.alphaMask = masks.u32();
            if (!masks.ok()) source.alphaMask = 0;
        }
        // The colour table of such a file is a hint for the display at most.
        declaredColors = h.biClrUsed > 0xFFFF ? h.biClrUsed : h.biClrUsed & 0xFFFF;
    }

    if (h.biWidth < 1 || h.biWidth > kMaxDimension)
        return fail("width %ld out of range", static_cast<long>(h.biWidth));
    if (h.biHeight == 0 || h.biHeight > kMaxDimension || h.biHeight < -kMaxDimension)
        return fail("height %ld out of range", static_cast<long>(h.biHeight));
    if (!supportedBitCount(h.biBitCount) && !deepRows)
        return fail("%u bits per pixel not supported", unsigned(h.biBitCount));
    const bool compressionFits = h.biCompression == BI_RGB || (h.biCompression == BI_RLE8 && h.biBitCount == 8) ||
                                 (h.biCompression == BI_RLE4 && h.biBitCount == 4) || (bitFields && deepRows);
    if (!compressionFits)
        return fail("compression %lu not supported at %u bits per pixel",
                    static_cast<unsigned long>(h.biCompression), unsigned(h.biBitCount));
    if (h.biHeight < 0) {
        // Rows stored top-down: the block holds them bottom-up like every other picture.
        if (h.biCompression != BI_RGB && !bitFields) return fail("compressed pixels cannot be stored top-down");
        h.biHeight = -h.biHeight;
        FileRowsTopDown = 1;
    }

    // A table longer than the depth can index is cut to what it can; the entries behind are skipped.
    DWORD colors = std::min(declaredColors, maxColors(h.biBitCount));
    const uint64_t surplusEntries = declaredColors - colors;
    h.biClrUsed = colors;
    if (headerSize == 12) h.biClrImportant = colors;

    const uint64_t rowBytes = uint64_t(RowStride(h.biWidth, h.biBitCount)) * DWORD(h.biHeight);
    const uint64_t fileLength = uint64_t(end);
    if (h.biCompression == BI_RGB || sourceRows.bits) {
        // Every row must lie in the block, whatever the header claims; a short file leaves rows zero.
        if (h.biSizeImage < rowBytes) h.biSizeImage = DWORD(rowBytes);
        else if (h.biSizeImage > rowBytes && h.biSizeImage > fileLength)
            return fail("pixel data size %lu larger than the file", static_cast<unsigned long>(h.biSizeImage));
        if (sourceRows.bits) {
            // The block holds the pixels widened to 24 bits.
            h.biBitCount = 24;
            h.biCompression = BI_RGB;
            h.biSizeImage = RowStride(h.biWidth, 24) * DWORD(h.biHeight);
            FileRowsConverted = 1;
        }
    } else if (h.biSizeImage == 0) {
        // A compressed stream longer than the file is refused when the pixels are loaded; its header can still
        // be read.
        h.biSizeImage = DWORD(rowBytes);
    }
    if (offBits != 0 && uint64_t(start) + offBits > kMaxBlock) return fail("pixel data offset out of range");

    const UINT entrySize = headerSize == 12 ? 3 : 4;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors);
    if (!block) return fail("not enough memory");
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return fail("not enough memory");
    }
    std::memcpy(p, &h, sizeof h);
    _llseek(file, headerStart + LONG(headerSize + maskBytes), FILE_BEGIN);
    if (colors > 0) {
        // A short table leaves the missing entries zero.
        BYTE* table = p + 40;
        _lread(file, table, UINT(entrySize * colors));
        if (entrySize == 3) WidenColorTriples(table, table, colors, TripleOrder::kBlueFirst);
    }
    if (offBits != 0) {
        _llseek(file, start + LONG(offBits), FILE_BEGIN);
    } else if (surplusEntries > 0) {
        uint64_t pixelStart = uint64_t(_llseek(file, 0, FILE_CURRENT)) + surplusEntries * entrySize;
        _llseek(file, LONG(std::min<uint64_t>(pixelStart, fileLength)), FILE_BEGIN);
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL LoadImageFile(LPCSTR fileName) {
    failure[0] = 0;
    lastDecodeResult = DecodeResult::ok;
    lastMissingRows = MissingRows{};
    OFSTRUCT of;
    HFILE file = OpenFile(fileName, &of, OF_READ);
    if (file == HFILE_ERROR) {
        switch (of.nErrCode) {
            case 2: return fail("cannot open the file: no such file");
            case 3: return fail("cannot open the file: no such folder, or a path longer than 127 characters");
            case 5: return fail("cannot open the file: access denied");
            default: return fail("cannot open the file");
        }
    }
    note[0] = 0;
    if (HGLOBAL decoded; readDecodedFile(file, 0, true, decoded)) {
        _lclose(file);
        return decoded;
    }
    HGLOBAL block = ReadImageHeader(file);
    if (!block) {
        _lclose(file);
        return 0;
    }
    auto giveUp = [&](const char* why) {
        GlobalFree(block);
        _lclose(file);
        return fail("%s", why);
    };

    BITMAPINFOHEADER h;
    GetDibHeader(block, &h);
    if (!pixelAreaIsSound(h)) return giveUp("inconsistent image header");
    // A compressed stream is kept whole, so all of it must be in the file.
    const LONG position = _llseek(file, 0, FILE_CURRENT);
    const LONG fileLength = _llseek(file, 0, FILE_END);
    _llseek(file, position, FILE_BEGIN);
    if (h.biCompression != BI_RGB && uint64_t(h.biSizeImage) > uint64_t(std::max<LONG>(fileLength, 0))) {
        char why[64];
        std::snprintf(why, sizeof why, "pixel data size %lu larger than the file",
                      static_cast<unsigned long>(h.biSizeImage));
        return giveUp(why);
    }
    const DWORD tableBytes = ColorTableBytes(&h);
    const uint64_t total = uint64_t(h.biSize) + tableBytes + h.biSizeImage;
    if (total > kMaxBlock) return giveUp("image too large");
    // Plain rows are read over the pixel area, so only what the file leaves out is cleared; the decoders
    // write rows as they find them and need all of it cleared first.
    const bool plainRows = !FileIsGif && !FileIsPcx;
    const DWORD headerBytes = GlobalSize(block);
    if (!GlobalReAlloc(block, DWORD(total), GMEM_MOVEABLE | (plainRows ? 0 : GMEM_ZEROINIT)))
        return giveUp("not enough memory");
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) return giveUp("not enough memory");
    BYTE* pixels = p + h.biSize + tableBytes;
    if (plainRows && p + headerBytes < pixels) std::memset(p + headerBytes, 0, size_t(pixels - (p + headerBytes)));

    // Pixel data that ends early is not an error: the rows not read stay zero.
    lastMissingRows.height = h.biHeight;
    LONG firstMissing = h.biHeight;  // from the top, in a picture whose rows come top-down
    if (FileIsGif) {
        if (DecodeToScreen) {
            GifDecodePending = 1;
        } else {
            EnterBusy(MainWindow);
            lastDecodeResult = DecodeGif(file, pixels, FALSE, HDC(), &h, HGLOBAL());
            LeaveBusy(MainWindow);
            if (lastDecodeResult != DecodeResult::ok) firstMissing = GifImage.firstMissingRow;
        }
    } else if (FileIsPcx) {
        lastDecodeResult = DecodePcx(file, pixels, &h);
        if (lastDecodeResult != DecodeResult::ok) firstMissing = PcxReader.firstMissingRow;
    } else {
        // Bitmap rows: those the file holds whole are read, bottom-up unless the file stores them top-down; the
        // rest are zero.
        LONG rowsRead = h.biHeight;
        const DWORD stride = RowStride(h.biWidth, h.biBitCount);
        if (FileRowsConverted) {
            // Converted rows fill their pixels only: row padding and missing rows start zero.
            std::memset(pixels, 0, h.biSizeImage);
            lastDecodeResult = readConvertedRows(file, pixels, h, rowsRead);
        } else {
            const DWORD got = readAvailable(file, pixels, h.biSizeImage);
            if (got != h.biSizeImage) {
                std::memset(pixels + got, 0, h.biSizeImage - got);
                lastDecodeResult = DecodeResult::endOfData;
                rowsRead = LONG(std::min<uint64_t>(got / stride, uint64_t(h.biHeight)));
            }
        }
        if (FileRowsTopDown) turnRowsOver(pixels, stride, h.biHeight);
        if (rowsRead < h.biHeight) {
            lastMissingRows.first = FileRowsTopDown ? rowsRead : 0;
            lastMissingRows.count = h.biHeight - rowsRead;
        }
    }
    if (firstMissing < h.biHeight) {
        lastMissingRows.first = firstMissing;
        lastMissingRows.count = h.biHeight - firstMissing;
    }
    GlobalUnlock(block);
    _lclose(file);
    return block;
}

BOOL WriteBmpFile(LPCSTR fileName, HGLOBAL block) {
    // Only a 40-byte header says how much pixel data follows, and all of it must lie in the block.
    DibView picture(block, DibRules{.form = DibForm::kStored});
    NotePictureWriteFailure("");
    if (!picture) {
        NotePictureWriteFailure("not a bitmap this writer takes");
        return 0;
    }
    const BITMAPINFOHEADER& h = picture.header;
    const DWORD tableBytes = picture.headerBytes - h.biSize;
    const uint64_t content = uint64_t(h.biSize) + tableBytes + h.biSizeImage;
    const uint64_t total = 14 + content;
    const uint64_t padded = (total + 3) & ~uint64_t(3);
    if (padded > 0xFFFFFFFF) {
        NotePictureWriteFailure("picture too large for a bitmap file");
        return 0;
    }

    OFSTRUCT of;
    OutputBuffer.failed = FALSE;
    HFILE file = OpenReplacement(fileName, &of);
    if (file == HFILE_ERROR) return FinishPictureFile(file, FALSE);
    //    0  2  "BM"
    //    2  4  the file's length in bytes
    //    6  4  reserved, zero
    //   10  4  offset of the pixel data
    BYTE head[14] = {};
    LittleEndianWriter out(head, sizeof head);
    out.bytes("BM", 2);
    out.u32(DWORD(padded));
    out.u32(0);
    out.u32(14 + h.biSize + tableBytes);
    const BYTE zeros[3] = {0, 0, 0};
    const UINT padding = UINT(padded - total);

    bool ok = _lwrite(file, head, sizeof head) == sizeof head &&
              WriteHuge(file, picture.block, DWORD(content)) == content &&
              (padding == 0 || _lwrite(file, zeros, padding) == padding);
    return FinishPictureFile(file, ok ? TRUE : FALSE);
}

DWORD ReadHuge(HFILE file, void* area, DWORD count) { return readAvailable(file, area, count) == count ? count : 0; }

DWORD WriteHuge(HFILE file, const void* area, DWORD count) {
    const auto* p = static_cast<const BYTE*>(area);
    DWORD left = count;
    for (; left > kPiece; left -= kPiece, p += kPiece)
        if (_lwrite(file, p, kPiece) != kPiece) return 0;
    if (left == 0) return count;  // a write of 0 bytes would cut the file off here
    return _lwrite(file, p, UINT(left)) == left ? count : 0;
}

HGLOBAL MakeDibHeader(int16_t width, int16_t height, const RGBQUAD* table, UINT count) {
    // More entries than an 8-bit picture can index would break every table user.
    if (count > 256 || (count > 0 && !table)) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * DWORD(count));
    if (!block) return 0;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = count > 16 ? 8 : count > 2 ? 4 : 1;
    h.biClrUsed = count;
    h.biClrImportant = count;
    std::memcpy(p, &h, sizeof h);
    if (count > 0) std::memcpy(p + 40, table, 4 * size_t(count));
    GlobalUnlock(block);
    return block;
}
