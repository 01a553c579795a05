// Crafts bitmap files byte by byte for the reader tests.
#pragma once

#include <cstdint>
#include <vector>

namespace bmptest {

struct BmpSpec {
    bool fileHeader = true;
    bool autoOffBits = true;  // bfOffBits = where the pixels start; else `offBits`
    uint32_t offBits = 0;
    uint32_t headerSize = 40;  // 12 writes a core header; other sizes pad a 40-byte header
    int32_t width = 4;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    std::vector<uint8_t> table;  // raw entries, 3 or 4 bytes each
    std::vector<uint8_t> gap;    // bytes between table and pixels
    std::vector<uint8_t> pixels;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::vector<uint8_t> BuildBmp(const BmpSpec& s) {
    std::vector<uint8_t> info;
    Put32(info, s.headerSize);
    if (s.headerSize == 12) {
        Put16(info, uint32_t(s.width));
        Put16(info, uint32_t(s.height));
        Put16(info, s.planes);
        Put16(info, s.bits);
    } else {
        Put32(info, uint32_t(s.width));
        Put32(info, uint32_t(s.height));
        Put16(info, s.planes);
        Put16(info, s.bits);
        Put32(info, s.compression);
        Put32(info, s.sizeImage);
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.clrUsed);
        Put32(info, 0);
        info.resize(s.headerSize < 40 ? 40 : s.headerSize, 0);
    }
    std::vector<uint8_t> out;
    const uint32_t pixelStart = uint32_t((s.fileHeader ? 14 : 0) + info.size() + s.table.size() + s.gap.size());
    if (s.fileHeader) {
        out = {'B', 'M'};
        Put32(out, uint32_t(pixelStart + s.pixels.size()));
        Put32(out, 0);
        Put32(out, s.autoOffBits ? pixelStart : s.offBits);
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.table.begin(), s.table.end());
    out.insert(out.end(), s.gap.begin(), s.gap.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// n table entries with distinct colours: entry i is (blue i, green 2i+1, red 255-i) plus a fourth 0 byte.
inline std::vector<uint8_t> Table(int n, int entrySize = 4) {
    std::vector<uint8_t> t;
    for (int i = 0; i < n; ++i) {
        t.push_back(uint8_t(i));
        t.push_back(uint8_t(2 * i + 1));
        t.push_back(uint8_t(255 - i));
        if (entrySize == 4) t.push_back(0);
    }
    return t;
}

inline std::vector<uint8_t> Ramp(size_t n, uint8_t start = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(start + i);
    return v;
}

}  // namespace bmptest
