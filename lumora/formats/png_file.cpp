/*
 * Reads a PNG held whole in memory into an unpacked picture, and writes one back out, through the
 * PNG library. ReadPngFile loads the file's bytes from the current position, and decode feeds them
 * to the library. Palette and plain gray pictures keep their indices; every other form becomes
 * 8-bit gray or 24-bit RGB, with transparency laid over the background. WritePngFile opens a
 * replacement file, and encode packs the indices into rows that the library writes through
 * writeToFile. On both sides, library errors go into an ErrorSink and return through setjmp, so
 * the vectors the library points into belong to the callers.
 */
#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bitmap_file.h"
#include "pixel_source.h"

namespace {

// The file's bytes, handed to the PNG library as it asks for them.
struct MemoryInput {
    const BYTE* data;
    size_t size;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep to, png_size_t count) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // Comparing the bytes left with count, rather than at + count with size, cannot overflow. A
    // short file raises png_error, which reaches onError and jumps back into decode.
    if (in->size - in->at < count) png_error(png, "the file ends early");
    std::memcpy(to, in->data + in->at, count);
    in->at += count;
}

// The library's message is kept for the user; the jump ends the decoding.
struct ErrorSink {
    char message[128] = {};
};

void onError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    // png_longjmp returns to the setjmp in decode or encode, which destroys the library structs
    // there.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Blends a sample over a background by its alpha, with rounding: value 200, alpha 128 and
// background 255 give (25600 + 32385 + 127) / 255 = 227.
BYTE over(int value, int alpha, int background) {
    return BYTE((value * alpha + background * (255 - alpha) + 127) / 255);
}

// The picture's form before the library expands anything.
struct PngForm {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    bool transparency = false;
};

// Decodes `data` into `out`; everything with a destructor lives outside the jump's reach.
bool decode(MemoryInput& input, UnpackedPicture& out, std::vector<BYTE>& work, std::vector<png_bytep>& rows,
            std::string& note, ErrorSink& errors) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning);
    // The message is set here because this failure never passes through onError.
    if (!png) return std::snprintf(errors.message, sizeof errors.message, "not enough memory"), false;
    png_infop info = png_create_info_struct(png);
    PngForm form;
    bool scaled = false, laidOver = false;
    int bgRed = 255, bgGreen = 255, bgBlue = 255;
    // A missing info struct and every later library error land in this branch. An empty message
    // means onError never ran.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (!errors.message[0]) std::snprintf(errors.message, sizeof errors.message, "not enough memory");
        return false;
    }
    png_set_read_fn(png, &input, readFromMemory);
    // The library itself refuses a width or height above kMaxUnpackedSide while reading the
    // header, before any rows are allocated.
    png_set_user_limits(png, kMaxUnpackedSide, kMaxUnpackedSide);
    png_read_info(png, info);
    png_get_IHDR(png, info, &form.width, &form.height, &form.depth, &form.colorType, &form.interlace, nullptr,
                 nullptr);
    // A tRNS chunk or an alpha channel marks the picture as transparent; plain gray keeps its
    // indices only when this is false.
    form.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0 || (form.colorType & PNG_COLOR_MASK_ALPHA);
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
        // A palette picture's background names an entry; an index past the palette leaves the
        // background white.
        if (form.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette;
            int count = 0;
            png_get_PLTE(png, info, &palette, &count);
            if (background->index < count) {
                bgRed = palette[background->index].red;
                bgGreen = palette[background->index].green;
                bgBlue = palette[background->index].blue;
            }
        } else {
            const int shift = form.depth == 16 ? 8 : 0;
            // Low-depth gray backgrounds are spread over 0..255: at depth 2 the scale is 85, so
            // gray value 2 becomes 170. Sixteen-bit values keep their high byte.
            const int scale = form.depth < 8 ? 255 / ((1 << form.depth) - 1) : 1;
            if (form.colorType & PNG_COLOR_MASK_COLOR) {
                bgRed = (background->red >> shift) * scale;
                bgGreen = (background->green >> shift) * scale;
                bgBlue = (background->blue >> shift) * scale;
            } else {
                bgRed = bgGreen = bgBlue = (background->gray >> shift) * scale;
            }
        }
        bgRed &= 255, bgGreen &= 255, bgBlue &= 255;
    }

    out.width = int32_t(form.width);
    out.height = int32_t(form.height);
    out.colors.clear();
    const bool palette = form.colorType == PNG_COLOR_TYPE_PALETTE;
    // Gray with tRNS falls to the expanding branch, so its transparent level can be laid over the
    // background.
    const bool plainGray = form.colorType == PNG_COLOR_TYPE_GRAY && form.depth <= 8 && !form.transparency;
    if (palette || plainGray) {
        // Indices stay as they are, one byte each.
        out.bits = form.depth == 1 ? 1 : form.depth <= 4 ? 4 : 8;
        // Packing gives one byte per index, so the rows copy straight across. A depth of 2 is kept
        // in 4-bit form, which has room for 16 entries.
        if (form.depth < 8) png_set_packing(png);
        if (palette) {
            png_colorp entries;
            int count = 0;
            png_get_PLTE(png, info, &entries, &count);
            png_bytep alphas = nullptr;
            int alphaCount = 0;
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
            // Alphas from tRNS are baked into the entries, so transparency in a palette picture
            // changes only its table. Entries beyond 2^bits are dropped.
            for (int i = 0; i < count && i < (1 << out.bits); ++i) {
                int a = i < alphaCount ? alphas[i] : 255;
                laidOver = laidOver || a != 255;
                out.colors.push_back(RGBQUAD{over(entries[i].blue, a, bgBlue), over(entries[i].green, a, bgGreen),
                                             over(entries[i].red, a, bgRed), 0});
            }
        } else {
            const int levels = 1 << form.depth;
            for (int i = 0; i < levels; ++i) {
                // Depth 2 gives the entries 0, 85, 170 and 255.
                BYTE v = BYTE(i * 255 / (levels - 1));
                out.colors.push_back(RGBQUAD{v, v, v, 0});
            }
        }
    } else {
        // Everything else becomes 8-bit gray or RGB, with alpha laid over the background.
        scaled = form.depth == 16;
        // Expansion turns low-depth gray and tRNS into full samples plus an alpha channel, so the
        // loop below sees only 8-bit samples with optional alpha.
        png_set_expand(png);
        if (scaled) png_set_scale_16(png);
        // Gray stays 8-bit only under a gray background; a coloured one would tint transparent
        // pixels, so gray is then widened to RGB.
        const bool gray = !(form.colorType & PNG_COLOR_MASK_COLOR) && bgRed == bgGreen && bgGreen == bgBlue;
        if (!(form.colorType & PNG_COLOR_MASK_COLOR) && !gray) png_set_gray_to_rgb(png);
        out.bits = gray ? 8 : 24;
        if (gray)
            for (int i = 0; i < 256; ++i) out.colors.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    }
    // Makes png_read_image run every interlace pass and hand back finished rows.
    if (form.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    // Row size and channel count are taken after this call, so they describe the transformed rows
    // rather than the file's.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    work.assign(rowBytes * form.height, 0);
    rows.resize(form.height);
    for (png_uint_32 y = 0; y < form.height; ++y) rows[y] = work.data() + rowBytes * y;
    // The rows live in the caller's work vector, so a jump out of the library leaves nothing here
    // to destroy.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out.pixels.assign(size_t(out.width) * size_t(out.height) * size_t(out.bytesPerPixel()), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        const BYTE* from = rows[size_t(y)];
        BYTE* to = out.row(y);
        // After packing, index rows hold one byte per pixel and are copied unchanged.
        if (palette || plainGray) {
            std::memcpy(to, from, size_t(out.width));
            continue;
        }
        for (int32_t x = 0; x < out.width; ++x, from += channels) {
            // Two channels are gray and alpha, and four are RGB and alpha. With one or three,
            // alpha stays 255 and over returns the sample itself.
            const bool alpha = channels == 2 || channels == 4;
            const int a = alpha ? from[channels - 1] : 255;
            laidOver = laidOver || a != 255;
            // Gray output happens only under a gray background, so its red part serves for all
            // three.
            if (out.bits == 8) {
                *to++ = over(from[0], a, bgRed);
            } else {
                *to++ = over(from[0], a, bgRed);
                *to++ = over(from[1], a, bgGreen);
                *to++ = over(from[2], a, bgBlue);
            }
        }
    }
    if (scaled) note = "16-bit samples reduced to 8 bits";
    if (laidOver) {
        char text[96];
        std::snprintf(text, sizeof text, "transparent pixels laid over the background #%02x%02x%02x", bgRed, bgGreen,
                      bgBlue);
        // Both notes are joined with "; " when both apply.
        note += (note.empty() ? "" : "; ") + std::string(text);
    }
    return true;
}

}  // namespace

bool IsPngSignature(const BYTE* head, UINT size) { return size >= 8 && png_sig_cmp(head, 0, 8) == 0; }

bool ReadPngFile(HFILE file, UnpackedPicture& out, std::string& note, std::string& why) {
    // The picture runs from the current position to the end of the file. The position is set back
    // before reading, so ReadHuge starts at the picture.
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    const LONG end = _llseek(file, 0, FILE_END);
    if (start < 0 || end < start || _llseek(file, start, FILE_BEGIN) != start) {
        why = "cannot read the file";
        return false;
    }
    std::vector<BYTE> bytes(size_t(end - start));
    // A short read is refused here, so the library only sees bytes that are really present.
    if (ReadHuge(file, bytes.data(), DWORD(bytes.size())) != bytes.size()) {
        why = "cannot read the file";
        return false;
    }
    MemoryInput input{bytes.data(), bytes.size()};
    std::vector<BYTE> work;
    std::vector<png_bytep> rows;
    ErrorSink errors;
    note.clear();
    if (!decode(input, out, work, rows, note, errors)) {
        why = std::string("damaged PNG file: ") + errors.message;
        return false;
    }
    return true;
}

namespace {

// Carries the file to writeToFile and remembers whether any write came back short, since no
// library error reports that.
struct FileOutput {
    HFILE file;
    bool failed = false;
};

void writeToFile(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<FileOutput*>(png_get_io_ptr(png));
    // A short write does not stop the library; WritePngFile checks failed afterward.
    if (WriteHuge(out->file, data, DWORD(count)) != count) out->failed = true;
}

// Writes go straight to the file, so the library's flush has nothing to do.
void flushNothing(png_structp) {}

// True when the table is 0..255 spread evenly over the depth's levels.
bool isGrayRamp(const UnpackedPicture& picture) {
    const size_t levels = size_t(1) << picture.bits;
    // A table that is not exactly the ramp stays a palette, so its colours survive.
    if (picture.colors.size() != levels || !picture.grayColors()) return false;
    for (size_t i = 0; i < levels; ++i)
        if (picture.colors[i].rgbRed != i * 255 / (levels - 1)) return false;
    return true;
}

// Writes the header, the table and the rows. Returns false when the library fails; the vectors are
// the caller's, so a longjmp out of the library leaves them to normal destruction.
bool encode(FileOutput& output, const UnpackedPicture& picture, std::vector<png_color>& palette,
            std::vector<png_bytep>& rows, std::vector<BYTE>& packed, ErrorSink& errors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &output, writeToFile, flushNothing);
    const bool rgb = picture.bits == 24;
    const bool gray = !rgb && isGrayRamp(picture);
    // Indexed pictures keep their own bit depth; RGB is written at 8 bits a sample.
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), rgb ? 8 : picture.bits,
                 rgb ? PNG_COLOR_TYPE_RGB : gray ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!rgb && !gray) {
        for (const RGBQUAD& c : picture.colors) palette.push_back(png_color{c.rgbRed, c.rgbGreen, c.rgbBlue});
        // PNG needs at least one palette entry, so an empty table becomes one black entry.
        if (palette.empty()) palette.push_back(png_color{0, 0, 0});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    png_write_info(png, info);
    // Indices go in packed as the file holds them.
    const size_t rowBytes = rgb ? size_t(picture.width) * 3 : (size_t(picture.width) * size_t(picture.bits) + 7) / 8;
    packed.assign(rowBytes * size_t(picture.height), 0);
    rows.resize(size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
        BYTE* to = packed.data() + rowBytes * size_t(y);
        rows[size_t(y)] = to;
        const BYTE* from = picture.row(y);
        if (rgb || picture.bits == 8) {
            std::memcpy(to, from, rowBytes);
        } else {
            // Index x goes into byte x / perByte, with the first pixel in the highest bits: at 4
            // bits, x = 0 shifts by 4 and x = 1 by 0.
            const int perByte = 8 / picture.bits;
            for (int32_t x = 0; x < picture.width; ++x)
                to[x / perByte] |= BYTE(from[x] << ((perByte - 1 - x % perByte) * picture.bits));
        }
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePngFile(LPCSTR fileName, const UnpackedPicture& picture, std::string& why) {
    // A file of that name is replaced only once the new one is written whole.
    NotePictureWriteFailure("");
    OFSTRUCT of;
    // The new file takes the name only through FinishPictureFile.
    HFILE file = OpenReplacement(fileName, &of);
    if (file == HFILE_ERROR) {
        FinishPictureFile(file, FALSE);
        why = std::string("cannot create the file: ") + PictureWriteFailure();
        return false;
    }
    FileOutput output{file};
    std::vector<png_color> palette;
    std::vector<png_bytep> rows;
    std::vector<BYTE> packed;
    ErrorSink errors;
    const bool ok = encode(output, picture, palette, rows, packed, errors);
    // The replacement is kept only when encode finished and no write was short; otherwise the old
    // file stays.
    if (!FinishPictureFile(file, ok && !output.failed ? TRUE : FALSE)) {
        // A library failure reports its own message; otherwise the cause lies in the file writes.
        why = ok ? std::string("cannot write the file: ") + PictureWriteFailure()
                 : std::string("cannot write the PNG: ") + errors.message;
        return false;
    }
    return true;
}
