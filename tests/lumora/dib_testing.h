// Small packed DIBs for the writer and transform tests, built and read pixel by pixel.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "windows.h"

namespace dibtest {

inline DWORD Stride(int width, int bits) { return DWORD(((width * bits + 31) / 32) * 4); }

// Pixel (x, y) with y counted from the top: a palette index, or 0xRRGGBB at 24 bits.
using PixelFn = std::function<uint32_t(int x, int y)>;

// A 40-byte header, `colors` entries, rows bottom-up. Row padding is filled with `padding`.
inline HGLOBAL MakeDib(int width, int height, int bits, const std::vector<RGBQUAD>& colors, const PixelFn& pixel,
                       BYTE padding = 0) {
    DWORD stride = Stride(width, bits);
    DWORD tableBytes = DWORD(colors.size() * 4);
    HGLOBAL h = GlobalAlloc(GHND, 40 + tableBytes + stride * DWORD(height));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    BITMAPINFOHEADER hdr{};
    hdr.biSize = 40;
    hdr.biWidth = width;
    hdr.biHeight = height;
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(bits);
    hdr.biSizeImage = stride * DWORD(height);
    hdr.biClrUsed = DWORD(colors.size());
    std::memcpy(p, &hdr, 40);
    if (!colors.empty()) std::memcpy(p + 40, colors.data(), tableBytes);
    BYTE* pixels = p + 40 + tableBytes;
    std::memset(pixels, padding, stride * DWORD(height));
    for (int y = 0; y < height; ++y) {
        BYTE* row = pixels + DWORD(height - 1 - y) * stride;
        int used = (width * bits + 7) / 8;
        std::memset(row, 0, size_t(used));
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixel(x, y);
            switch (bits) {
                case 24:
                    row[3 * x] = BYTE(v);
                    row[3 * x + 1] = BYTE(v >> 8);
                    row[3 * x + 2] = BYTE(v >> 16);
                    break;
                case 8: row[x] = BYTE(v); break;
                case 4: row[x / 2] |= BYTE((v & 15) << (x % 2 ? 0 : 4)); break;
                default: row[x / 8] |= BYTE((v & 1) << (7 - x % 8)); break;
            }
        }
    }
    GlobalUnlock(h);
    return h;
}

// A read-only look at a DIB block: header fields, colour table, pixels by (x, y from the top), raw rows.
struct DibReader {
    std::vector<BYTE> bytes;
    BITMAPINFOHEADER hdr{};
    explicit DibReader(HGLOBAL h) {
        auto* p = static_cast<BYTE*>(GlobalLock(h));
        bytes.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
        std::memcpy(&hdr, bytes.data(), 40);
    }
    int width() const { return hdr.biWidth; }
    int height() const { return hdr.biHeight; }
    int bits() const { return hdr.biBitCount; }
    int colorCount() const {
        if (hdr.biClrUsed) return int(hdr.biClrUsed);
        return bits() == 24 ? 0 : 1 << bits();
    }
    const RGBQUAD* colors() const { return reinterpret_cast<const RGBQUAD*>(bytes.data() + 40); }
    DWORD stride() const { return Stride(width(), bits()); }
    const BYTE* storedRow(int r) const { return bytes.data() + 40 + colorCount() * 4 + DWORD(r) * stride(); }
    const BYTE* row(int y) const { return storedRow(height() - 1 - y); }
    uint32_t pixel(int x, int y) const {
        const BYTE* r = row(y);
        switch (bits()) {
            case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (uint32_t(r[3 * x + 2]) << 16);
            case 8: return r[x];
            case 4: return (r[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            default: return (r[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // True when every byte behind the last pixel of every row is 0 (bits inside the last byte included).
    bool paddingIsZero() const {
        for (int r = 0; r < height(); ++r) {
            const BYTE* row = storedRow(r);
            int usedBits = width() * bits();
            for (DWORD i = DWORD(usedBits / 8); i < stride(); ++i) {
                BYTE mask = i == DWORD(usedBits / 8) ? BYTE(0xFF >> (usedBits % 8)) : 0xFF;
                if (row[i] & mask) return false;
            }
        }
        return true;
    }
};

inline RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// A palette whose entries are all different, for matching decoded colours back to indices.
inline std::vector<RGBQUAD> DistinctColors(int n) {
    std::vector<RGBQUAD> c;
    for (int i = 0; i < n; ++i) c.push_back(Rgb(BYTE(i * 37 + 11), BYTE(255 - i), BYTE(i * 91 + 3)));
    return c;
}

}  // namespace dibtest
