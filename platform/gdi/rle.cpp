#include "rle.h"

#include <algorithm>

namespace gdi {

bool RleDecode(const uint8_t* data, size_t size, int bits, int width, int height, std::vector<uint8_t>& pixels,
               std::vector<uint8_t>& written) {
    size_t total = size_t(width) * size_t(height);
    pixels.assign(total, 0);
    written.assign(total, 0);
    if (!data || width <= 0 || height <= 0) return false;
    size_t pos = 0;
    int x = 0, y = 0;
    auto put = [&](uint8_t v) {
        // Pixels past the end of a row are dropped; the row does not wrap.
        if (x < width && y < height) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            pixels[i] = v;
            written[i] = 1;
        }
        ++x;
    };
    while (pos + 2 <= size) {
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // Encoded mode: `count` pixels of one value, or at 4 bits of the two nibbles in turn.
            if (y >= height) return true;
            for (int i = 0; i < count && x < width; ++i)
                put(bits == 4 ? uint8_t(i & 1 ? value & 15 : value >> 4) : value);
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
                size_t bytes = bits == 4 ? (size_t(value) + 1) / 2 : value;
                size_t padded = (bytes + 1) & ~size_t(1);
                size_t avail = std::min(bytes, size - pos);
                for (int i = 0; i < value; ++i) {
                    size_t b = bits == 4 ? size_t(i) / 2 : size_t(i);
                    if (b >= avail) return false;
                    uint8_t v = data[pos + b];
                    put(bits == 4 ? uint8_t(i & 1 ? v & 15 : v >> 4) : v);
                }
                if (padded > size - pos) return false;
                pos += padded;
                break;
            }
        }
    }
    return false;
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
