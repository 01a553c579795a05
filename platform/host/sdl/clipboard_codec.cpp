/*
 * Converts clipboard pictures between packed DIBs (a BITMAPINFOHEADER, colour table, then bits)
 * and PNG or BMP file bytes. PngFromDib checks a DIB's header against its size. It turns RLE8 and
 * RLE4 into plain 8-bit DIBs through gdi::RleDecode, then has encodePng write 8-bit RGB rows.
 * DibFromPng uses libpng transforms to reduce any PNG to a bottom-up 24-bit DIB. BmpFromDib and
 * DibFromBmp add or strip the 14-byte file header. libpng errors longjmp back to the setjmp in
 * each PNG function and give an empty result.
 */
#include "clipboard_codec.h"

#include <png.h>

#include "rle.h"

#include <csetjmp>
#include <cstddef>
#include <cstring>

namespace {

// Little-endian reads with no bounds check: callers make sure of at least 40 bytes before reading
// header fields.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The bytes of the colour table (or BI_BITFIELDS masks) after the header.
size_t colorTableBytes(const std::vector<uint8_t>& dib) {
    // With a 40-byte header, compression 3 (BI_BITFIELDS) means three 4-byte masks. Otherwise
    // entries come from clrUsed, or from 2^bits at 8 bits or fewer. For example, 4 bits with
    // clrUsed 0 gives 16 × 4 = 64 bytes.
    int bits = le16(dib, 14);
    uint32_t used = le32(dib, 32);
    if (le32(dib, 16) == 3 && le32(dib, 0) == 40) return 12;
    return bits <= 8 ? (used ? used : 1u << bits) * 4 : used * 4;
}

// Cursor into a byte vector, handed to libpng as the read callback's io pointer.
struct PngReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // png_error longjmps, so a truncated PNG never reads past the vector.
    if (r->at + n > r->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
}

void writeBytes(png_structp png, png_bytep in, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

void flushNothing(png_structp) {}

// Unreadable data is refused quietly: the caller gets nothing.
void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped so that only errors stop the work.
void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

namespace {

// An uncompressed DIB whose header, colour table and bits have been checked against its size.
struct DibView {
    // colorsAt and bitsAt are byte offsets into the DIB; colors is the palette entry count and
    // stride the row length padded to 4 bytes.
    const std::vector<uint8_t>* dib;
    int width, height, bits;
    bool topDown;
    size_t colorsAt, colors, bitsAt, stride;
};

bool encodePng(const DibView& v, std::vector<uint8_t>& out) {
    // Installing failQuietly makes every libpng error jump back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, like the other locals, so that a longjmp out of libpng crosses no
    // destructor.
    std::vector<uint8_t> row(size_t(v.width) * 3);
    const std::vector<uint8_t>& dib = *v.dib;
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, writeBytes, flushNothing);
        // The PNG goes to another program at once and is read once: quick packing beats a small file.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(v.width), png_uint_32(v.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < v.height; ++y) {
            // Bottom-up DIBs store the PNG's row y at row height-1-y.
            const uint8_t* src = &dib[v.bitsAt + v.stride * size_t(v.topDown ? y : v.height - 1 - y)];
            for (int x = 0; x < v.width; ++x) {
                uint8_t* px = &row[size_t(x) * 3];
                const uint8_t* q;
                if (v.bits <= 8) {
                    int perByte = 8 / v.bits;
                    // Pixels are packed leftmost in the high bits. With 4 bits and x=3, perByte is
                    // 2 and the shift is 8-4×2=0, so this reads the low nibble of src[1]; with 1
                    // bit and x=0 the shift is 7.
                    unsigned index = (src[x / perByte] >> (8 - v.bits * (x % perByte + 1))) & ((1u << v.bits) - 1);
                    // An index past the palette falls back to entry 0.
                    q = &dib[v.colorsAt + (index < v.colors ? index : 0) * 4];
                } else {
                    q = src + size_t(x) * size_t(v.bits / 8);
                }
                // Palette entries and 24/32-bit pixels are stored blue, green, red; this swaps
                // them to RGB. A 32-bit pixel's fourth byte is ignored.
                px[0] = q[2], px[1] = q[1], px[2] = q[0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

// A run-length DIB as the same picture uncompressed at 8 bits; pixels the stream leaves unset take colour 0.
std::vector<uint8_t> expandRle(const std::vector<uint8_t>& dib) {
    // The palette holds clrUsed entries, or 2^bits when that is 0; the run-length stream starts
    // right after it.
    uint32_t headerSize = le32(dib, 0), used = le32(dib, 32);
    int width = int(le32(dib, 4)), height = int(le32(dib, 8)), bits = le16(dib, 14);
    size_t colors = used ? used : 1u << bits;
    size_t bitsAt = headerSize + colors * 4;
    if (height <= 0 || colors > 256 || bitsAt > dib.size()) return {};
    std::vector<uint8_t> pixels, written;
    // A stream without an end-of-bitmap still yields its decoded pixels; pixels it never set stay
    // 0 from the zero fill.
    gdi::RleDecode(dib.data() + bitsAt, dib.size() - bitsAt, bits, width, height, pixels, written);
    if (pixels.size() != size_t(width) * size_t(height)) return {};
    // 8-bit rows pad to 4 bytes, so a width of 5 gives a stride of 8.
    size_t stride = (size_t(width) + 3) / 4 * 4;
    std::vector<uint8_t> out(dib.begin(), dib.begin() + std::ptrdiff_t(bitsAt));
    out[14] = 8, out[15] = 0;
    put32(out, 16, 0);
    put32(out, 20, uint32_t(stride * size_t(height)));
    // clrUsed is set to the old palette's count: a 16-entry RLE4 palette would otherwise be taken
    // as 256 entries at 8 bits.
    put32(out, 32, uint32_t(colors));
    // Zero fill leaves each row's padding bytes at 0.
    out.resize(bitsAt + stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[bitsAt + stride * size_t(y)], &pixels[size_t(y) * size_t(width)], size_t(width));
    return out;
}

}  // namespace

std::vector<uint8_t> PngFromDib(const std::vector<uint8_t>& dib) {
    if (dib.size() < 40) return {};
    uint32_t headerSize = le32(dib, 0);
    int32_t width = int32_t(le32(dib, 4)), height = int32_t(le32(dib, 8));
    int bits = le16(dib, 14);
    uint32_t compression = le32(dib, 16), used = le32(dib, 32);
    // A negative height marks top-down rows.
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 65535 || height > 65535) return {};
    // The expanded DIB has compression 0 and 8 bits, so the recursion goes only one level. An
    // empty result fails the size check.
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) return PngFromDib(expandRle(dib));
    if (compression != 0) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    size_t colors = bits <= 8 ? (used ? used : 1u << bits) : 0;
    if (colors > 256) return {};
    // Rows pad to 32 bits: width 3 at 24 bits gives (72+31)/32×4 = 12 bytes.
    size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    size_t bitsAt = headerSize + colors * 4;
    if (bitsAt + stride * size_t(height) > dib.size()) return {};
    std::vector<uint8_t> out;
    if (!encodePng(DibView{&dib, width, height, bits, topDown, headerSize, colors, bitsAt, stride}, out)) return {};
    return out;
}

std::vector<uint8_t> DibFromPng(const std::vector<uint8_t>& bytes) {
    // Anything without the 8-byte PNG signature is refused before libpng is set up.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8)) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngReader reader{&bytes};
    std::vector<uint8_t> dib;
    std::vector<uint8_t> row;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, readBytes);
        png_read_info(png, info);
        // Together these transforms expand palettes and low-depth grey, scale 16-bit channels to
        // 8, turn grey into RGB, drop alpha and order channels as BGR. Every row becomes 3 bytes a
        // pixel, which the row-size check below confirms.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
        // For an interlaced PNG, each pass goes over every row again and combines its pixels into
        // the same DIB row.
        int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        if (w == 0 || h == 0 || w > 65535 || h > 65535 || png_get_rowbytes(png, info) != size_t(w) * 3)
            png_error(png, "unsupported");
        size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
        // The zero fill leaves compression at 0 (BI_RGB). A positive height marks the rows as
        // bottom-up.
        dib.assign(40 + stride * h, 0);
        put32(dib, 0, 40);
        put32(dib, 4, w);
        put32(dib, 8, h);
        dib[12] = 1;
        dib[14] = 24;
        put32(dib, 20, uint32_t(stride * h));
        // Rows come top-down; the DIB keeps them bottom-up.
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, &dib[40 + stride * (h - 1 - y)], nullptr);
        png_read_end(png, nullptr);
    } else {
        // A failure part-way drops the partly filled DIB.
        dib.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return dib;
}

std::vector<uint8_t> BmpFromDib(const std::vector<uint8_t>& dib) {
    if (dib.size() < 40) return {};
    std::vector<uint8_t> bmp(14, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    put32(bmp, 2, uint32_t(14 + dib.size()));
    // The bits offset is the file header plus the info header plus the colour table: at 8 bits
    // with clrUsed 0, that is 14+40+1024 = 1078.
    put32(bmp, 10, uint32_t(14 + le32(dib, 0) + colorTableBytes(dib)));
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return bmp;
}

std::vector<uint8_t> DibFromBmp(const std::vector<uint8_t>& bmp) {
    if (bmp.size() < 14 + 40 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
    // Bits placed after a gap follow the colour table directly in the DIB.
    size_t tableEnd = 14 + le32(dib, 0) + colorTableBytes(dib);
    size_t bitsAt = le32(bmp, 10);
    // Only a gap between the table's end and bfOffBits is cut out; any other offset leaves
    // everything after the file header as the DIB.
    if (bitsAt > tableEnd && bitsAt <= bmp.size()) {
        dib.assign(bmp.begin() + 14, bmp.begin() + std::ptrdiff_t(tableEnd));
        dib.insert(dib.end(), bmp.begin() + std::ptrdiff_t(bitsAt), bmp.end());
    }
    return dib;
}
