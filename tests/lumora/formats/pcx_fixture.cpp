/*
 * Builds PCX test files byte by byte and runs the program's PCX reader on a file, gathering the
 * header, colour table and pixel buffer it produces into a DecodedPcx. BuildPcx writes the
 * 128-byte header with little-endian 16-bit fields and appends the coded data and any trailing
 * bytes. DecodePcxFile copies the BITMAPINFOHEADER and colour table out of the block ReadPcxHeader
 * returns, frees that block, and then decodes into a buffer of biSizeImage bytes. Index and Rgb
 * read that buffer back.
 */
#include "pcx_fixture.h"

#include "formats/pcx_reader.h"
#include "dib_builder.h"
#include "platform_control.h"

namespace pcxtest {

std::vector<uint8_t> BuildPcx(const PcxSpec& s) {
    // Every field not set below stays zero, including the reserved bytes and the filler after byte
    // 67.
    std::vector<uint8_t> out(128, 0);
    auto put16 = [&](size_t at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    out[0] = 0x0A;
    out[1] = uint8_t(s.version);
    out[2] = 1;
    out[3] = uint8_t(s.bitsPerPixel);
    put16(4, s.xmin);
    put16(6, s.ymin);
    put16(8, s.xmax);
    put16(10, s.ymax);
    for (int i = 0; i < 48; ++i) {
        // Header bytes beyond headerPalette get (i/3)*(i%3+1), so palette entry k is (k, 2k, 3k);
        // byte 47, for example, is 15*3 = 45.
        out[size_t(16 + i)] = i < int(s.headerPalette.size()) ? s.headerPalette[size_t(i)] : uint8_t((i / 3) * (i % 3 + 1));
    }
    out[65] = uint8_t(s.planes);
    put16(66, s.bytesPerLine);
    out.insert(out.end(), s.data.begin(), s.data.end());
    out.insert(out.end(), s.tail.begin(), s.tail.end());
    return out;
}

std::vector<uint8_t> MarkedPalette() {
    std::vector<uint8_t> p{0x0C};
    for (int i = 0; i < 256; ++i) {
        p.push_back(uint8_t(255 - i));
        p.push_back(uint8_t(i));
        p.push_back(uint8_t(i / 2));
    }
    return p;
}

int DecodedPcx::Index(int x, int y) const {
    return testsupport::DibIndex(pixels.data(), header, x, y);
}

std::vector<uint8_t> DecodedPcx::Rgb() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < header.biHeight; ++y)
        for (int x = 0; x < header.biWidth; ++x) {
            if (header.biBitCount == 24) {
                // For 24 bits, output row y is buffer row biHeight-1-y, and each pixel is stored
                // blue, green, red, so the bytes are reversed into red, green, blue.
                const uint8_t* bgr = &pixels[size_t((header.biHeight - 1 - y) * Stride() + 3 * x)];
                out.insert(out.end(), {bgr[2], bgr[1], bgr[0]});
                continue;
            }
            const RGBQUAD& q = colours[size_t(Index(x, y))];
            out.insert(out.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
    return out;
}

DecodedPcx DecodePcxFile(const std::filesystem::path& path, uint8_t fill) {
    // The static initialiser runs PlatformInit once per process, on the first call only.
    static bool initialised = [] {
        PlatformInit();
        return true;
    }();
    (void)initialised;
    DecodedPcx d;
    OFSTRUCT of;
    HFILE file = OpenFile(path.c_str(), &of, OF_READ);
    if (file == HFILE_ERROR) return d;
    HGLOBAL block = ReadPcxHeader(file);
    if (block) {
        d.headerRead = true;
        auto* base = static_cast<const uint8_t*>(GlobalLock(block));
        d.header = *reinterpret_cast<const BITMAPINFOHEADER*>(base);
        // The colour table follows the 40-byte header in the block; 2^biBitCount entries are
        // copied, and only for 8 bits or fewer.
        const auto* table = reinterpret_cast<const RGBQUAD*>(base + 40);
        if (d.header.biBitCount <= 8) d.colours.assign(table, table + (size_t(1) << d.header.biBitCount));
        GlobalUnlock(block);
        GlobalFree(block);
        // Filling with `fill` before decoding lets a test see which bytes the decoder left
        // untouched.
        d.pixels.assign(d.header.biSizeImage, fill);
        // Records where the header reader left the file, before DecodePcx moves on.
        d.positionAfterHeader = _llseek(file, 0, FILE_CURRENT);
        DecodePcx(file, d.pixels.data(), &d.header);
    }
    _lclose(file);
    return d;
}

}  // namespace pcxtest
