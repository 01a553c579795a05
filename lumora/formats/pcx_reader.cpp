// PCX reader: header and palette into a DIB header, run-length coded lines into bottom-up rows.
#include "pcx_reader.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "control/operation_control.h"
#include "formats/bitmap_file.h"
#include "image/packed_dib.h"

PcxReaderRecord PcxReader;

namespace {

constexpr int kHeaderSize = 128;
constexpr BYTE kPaletteMarker = 0x0C;

constexpr BYTE kTwoColours[2][3] = {{0, 0, 0}, {255, 255, 255}};
constexpr BYTE kSixteenColours[16][3] = {
    {0, 0, 0},      {0, 0, 171},    {0, 171, 0},    {0, 171, 171},  {171, 0, 0},    {171, 0, 171},
    {171, 87, 0},   {171, 171, 171}, {87, 87, 87},  {87, 87, 255},  {87, 255, 87},  {87, 255, 255},
    {255, 87, 87},  {255, 87, 255}, {255, 255, 87}, {255, 255, 255},
};

BYTE refillAndRead(PcxReaderRecord& reader, HFILE file) {
    if (reader.bytesLeft < 0) return 0;
    UINT n = _lread(file, reader.buffer, sizeof reader.buffer);
    if (n == 0 || n == HFILE_IO_ERROR) {
        ReportDecodeResult(DecodedFormat::pcx, reader.result, DecodeResult::endOfData);
        reader.bytesLeft = -1;
        return 0;
    }
    reader.bytesLeft = int16_t(n - 1);
    reader.position = 1;
    return reader.buffer[0];
}

inline BYTE nextByte(PcxReaderRecord& reader, HFILE file) {
    if (reader.bytesLeft > 0) {
        --reader.bytesLeft;
        return reader.buffer[reader.position++];
    }
    return refillAndRead(reader, file);
}

// The reader's place in its buffer, held in locals while one line is decoded and stored back at its end,
// so each byte costs no load and store of the record.
class LineBytes {
public:
    LineBytes(PcxReaderRecord& reader, HFILE file)
        : reader_(reader), file_(file), left_(reader.bytesLeft), position_(reader.position) {}
    ~LineBytes() {
        reader_.bytesLeft = int16_t(left_);
        reader_.position = int16_t(position_);
    }
    LineBytes(const LineBytes&) = delete;
    LineBytes& operator=(const LineBytes&) = delete;

    BYTE next() {
        if (left_ > 0) {
            --left_;
            return reader_.buffer[position_++];
        }
        reader_.bytesLeft = int16_t(left_);
        reader_.position = int16_t(position_);
        BYTE b = refillAndRead(reader_, file_);
        left_ = reader_.bytesLeft;
        position_ = reader_.position;
        return b;
    }

private:
    PcxReaderRecord& reader_;
    HFILE file_;
    int left_;
    int position_;
};

inline bool isRun(BYTE b) { return (b & 0xC0) == 0xC0; }

// One line of a one-plane picture: the first `length` decoded bytes are the row, the rest is dropped.
// False when a run reaches past the end of the line.
bool decodeLine(PcxReaderRecord& reader, HFILE file, BYTE* row, int32_t length) {
    LineBytes in(reader, file);
    int32_t toStore = length;
    int32_t toConsume = reader.bytesPerLine;
    while (toConsume > 0) {
        BYTE b = in.next();
        if (isRun(b)) {
            int32_t count = b & 0x3F;
            BYTE value = in.next();
            toConsume -= count;
            if (toConsume < 0) return false;
            int32_t n = std::min(count, toStore);
            std::memset(row, value, size_t(n));
            row += n;
            toStore -= n;
        } else {
            if (toStore > 0) {
                *row++ = b;
                --toStore;
            }
            --toConsume;
        }
    }
    return true;
}

// The run being decoded across the planes of one row: a run may go on from one plane's line into the next.
struct PlaneRun {
    int32_t left = 0;
    BYTE value = 0;
    // Bytes of `value` for the line, at most `room`; a new run is read when this one is spent.
    int32_t take(LineBytes& in, int32_t room) {
        while (left == 0) {
            const BYTE b = in.next();
            if (isRun(b)) {
                left = b & 0x3F;
                value = in.next();
            } else {
                left = 1;
                value = b;
            }
        }
        const int32_t n = std::min(left, room);
        left -= n;
        return n;
    }
};

// One row of a four-plane picture: plane p becomes bit p of each 4-bit pixel. A run may go on from one
// plane into the next, but not past the fourth. False when it does.
bool decodePlanes(PcxReaderRecord& reader, HFILE file, BYTE* row, int32_t width) {
    LineBytes in(reader, file);
    PlaneRun run;
    for (int plane = 0; plane < 4; ++plane) {
        BYTE* out = row;
        int32_t x = 0;
        int32_t toConsume = reader.bytesPerLine;
        const BYTE highBit = BYTE(1 << (plane + 4));
        const BYTE lowBit = BYTE(1 << plane);
        while (toConsume > 0) {
            // Every decoded byte covers one byte of the plane's line; those past the row are dropped.
            int32_t n = run.take(in, toConsume);
            toConsume -= n;
            const BYTE value = run.value;
            for (; n > 0 && x < width; --n) {
                for (int bit = 7; bit >= 0 && x < width; --bit, ++x) {
                    const bool set = (value >> bit) & 1;
                    if (!(x & 1)) {
                        if (plane == 0) {
                            *out = set ? 0x10 : 0;
                        } else if (set) {
                            *out |= highBit;
                        }
                    } else {
                        if (set) *out |= lowBit;
                        ++out;
                    }
                }
            }
        }
    }
    return run.left == 0;
}

// One row of a 24-bit picture: three 8-bit planes, red, green and blue, become the row's blue-green-red
// pixels. A run may go on from one plane into the next, but not past the third. False when it does.
bool decodeColourPlanes(PcxReaderRecord& reader, HFILE file, BYTE* row, int32_t width) {
    LineBytes in(reader, file);
    PlaneRun run;
    for (int plane = 0; plane < 3; ++plane) {
        BYTE* out = row + (2 - plane);
        int32_t x = 0;
        int32_t toConsume = reader.bytesPerLine;
        while (toConsume > 0) {
            const int32_t n = run.take(in, toConsume);
            toConsume -= n;
            // Bytes of the plane's line past the row are dropped.
            for (const int32_t end = std::min(width, x + n); x < end; ++x, out += 3) *out = run.value;
        }
    }
    return run.left == 0;
}

}  // namespace

BYTE ReadPcxByte(PcxReaderRecord& reader, HFILE file) { return nextByte(reader, file); }

HGLOBAL ReadPcxHeader(HFILE file) {
    //    0  1  manufacturer 0x0A
    //    1  1  version: 5 has a 256-colour palette at the end of the file, 3 the default colours
    //    2  1  encoding (run-length coding is assumed)
    //    3  1  bits per pixel of a plane
    //    4  8  window: xmin, ymin, xmax, ymax
    //   12  4  resolution (not used)
    //   16 48  16-colour palette, red-green-blue triples
    //   64  1  reserved
    //   65  1  planes
    //   66  2  bytes per line of a plane
    //   68 60  not used
    BYTE raw[kHeaderSize];
    if (_llseek(file, 0, FILE_BEGIN) != 0) return 0;
    LittleEndianReader h = ReadFields(file, raw, kHeaderSize);
    h.seek(1);
    const BYTE version = h.u8();
    h.u8();
    const BYTE bitsPerPixel = h.u8();
    const uint16_t xmin = h.u16(), ymin = h.u16(), xmax = h.u16(), ymax = h.u16();
    h.seek(65);
    const BYTE planes = h.u8();
    const uint16_t bytesPerLine = h.u16();
    h.seek(kHeaderSize);  // the whole header must be in the file
    if (!h.ok()) return 0;
    PcxReader.bytesPerLine = bytesPerLine;
    int16_t bits = 0;
    if (bitsPerPixel == 1 && planes == 4) bits = 4;
    else if (bitsPerPixel == 1 && planes == 1) bits = 1;
    else if (bitsPerPixel == 8 && planes == 1) bits = 8;
    else if (bitsPerPixel == 8 && planes == 3) bits = 24;
    const uint16_t width = uint16_t(xmax - xmin + 1);
    const uint16_t height = uint16_t(ymax - ymin + 1);
    // A picture without rows or columns is not a picture this reader can show either.
    if (bits == 0 || width == 0 || height == 0) {
        MessageAlert("Can't read PCX file format");
        return 0;
    }
    if (bits == 24) {
        // No colour table; the file stays at the first line.
        HGLOBAL block = GlobalAlloc(GHND, 40);
        if (!block) return 0;
        const BITMAPINFOHEADER header = PlainDibHeader(width, height, 24, 0);
        std::memcpy(GlobalLock(block), &header, sizeof header);
        GlobalUnlock(block);
        return block;
    }

    DWORD colours = DWORD(1) << bits;
    HGLOBAL block = GlobalAlloc(GHND, 40 + 4 * colours);
    if (!block) return 0;
    auto* base = static_cast<BYTE*>(GlobalLock(block));
    BYTE* table = base + 40;

    const BYTE* source = raw + 16;
    if (version == 5) {
        bool marked = false;
        if (_llseek(file, -769, FILE_END) >= 0) {
            _lread(file, table, UINT(3 * colours + 1));
            marked = table[0] == kPaletteMarker;
        }
        if (marked) {
            source = table + 1;
        } else {
            colours = std::min<DWORD>(colours, 16);
        }
    } else {
        colours = std::min<DWORD>(colours, 16);
        if (version == 3) source = colours == 2 ? &kTwoColours[0][0] : &kSixteenColours[0][0];
    }

    const BITMAPINFOHEADER header = PlainDibHeader(width, height, WORD(bits), colours);
    std::memcpy(base, &header, sizeof header);
    // The palette read into the table area converts in place.
    WidenColorTriples(source, table, colours, TripleOrder::kRedFirst);
    // Whatever of a marked palette lies beyond the entries taken is not part of the table.
    std::fill(table + 4 * colours, table + 4 * (DWORD(1) << bits), BYTE(0));
    if (version == 5) _llseek(file, kHeaderSize, FILE_BEGIN);
    GlobalUnlock(block);
    return block;
}

DecodeResult DecodePcx(HFILE file, BYTE* area, const BITMAPINFOHEADER* header) {
    PcxReaderRecord& reader = PcxReader;
    reader.bytesLeft = 0;
    reader.position = 0;
    reader.result = DecodeResult::ok;
    if (!area || !header) return DecodeResult::badData;
    const int16_t bits = int16_t(header->biBitCount);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return DecodeResult::badData;
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight;
    if (width <= 0 || height <= 0) return DecodeResult::badData;
    const size_t stride = size_t(((DWORD(bits) * DWORD(width) + 31) / 8) & ~DWORD(3));
    const int32_t length = bits == 1 ? (width + 7) / 8 : width;
    reader.firstMissingRow = height;
    for (int32_t r = 0; r < height; ++r) {
        BYTE* row = area + size_t(height - r - 1) * stride;
        std::memset(row + stride - 4, 0, 4);
        bool ok;
        if (bits == 24) {
            // A plane line shorter than the row leaves the rest of the row black.
            std::memset(row, 0, stride);
            ok = decodeColourPlanes(reader, file, row, width);
        } else if (bits == 4) {
            ok = decodePlanes(reader, file, row, width);
        } else {
            ok = decodeLine(reader, file, row, length);
        }
        if (!ok) ReportDecodeResult(DecodedFormat::pcx, reader.result, DecodeResult::badData);
        if (reader.result != DecodeResult::ok && reader.firstMissingRow == height) reader.firstMissingRow = r;
        if (!ok) break;
    }
    return reader.result;
}
