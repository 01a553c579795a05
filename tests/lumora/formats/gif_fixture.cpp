/*
 * Builds GIF test data in stages and reads GIF files back through the reader under test. EncodeLzw
 * turns pixels into codes, WithWidths gives each code the bit width an encoder would use,
 * PackCodes turns them into bytes and SubBlocks frames those bytes; ImageData chains all four.
 * BuildGif wraps such data in a file with fixed test colour tables, and DecodeGifFile fills a
 * DecodedPicture whose Index and Rgb read pixels top-down.
 */
#include "gif_fixture.h"

#include <map>

#include "formats/gif_reader.h"
#include "dib_builder.h"
#include "platform_control.h"

namespace giftest {

// Each code gets the width in force before the state moves on. With m=2, a clear leaves width 3
// and nextFree 6; the first data code adds nothing, the second makes nextFree 7, and the third
// makes it 8 = 2^3, so the fourth data code takes 4 bits.
std::vector<Code> WithWidths(int m, const std::vector<int>& codes) {
    const int clear = 1 << m;
    const int end = clear + 1;
    int width = m + 1;
    int nextFree = clear + 2;
    bool first = true;
    std::vector<Code> out;
    for (int c : codes) {
        out.push_back({c, width});
        if (c == clear) {
            width = m + 1;
            nextFree = clear + 2;
            first = true;
        } else if (c != end) {
            // No entry follows the first code after a clear, and none once 4096 is reached, so the
            // width never passes 12.
            if (!first && nextFree < 4096) {
                ++nextFree;
                if (nextFree == (1 << width) && width < 12) ++width;
            }
            first = false;
        }
    }
    return out;
}

std::vector<uint8_t> PackCodes(const std::vector<Code>& codes) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (const Code& c : codes) {
        // Each code is masked to its width and placed above the pending bits, and whole bytes
        // leave from the low end. Codes 4 and 1 at 3 bits each give 0b001100 = 12, written as a
        // final partial byte.
        acc |= uint32_t(c.value & ((1 << c.width) - 1)) << bits;
        bits += c.width;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(uint8_t(acc));
    return out;
}

std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& data, int blockSize, bool terminate) {
    std::vector<uint8_t> out;
    // Each block is a length byte followed by up to blockSize bytes: 300 bytes at 255 give blocks
    // of 255 and 45, then the 0 terminator when asked for.
    for (size_t at = 0; at < data.size(); at += size_t(blockSize)) {
        size_t n = std::min(size_t(blockSize), data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    if (terminate) out.push_back(0);
    return out;
}

// The map takes a prefix code and the next pixel to a code. The longest known prefix grows until a
// pair is new, and then that prefix is sent. Once next reaches 4096, a clear is sent instead of a
// new entry and the table starts over. An empty pixel list gives just clear and end.
std::vector<int> EncodeLzw(int m, const std::vector<uint8_t>& pixels) {
    const int clear = 1 << m;
    std::map<std::pair<int, int>, int> dict;
    int next = clear + 2;
    std::vector<int> codes{clear};
    int current = -1;
    for (uint8_t p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        auto it = dict.find({current, p});
        if (it != dict.end()) {
            current = it->second;
            continue;
        }
        codes.push_back(current);
        if (next < 4096) {
            dict[{current, p}] = next++;
        } else {
            codes.push_back(clear);
            dict.clear();
            next = clear + 2;
        }
        current = p;
    }
    if (current >= 0) codes.push_back(current);
    codes.push_back(clear + 1);
    return codes;
}

std::vector<uint8_t> ImageData(int m, const std::vector<uint8_t>& pixels, int blockSize) {
    return SubBlocks(PackCodes(WithWidths(m, EncodeLzw(m, pixels))), blockSize);
}

namespace {

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The smallest s with 2^(s+1) at least colours: 4 colours give 1, 5 to 8 give 2, and 256 give 7.
int tableBits(int colours) {
    int s = 0;
    while ((2 << s) < colours) ++s;
    return s;
}

}  // namespace

std::vector<uint8_t> BuildGif(const GifSpec& g) {
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put16(out, g.screenWidth);
    put16(out, g.screenHeight);
    // The top bit marks a global table and the low three bits give its size; the other bits stay
    // zero.
    out.push_back(uint8_t(g.globalColours ? 0x80 | tableBits(g.globalColours) : 0));
    out.push_back(uint8_t(g.background));
    out.push_back(0);
    for (int i = 0; i < g.globalColours; ++i) {
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(255 - i));
        out.push_back(uint8_t(i * 7));
    }
    for (const auto& e : g.extensions) out.insert(out.end(), e.begin(), e.end());
    out.push_back(0x2C);
    put16(out, g.left);
    put16(out, g.top);
    put16(out, g.width);
    put16(out, g.height);
    // The local-table flag 0x80 with its size bits, and the interlace flag 0x40.
    out.push_back(uint8_t((g.localColours ? 0x80 | tableBits(g.localColours) : 0) | (g.interlaced ? 0x40 : 0)));
    for (int i = 0; i < g.localColours; ++i) {
        out.push_back(uint8_t(255 - i));
        out.push_back(uint8_t(i));
        out.push_back(99);
    }
    out.push_back(uint8_t(g.minCodeSize));
    out.insert(out.end(), g.imageData.begin(), g.imageData.end());
    // Without the trailer, the file ends right after the image data.
    if (g.trailer) out.push_back(0x3B);
    return out;
}

int DecodedPicture::Index(int x, int y) const {
    return testsupport::DibIndex(pixels.data(), header, x, y);
}

// Rows run from y 0, the top as Index counts, with each index looked up in colours as red, green,
// blue.
std::vector<uint8_t> DecodedPicture::Rgb() const {
    std::vector<uint8_t> out;
    out.reserve(size_t(header.biWidth) * size_t(header.biHeight) * 3);
    for (int y = 0; y < header.biHeight; ++y) {
        for (int x = 0; x < header.biWidth; ++x) {
            const RGBQUAD& q = colours[size_t(Index(x, y))];
            out.push_back(q.rgbRed);
            out.push_back(q.rgbGreen);
            out.push_back(q.rgbBlue);
        }
    }
    return out;
}

// The static initialiser runs PlatformInit only once, on the first call. A file that fails to
// open, or whose header fails to read, gives headerRead false and no decoding.
DecodedPicture DecodeGifFile(const std::filesystem::path& path, bool decode, uint8_t fill) {
    static bool initialised = [] {
        PlatformInit();
        return true;
    }();
    (void)initialised;
    DecodedPicture d;
    OFSTRUCT of;
    HFILE file = OpenFile(path.c_str(), &of, OF_READ);
    if (file == HFILE_ERROR) return d;
    HGLOBAL block = ReadGifHeader(file);
    if (block) {
        d.headerRead = true;
        auto* base = static_cast<const uint8_t*>(GlobalLock(block));
        d.header = *reinterpret_cast<const BITMAPINFOHEADER*>(base);
        // Copies 2^biBitCount entries that start right after the 40-byte header.
        size_t entries = size_t(1) << d.header.biBitCount;
        const auto* table = reinterpret_cast<const RGBQUAD*>(base + 40);
        d.colours.assign(table, table + entries);
        GlobalUnlock(block);
        GlobalFree(block);
        if (decode) {
            // The pixel area is filled first, so a test can tell the bytes the decoder wrote from
            // those it left.
            d.pixels.assign(d.header.biSizeImage, fill);
            d.decodeResult = DecodeGif(file, d.pixels.data(), FALSE, HDC(), &d.header, HGLOBAL());
            // result is 0 only for DecodeResult::ok and 1 for any other result; it stays -1 when
            // decode is false.
            d.result = d.decodeResult == DecodeResult::ok ? 0 : 1;
        }
    }
    // Reached on every path after a successful open, so the file is closed whether or not the
    // header read.
    _lclose(file);
    return d;
}

}  // namespace giftest
