#include "rle.h"

#include <algorithm>
#include <cstring>

#include "gdi_control.h"

namespace gdi {

namespace {

// Walks an RLE8 or RLE4 stream and hands each piece of a row to `out`, clipped to the picture:
// out.run(y, x, n, first, second) puts n pixels alternating first and second (equal at 8 bits);
// out.literal(y, x, n, bytes) puts n pixels read from `bytes`, one a byte at 8 bits, two (high nibble first) at 4.
// Nothing is read past `size` bytes, and no pixel is put twice: `put` counts them. False when the stream ends
// without an end-of-bitmap.
template <typename Out>
bool walkRle(const uint8_t* data, size_t size, int bits, int width, int height, Out& out, uint64_t& put) {
    put = 0;
    if (!data || width <= 0 || height <= 0) return false;
    size_t pos = 0;
    int x = 0, y = 0;
    while (pos + 2 <= size) {
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // Encoded mode: `count` pixels of one value, or at 4 bits of the two nibbles in turn. Pixels past
            // the end of a row are dropped; the row does not wrap.
            if (y >= height) return true;
            const int n = std::min<int>(count, width - x);
            if (n > 0) {
                if (bits == 4) out.run(y, x, n, uint8_t(value >> 4), uint8_t(value & 15));
                else out.run(y, x, n, value, value);
                put += uint64_t(n);
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                if (y >= height) return true;
                break;
            case 1:  // end of bitmap
                return true;
            case 2: {  // delta
                if (pos + 2 > size) return false;
                x += data[pos];
                y += data[pos + 1];
                pos += 2;
                if (y >= height) return true;
                break;
            }
            default: {  // absolute mode: `value` pixels follow, padded to a 16-bit boundary
                const size_t bytes = bits == 4 ? (size_t(value) + 1) / 2 : value;
                const size_t padded = (bytes + 1) & ~size_t(1);
                const size_t avail = std::min(bytes, size - pos);
                // The pixels the stream holds, then the row's end bounds what is put.
                const int held = bits == 4 ? int(std::min<size_t>(value, 2 * avail)) : int(avail);
                const int n = std::min(held, width - x);
                if (n > 0 && y < height) {
                    out.literal(y, x, n, data + pos);
                    put += uint64_t(n);
                }
                if (held < value) return false;
                x += value;
                if (padded > size - pos) return false;
                pos += padded;
                break;
            }
        }
    }
    return false;
}

// Pixels at one byte each, in rows of `stride` bytes.
struct BytePixels {
    uint8_t* pixels;
    size_t stride;
    int bits;
    uint8_t* at(int y, int x) const { return pixels + size_t(y) * stride + size_t(x); }
    void run(int y, int x, int n, uint8_t first, uint8_t second) const {
        uint8_t* p = at(y, x);
        if (first == second) {
            std::memset(p, first, size_t(n));
            return;
        }
        for (int i = 0; i < n; ++i) p[i] = i & 1 ? second : first;
    }
    void literal(int y, int x, int n, const uint8_t* bytes) const {
        uint8_t* p = at(y, x);
        if (bits == 8) {
            std::memcpy(p, bytes, size_t(n));
            return;
        }
        for (int i = 0; i < n; ++i) p[i] = i & 1 ? bytes[i / 2] & 15 : bytes[i / 2] >> 4;
    }
};

// BytePixels that also marks each pixel put in a plane of the same shape.
struct MarkedPixels {
    BytePixels pixels;
    BytePixels marks;
    void run(int y, int x, int n, uint8_t first, uint8_t second) const {
        pixels.run(y, x, n, first, second);
        marks.run(y, x, n, 1, 1);
    }
    void literal(int y, int x, int n, const uint8_t* bytes) const {
        pixels.literal(y, x, n, bytes);
        marks.run(y, x, n, 1, 1);
    }
};

// Pixels at 4 bits, two a byte (the first in the high nibble), in rows of `stride` bytes.
struct NibblePixels {
    uint8_t* pixels;
    size_t stride;
    void put(uint8_t* row, int x, uint8_t v) const {
        uint8_t& b = row[x / 2];
        b = x & 1 ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
    }
    void run(int y, int x, int n, uint8_t first, uint8_t second) const {
        uint8_t* row = pixels + size_t(y) * stride;
        int i = 0;
        if (x & 1) put(row, x + i++, first);
        // Whole bytes from here on, whose high nibble is the pixel at an even position of the run.
        const uint8_t even = i ? second : first, odd = i ? first : second;
        const int pairs = (n - i) / 2;
        std::memset(row + (x + i) / 2, (even << 4) | odd, size_t(pairs));
        for (i += 2 * pairs; i < n; ++i) put(row, x + i, i & 1 ? second : first);
    }
    void literal(int y, int x, int n, const uint8_t* bytes) const {
        uint8_t* row = pixels + size_t(y) * stride;
        if (!(x & 1)) {
            std::memcpy(row + x / 2, bytes, size_t(n / 2));
            if (n & 1) put(row, x + n - 1, bytes[n / 2] >> 4);
            return;
        }
        for (int i = 0; i < n; ++i) put(row, x + i, i & 1 ? bytes[i / 2] & 15 : bytes[i / 2] >> 4);
    }
};

}  // namespace

bool RleDecode(const uint8_t* data, size_t size, int bits, int width, int height, std::vector<uint8_t>& pixels,
               std::vector<uint8_t>& written) {
    size_t total = size_t(width) * size_t(height);
    pixels.assign(total, 0);
    written.assign(total, 0);
    MarkedPixels out{{pixels.data(), size_t(width), bits}, {written.data(), size_t(width), 8}};
    uint64_t put = 0;
    return walkRle(data, size, bits, width, height, out, put);
}

bool RleDecodeRows(const uint8_t* data, size_t size, int bits, int width, int height, uint8_t unset, uint8_t* rows,
                   size_t stride, bool& everyPixelSet) {
    everyPixelSet = false;
    if (width <= 0 || height <= 0) return false;
    std::memset(rows, bits == 4 ? unset * 0x11 : unset, stride * size_t(height));
    uint64_t put = 0;
    bool ended;
    if (bits == 4) {
        NibblePixels out{rows, stride};
        ended = walkRle(data, size, bits, width, height, out, put);
    } else {
        BytePixels out{rows, stride, 8};
        ended = walkRle(data, size, bits, width, height, out, put);
    }
    everyPixelSet = put == uint64_t(width) * uint64_t(height);
    return ended;
}

namespace {

// Length of the run of equal values at p[i], at most `limit`.
int runAt(const uint8_t* p, int i, int n, int limit) {
    int r = 1;
    while (i + r < n && r < limit && p[i + r] == p[i]) ++r;
    return r;
}

void encodeRow(const uint8_t* p, int n, int bits, std::vector<uint8_t>& out) {
    int i = 0;
    while (i < n) {
        int r = runAt(p, i, n, 255);
        if (r >= 3) {
            out.push_back(uint8_t(r));
            out.push_back(bits == 4 ? uint8_t((p[i] << 4) | p[i]) : p[i]);
            i += r;
            continue;
        }
        // Gather pixels up to the next run of three or more.
        int j = i;
        while (j < n && j - i < 255) {
            int rr = runAt(p, j, n, 255);
            if (rr >= 3) break;
            j += std::min(rr, 255 - (j - i));
        }
        int len = j - i;
        if (len >= 3) {
            out.push_back(0);
            out.push_back(uint8_t(len));
            size_t bytes = 0;
            if (bits == 4) {
                for (int k = 0; k < len; k += 2) {
                    uint8_t hi = p[i + k], lo = k + 1 < len ? p[i + k + 1] : 0;
                    out.push_back(uint8_t((hi << 4) | lo));
                    ++bytes;
                }
            } else {
                out.insert(out.end(), p + i, p + j);
                bytes = size_t(len);
            }
            if (bytes & 1) out.push_back(0);
        } else if (bits == 4) {
            // One or two pixels: encoded mode alternates the two nibbles.
            out.push_back(uint8_t(len));
            out.push_back(uint8_t((p[i] << 4) | (len == 2 ? p[i + 1] : 0)));
        } else {
            for (int k = 0; k < len; ++k) {
                out.push_back(1);
                out.push_back(p[i + k]);
            }
        }
        i = j;
    }
}

}  // namespace

void RleEncode(const uint8_t* pixels, int bits, int width, int height, std::vector<uint8_t>& out) {
    out.clear();
    for (int y = 0; y < height; ++y) {
        encodeRow(pixels + size_t(y) * size_t(width), width, bits, out);
        if (y + 1 < height) {
            out.push_back(0);
            out.push_back(0);
        }
    }
    out.push_back(0);
    out.push_back(1);
}

}  // namespace gdi

bool GdiDecodeRle(const uint8_t* data, size_t size, int bits, int width, int height, uint8_t unset, uint8_t* rows,
                  size_t stride, bool& everyPixelSet) {
    return gdi::RleDecodeRows(data, size, bits, width, height, unset, rows, stride, everyPixelSet);
}
