// GIF reader: the header into a DIB header and colour table; the first image decoded through the row sink.
#include "gif_reader.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "control/operation_control.h"
#include "formats/bitmap_file.h"
#include "image/packed_dib.h"
#include "interlace.h"
#include "lzw_decoder.h"
#include "row_sink.h"

namespace {

constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kImageSeparator = 0x2C;
constexpr int kDescriptorSize = 10;

bool seekTo(HFILE file, LONG position) { return _llseek(file, position, FILE_BEGIN) == position; }

//    0  1  image separator 0x2C; 0x21 starts an extension instead
//    1  2  left
//    3  2  top
//    5  2  width
//    7  2  height
//    9  1  flags: a local colour table (0x80) of 2^(s + 1) entries, s in bits 0-2; interlaced rows (0x40)
struct ImageDescriptor {
    BYTE separator = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    BYTE flags = 0;
};

// Reads an image descriptor, or the first bytes of an extension, at the file's position. False when the
// file ends first.
bool readImageDescriptor(HFILE file, ImageDescriptor& d) {
    BYTE bytes[kDescriptorSize];
    LittleEndianReader in = ReadFields(file, bytes, sizeof bytes);
    d.separator = in.u8();
    d.left = in.u16();
    d.top = in.u16();
    d.width = in.u16();
    d.height = in.u16();
    d.flags = in.u8();
    return in.ok();
}

// Where the decoded pixels of the image go on the logical screen. Pixels that fall outside the screen, and
// pixels beyond the image's own rows, are decoded and dropped.
struct ImageWindow {
    RowSinkRecord* sink = nullptr;
    BYTE background = 0;
    bool straight = false;      // a row of the image is a row of the screen and all rows fit
    uint32_t straightLeft = 0;  // pixels the image still holds, on the straight path
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t top = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t visibleLeft = 0;   // background pixels before the image on each row
    int32_t visibleWidth = 0;  // image pixels placed on each row
    int32_t rightFill = 0;     // background pixels after them
    int32_t column = 0;
    int32_t row = 0;  // row within the image
    int pass = 0;
    bool interlaced = false;
    bool rowVisible = false;
    bool finished = false;
};

void nextImageRow(ImageWindow& w) {
    if (w.interlaced) {
        if (!NextInterlacedRow(w.row, w.pass, 0, w.imageHeight)) {
            w.finished = true;
            return;
        }
    } else if (++w.row >= w.imageHeight) {
        w.finished = true;
        return;
    }
    w.rowVisible = w.top + w.row < w.screenHeight;
}

void placePixels(void* target, const BYTE* pixels, int32_t count) {
    ImageWindow& w = *static_cast<ImageWindow*>(target);
    RowSinkRecord& sink = *w.sink;
    if (w.straight) {
        uint32_t n = std::min<uint32_t>(uint32_t(count), w.straightLeft);
        PutPixels(sink, pixels, int32_t(n));
        w.straightLeft -= n;
        return;
    }
    for (int32_t i = 0; i < count && !w.finished; ++i) {
        if (w.rowVisible) {
            if (w.column == 0) PutPixelRun(sink, w.background, w.visibleLeft);
            if (w.column < w.visibleWidth) PutPixel(sink, pixels[i]);
            if (w.column == w.visibleWidth - 1) PutPixelRun(sink, w.background, w.rightFill);
        }
        if (++w.column == w.imageWidth) {
            w.column = 0;
            nextImageRow(w);
        }
    }
}

// Pixels the window can take before the sink serves messages; off the straight path the margins count too,
// so each string goes on at once.
int32_t roomBeforeService(void* target) {
    const ImageWindow& w = *static_cast<const ImageWindow*>(target);
    if (!w.straight) return 1;
    return std::max<int32_t>(1, w.sink->serveInterval + 1 - w.sink->serveCounter);
}

// Rows of an image `height` rows high that an interlace pass holds.
int32_t rowsInPass(int pass, int32_t height) {
    const InterlacePass& p = kInterlacePass[pass];
    return height > p.firstRow ? (height - p.firstRow + p.step - 1) / p.step : 0;
}

// Image rows, in the file's order, that the data filled whole.
int32_t rowsFilled(const ImageWindow& w) {
    if (w.finished) return w.imageHeight;
    if (w.straight) {
        const uint32_t placed = uint32_t(w.imageWidth) * uint32_t(w.imageHeight) - w.straightLeft;
        return int32_t(placed / uint32_t(w.imageWidth));
    }
    if (!w.interlaced) return w.row;
    int32_t filled = 0;
    for (int pass = 0; pass < w.pass; ++pass) filled += rowsInPass(pass, w.imageHeight);
    return filled + (w.row - kInterlacePass[w.pass].firstRow) / kInterlacePass[w.pass].step;
}

// The first screen row from the top that the data left unfinished: below the filled rows, or for an interlaced
// image the first row whose pass had not reached it.
int32_t firstMissingRow(const ImageWindow& w, int32_t screenHeight) {
    const int32_t filled = rowsFilled(w);
    int32_t first = filled;
    if (w.interlaced && filled < w.imageHeight) {
        // A row's place in the file: the rows of the passes before its own, then its place in its pass.
        for (first = 0; first < w.imageHeight; ++first) {
            int32_t index = 0;
            for (int pass = 0; pass < kInterlacePasses; ++pass) {
                const InterlacePass& p = kInterlacePass[pass];
                if (first >= p.firstRow && (first - p.firstRow) % p.step == 0) {
                    index += (first - p.firstRow) / p.step;
                    break;
                }
                index += rowsInPass(pass, w.imageHeight);
            }
            if (index >= filled) break;
        }
    }
    return std::min(w.top + first, screenHeight);
}

void setUpWindow(ImageWindow& w, const GifImageRecord& image, RowSinkRecord& sink, int32_t screenWidth,
                 int32_t screenHeight) {
    w = ImageWindow{};
    w.sink = &sink;
    w.background = image.backgroundIndex;
    w.screenWidth = screenWidth;
    w.screenHeight = screenHeight;
    int32_t left = uint16_t(image.left);
    w.top = uint16_t(image.top);
    w.imageWidth = uint16_t(image.width);
    // An image without columns covers no rows either.
    w.imageHeight = w.imageWidth ? uint16_t(image.height) : 0;
    w.interlaced = image.interlaced;
    // An image as wide as the screen fills its rows whatever its left edge says.
    if (w.imageWidth == screenWidth) left = 0;
    w.visibleLeft = std::min(left, screenWidth);
    w.visibleWidth = std::max(0, std::min(left + w.imageWidth, screenWidth) - left);
    w.rightFill = screenWidth - w.visibleLeft - w.visibleWidth;
    w.finished = w.imageWidth == 0 || w.imageHeight == 0;
    w.rowVisible = w.top < screenHeight;
    w.straight = w.imageWidth == screenWidth && w.top + w.imageHeight <= screenHeight;
    w.straightLeft = uint32_t(w.imageWidth) * uint32_t(w.imageHeight);
}

// Background rows from row `first` down to the last row of the screen.
void fillRows(RowSinkRecord& sink, BYTE background, int32_t first, int32_t screenHeight, int32_t screenWidth) {
    for (int32_t y = first; y < screenHeight; ++y) PutPixelRun(sink, background, screenWidth);
}

// What ended a decode that ran: the data reader's own result, else a stop or quit request.
DecodeResult resultOf(const GifReaderRecord& reader) {
    if (reader.result != DecodeResult::ok) return reader.result;
    return (QuitRequested || StopRequested) ? DecodeResult::stopped : DecodeResult::ok;
}

}  // namespace

HGLOBAL ReadGifHeader(HFILE file) {
    // Header and logical screen descriptor:
    //    0  6  "GIF87a" or "GIF89a"
    //    6  2  screen width
    //    8  2  screen height
    //   10  1  flags: a global colour table (0x80) of 2^(s + 1) entries, s in bits 0-2
    //   11  1  background colour index
    //   12  1  pixel aspect ratio (not used)
    BYTE head[13];
    if (!seekTo(file, 0)) return 0;
    LittleEndianReader screen = ReadFields(file, head, sizeof head);
    screen.seek(6);
    const uint16_t width = screen.u16();
    const uint16_t height = screen.u16();
    const BYTE screenFlags = screen.u8();
    const BYTE background = screen.u8();
    screen.u8();  // the aspect ratio: read so that a header cut short fails
    if (!screen.ok()) return 0;
    int16_t c = int16_t((screenFlags & 7) + 1);
    GifImage.backgroundIndex = background;
    // A picture without rows or columns has nothing to show.
    if (width == 0 || height == 0) return 0;

    LONG position = 13;
    LONG tablePosition = 0;
    DWORD colours = 0;
    if (screenFlags & 0x80) {
        colours = DWORD(1) << c;
        tablePosition = 13;
        position = LONG(13 + 3 * colours);
    }
    // Extensions before the image: introducer 0x21, a label, then data sub-blocks of a size byte and that
    // many bytes, the last of size 0.
    ImageDescriptor descriptor;
    for (;;) {
        if (!seekTo(file, position) || !readImageDescriptor(file, descriptor)) return 0;
        if (descriptor.separator == kImageSeparator) break;
        if (descriptor.separator != kExtensionIntroducer) return 0;
        LONG at = position + 2;
        for (;;) {
            BYTE size = 0;
            if (!seekTo(file, at) || _lread(file, &size, 1) != 1) return 0;
            at += 1 + size;
            if (size == 0) break;
        }
        position = at;
    }

    const BYTE imageFlags = descriptor.flags;
    GifImage.interlaced = (imageFlags & 0x40) ? TRUE : FALSE;
    if (imageFlags & 0x80) {
        tablePosition = position + kDescriptorSize;
        c = int16_t((imageFlags & 7) + 1);
        colours = DWORD(1) << c;
    }
    if (colours == 0) return 0;
    // Margins are written into rows of the picture's depth: an index beyond the table would spill into the
    // neighbouring pixels, so it shows the table's first colour.
    if (background >= colours) GifImage.backgroundIndex = 0;

    const int16_t bits = c > 4 ? 8 : c > 1 ? 4 : 1;
    RowSink.bitsPerPixel = bits;
    RowSink.pixelsPerByteMinusOne = int16_t(7 / bits);

    const DWORD tableEntries = DWORD(1) << bits;
    HGLOBAL block = GlobalAlloc(GHND, 40 + 4 * tableEntries);
    if (!block) return 0;
    auto* base = static_cast<BYTE*>(GlobalLock(block));
    const BITMAPINFOHEADER header = PlainDibHeader(width, height, WORD(bits), colours);
    std::memcpy(base, &header, sizeof header);

    BYTE* table = base + 40;
    if (seekTo(file, tablePosition)) _lread(file, table, UINT(3 * colours));
    WidenColorTriples(table, table, colours, TripleOrder::kRedFirst);
    seekTo(file, position);
    GlobalUnlock(block);
    return block;
}

DecodeResult DecodeGif(HFILE file, BYTE* area, BOOL rowsStayAtBase, HDC dc, const BITMAPINFOHEADER* drawHeader,
                       HGLOBAL quickDitherTable) {
    RowSinkRecord& sink = RowSink;
    GifImageRecord& image = GifImage;
    GifReaderRecord& reader = GifReader;
    LzwTablesRecord& tables = LzwTables;

    ImageDescriptor descriptor;
    if (!readImageDescriptor(file, descriptor)) return DecodeResult::endOfData;
    if (descriptor.separator != kImageSeparator) return DecodeResult::badData;
    if (!drawHeader || !area) return DecodeResult::badData;

    const int32_t width = uint16_t(drawHeader->biWidth);
    const int32_t height = uint16_t(drawHeader->biHeight);
    int32_t stride = int32_t(((DWORD(drawHeader->biBitCount) * DWORD(width) + 31) / 8) & ~DWORD(3));
    const int16_t bits = sink.bitsPerPixel;
    // A sink that cannot hold a row of this picture decodes nothing.
    if ((bits != 1 && bits != 4 && bits != 8) || width == 0 || height == 0) return DecodeResult::badData;

    if (!AllocateLzwTables(tables)) return DecodeResult::stopped;

    HLOCAL quickRow = 0;
    BYTE* quickRowBytes = nullptr;
    if (quickDitherTable && dc) {
        if (stride > 0 && stride <= 0xFFF0) quickRow = LocalAlloc(LMEM_FIXED, UINT(stride));
        quickRowBytes = quickRow ? static_cast<BYTE*>(LocalLock(quickRow)) : nullptr;
        if (!quickRowBytes) {
            if (quickRow) LocalFree(quickRow);
            FreeLzwTables(tables);
            return DecodeResult::stopped;
        }
        if (stride >= 4) std::fill(quickRowBytes + stride - 4, quickRowBytes + stride, BYTE(0));
        stride = int32_t(((2 * DWORD(drawHeader->biBitCount) * DWORD(width) + 31) / 8) & ~DWORD(3));
    }
    auto release = [&] {
        if (quickRow) {
            GlobalUnlock(quickDitherTable);
            LocalUnlock(quickRow);
            LocalFree(quickRow);
            sink.quickDitherRow = nullptr;
            sink.quickDitherTable = nullptr;
        }
        FreeLzwTables(tables);
        EndRowSink(sink);
    };
    if ((DWORD(width) * DWORD(bits) + 7) / 8 > DWORD(stride)) {
        if (quickRow) {
            LocalUnlock(quickRow);
            LocalFree(quickRow);
        }
        FreeLzwTables(tables);
        return DecodeResult::badData;
    }

    image.left = int16_t(descriptor.left);
    image.top = int16_t(descriptor.top);
    image.width = int16_t(descriptor.width);
    image.height = int16_t(descriptor.height);
    image.rightEdge = int16_t(image.left + image.width);
    const BYTE imageFlags = descriptor.flags;
    image.interlaced = (imageFlags & 0x40) ? TRUE : FALSE;
    if (imageFlags & 0x80) _llseek(file, LONG(3) << ((imageFlags & 7) + 1), FILE_CURRENT);

    ResetGifReader(reader, file);

    RowSinkSetup setup;
    setup.pixelArea = area;
    setup.pixelAreaBytes = rowsStayAtBase ? DWORD(stride) : DWORD(stride) * DWORD(height);
    setup.rowStride = stride;
    setup.bitsPerPixel = bits;
    setup.width = width;
    setup.height = height;
    setup.rowsStayAtBase = rowsStayAtBase;
    setup.deviceContext = dc;
    setup.drawingHeader = drawHeader;
    setup.serveInterval = 320;
    StartRowSink(sink, setup);
    if (quickRow) {
        sink.quickDitherRow = quickRowBytes;
        sink.quickDitherTable = static_cast<const BYTE*>(GlobalLock(quickDitherTable));
    }

    ImageWindow window;
    setUpWindow(window, image, sink, width, height);
    const int32_t top = window.top;
    fillRows(sink, image.backgroundIndex, 0, std::min(top, height), width);

    const int16_t minCodeSize = ReadGifByte(reader);
    if (top < height) {
        sink.currentRow = top;
        sink.rowPointer = RowSinkRowAddress(sink, top);
    }
    sink.pass = 0;
    sink.pixelIndex = 0;
    sink.byteIndex = 0;
    sink.pixelsLeft = width;
    sink.interlaced = image.interlaced;
    sink.interlaceTop = top;
    sink.interlaceBottom = std::min(top + window.imageHeight, height);
    LzwOutput output;
    output.target = &window;
    output.put = placePixels;
    output.room = roomBeforeService;
    DecodeLzw(reader, tables, minCodeSize, output);
    sink.interlaced = FALSE;
    sink.rowsExhausted = FALSE;

    const DecodeResult result = resultOf(reader);
    image.firstMissingRow = result == DecodeResult::ok ? height : firstMissingRow(window, height);
    const int32_t bottom = top + window.imageHeight;
    if (result == DecodeResult::ok && bottom < height) {
        // The margin starts on a fresh row even when the image data ended inside a row.
        sink.pixelIndex = 0;
        sink.byteIndex = 0;
        sink.pixelsLeft = width;
        sink.currentRow = bottom;
        if (!rowsStayAtBase) sink.rowPointer = RowSinkRowAddress(sink, bottom);
        fillRows(sink, image.backgroundIndex, bottom, height, width);
    }
    release();
    return result;
}
