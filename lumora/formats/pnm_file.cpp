/*
 * Reads netpbm pictures (plain and raw PBM, PGM, PPM and PAM) from memory, and writes raw ones.
 * ReadPnmFile loads everything from the current position. parse then walks the header with a
 * Cursor and turns each row into samples, mapped to 1-bit indices, 8-bit gray or 24-bit RGB,
 * scaled to 0..255, with alpha laid over white. WritePnmFile tests the colours in use with
 * allPixels to choose or check the kind. It builds the header and rows in one buffer and writes
 * that as a replacement file.
 */
#include "pnm_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap_file.h"
#include "pixel_source.h"

namespace {

// The header's words, comments skipped; `at` ends just behind the last word read.
struct Cursor {
    const std::vector<BYTE>& bytes;
    size_t at = 0;

    bool space(BYTE c) const { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    // Skips white space and '#' comments up to the next word. A comment ends at its newline, which
    // the next round skips as space.
    void skip() {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (space(bytes[at])) {
                ++at;
            } else {
                break;
            }
        }
    }
    // Reads a decimal number and refuses it as soon as it exceeds max, so long runs of digits
    // cannot overflow: with max 65535, "70000" fails at its last digit.
    bool number(uint32_t& value, uint32_t max) {
        skip();
        if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9') return false;
        uint64_t v = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
            v = v * 10 + uint32_t(bytes[at++] - '0');
            if (v > max) return false;
        }
        value = uint32_t(v);
        return true;
    }
    // A plain bitmap's pixel: one digit, with or without space around it.
    bool bit(uint32_t& value) {
        skip();
        if (at >= bytes.size() || (bytes[at] != '0' && bytes[at] != '1')) return false;
        value = uint32_t(bytes[at++] - '0');
        return true;
    }
    std::string word() {
        skip();
        size_t start = at;
        while (at < bytes.size() && !space(bytes[at])) ++at;
        // Empty at the end of the data, which the PAM loop reads as a header cut short.
        return std::string(bytes.begin() + long(start), bytes.begin() + long(at));
    }
    std::string restOfLine() {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
        size_t start = at;
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        // The newline is left for the next skip.
        return std::string(bytes.begin() + long(start), bytes.begin() + long(at));
    }
};

// Rounds v / maxval onto 0..255: maxval 15 and v 7 give (1785 + 7) / 15 = 119.
BYTE scaleSample(uint32_t v, uint32_t maxval) { return BYTE((v * 255 + maxval / 2) / maxval); }

// Lays a value over white by its alpha, with rounding.
BYTE over(int value, int alpha) { return BYTE((value * alpha + 255 * (255 - alpha) + 127) / 255); }

void grayRamp(UnpackedPicture& out) {
    out.colors.clear();
    for (int i = 0; i < 256; ++i) out.colors.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
}

bool parse(const std::vector<BYTE>& bytes, UnpackedPicture& out, std::string& note, std::string& why) {
    // Starts behind the two-byte magic, which ReadPnmFile has already checked.
    Cursor in{bytes, 2};
    const char kind = char(bytes[1]);
    uint32_t width = 0, height = 0, maxval = 1, depth = 1;
    std::string tupleType;
    if (kind == '7') {
        bool w = false, h = false, d = false, m = false;
        for (;;) {
            std::string key = in.word();
            if (key.empty()) return why = "the header ends early", false;
            if (key == "ENDHDR") break;
            // A key that repeats keeps its last value; an unknown key skips the rest of its line.
            if (key == "WIDTH") w = in.number(width, kMaxUnpackedSide);
            else if (key == "HEIGHT") h = in.number(height, kMaxUnpackedSide);
            else if (key == "DEPTH") d = in.number(depth, 4);
            else if (key == "MAXVAL") m = in.number(maxval, 65535);
            else if (key == "TUPLTYPE") tupleType = in.restOfLine();
            else in.restOfLine();
        }
        if (!w || !h || !d || !m) return why = "the header lacks or breaks WIDTH, HEIGHT, DEPTH or MAXVAL", false;
        // DEPTH may read as 0, which would give pixels no samples.
        if (depth < 1) return why = "DEPTH 0", false;
    } else {
        if (!in.number(width, kMaxUnpackedSide) || !in.number(height, kMaxUnpackedSide))
            return why = "the width or height is missing or above 32767", false;
        // PBM has no maxval, so it stays 1.
        if (kind != '1' && kind != '4' && !in.number(maxval, 65535))
            return why = "the maxval is missing or above 65535", false;
        depth = kind == '3' || kind == '6' ? 3 : 1;
    }
    if (width < 1 || height < 1) return why = "the width or height is 0", false;
    if (maxval < 1) return why = "maxval 0", false;
    // One white space character ends the header of a raw file.
    const bool plain = kind >= '1' && kind <= '3';
    // Raw PBM, PGM and PPM data starts one byte after the last header number. PAM data starts
    // after the line that holds ENDHDR.
    if (!plain && kind != '7') ++in.at;
    if (kind == '7') {
        while (in.at < bytes.size() && bytes[in.at] != '\n') ++in.at;
        ++in.at;
    }

    const bool bitmap = kind == '1' || kind == '4';
    // Two and four channels carry alpha in the last one; one channel is gray and three are RGB.
    const bool alpha = kind == '7' && (depth == 2 || depth == 4);
    const bool color = depth >= 3;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.bits = bitmap ? 1 : color ? 24 : 8;
    // In PBM a 1 is black, so index 1 is the black entry.
    if (bitmap) out.colors = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
    else if (!color) grayRamp(out);
    else out.colors.clear();
    out.pixels.assign(size_t(width) * height * size_t(out.bytesPerPixel()), 0);

    // Raw samples take two bytes, high byte first, when maxval exceeds 255.
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t rowBytes = bitmap ? (width + 7) / 8 : size_t(width) * depth * sampleBytes;
    // Dividing the bytes left by rowBytes, instead of multiplying rowBytes by height, keeps this
    // check from overflowing. Plain files are checked as they are read.
    if (!plain && (bytes.size() < in.at || (bytes.size() - in.at) / rowBytes < height))
        return why = "the file ends early", false;
    std::vector<uint32_t> samples(size_t(width) * depth);
    for (uint32_t y = 0; y < height; ++y) {
        if (plain) {
            for (uint32_t& s : samples) {
                bool got = kind == '1' ? in.bit(s) : in.number(s, 65535);
                // The end of the data and a stray character give different reasons.
                if (!got) return why = in.at >= bytes.size() ? "the file ends early" : "bad pixel data", false;
            }
        } else {
            const BYTE* from = bytes.data() + in.at + size_t(y) * rowBytes;
            if (bitmap) {
                // Pixels are taken from the high bit of each byte downward.
                for (uint32_t x = 0; x < width; ++x) samples[x] = (from[x / 8] >> (7 - x % 8)) & 1;
            } else {
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = sampleBytes == 2 ? uint32_t(from[2 * i] << 8 | from[2 * i + 1]) : from[i];
            }
        }
        BYTE* to = out.row(int32_t(y));
        if (bitmap) {
            for (uint32_t x = 0; x < width; ++x) to[x] = BYTE(samples[x]);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t* s = samples.data() + size_t(x) * depth;
            for (uint32_t c = 0; c < depth; ++c)
                if (s[c] > maxval) return why = "a sample above maxval", false;
            const int a = alpha ? scaleSample(s[depth - 1], maxval) : 255;
            if (color) {
                // Every colour channel is laid over white by the same alpha.
                for (int c = 0; c < 3; ++c) to[3 * x + size_t(c)] = over(scaleSample(s[c], maxval), a);
            } else {
                to[x] = over(scaleSample(s[0], maxval), a);
            }
        }
    }
    note.clear();
    if (maxval > 255) note = "samples of maxval " + std::to_string(maxval) + " reduced to 8 bits";
    if (alpha) note += (note.empty() ? "" : "; ") + std::string("alpha laid over white");
    return true;
}

}  // namespace

// Tests only the two magic bytes; parse checks the rest of the header.
bool IsPnmSignature(const BYTE* head, UINT size) { return size >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7'; }

bool ReadPnmFile(HFILE file, UnpackedPicture& out, std::string& note, std::string& why) {
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    const LONG end = _llseek(file, 0, FILE_END);
    if (start < 0 || end < start || _llseek(file, start, FILE_BEGIN) != start) return why = "cannot read the file", false;
    std::vector<BYTE> bytes(size_t(end - start));
    if (ReadHuge(file, bytes.data(), DWORD(bytes.size())) != bytes.size()) return why = "cannot read the file", false;
    if (!IsPnmSignature(bytes.data(), UINT(bytes.size()))) return why = "not a netpbm file", false;
    if (!parse(bytes, out, note, why)) {
        why = "damaged netpbm file: " + why;
        return false;
    }
    return true;
}

namespace {

// The picture's colour at each pixel, red first.
void colorAt(const UnpackedPicture& p, int32_t x, int32_t y, BYTE rgb[3]) {
    // An index past the table reads as black.
    const BYTE* at = p.row(y) + size_t(x) * size_t(p.bytesPerPixel());
    if (p.bits == 24) {
        std::memcpy(rgb, at, 3);
    } else {
        RGBQUAD c = *at < p.colors.size() ? p.colors[*at] : RGBQUAD{};
        rgb[0] = c.rgbRed, rgb[1] = c.rgbGreen, rgb[2] = c.rgbBlue;
    }
}

// Returns whether test holds for every pixel's colour. Indexed pictures test each entry in use
// once, instead of testing each pixel.
bool allPixels(const UnpackedPicture& p, bool (*test)(const BYTE*)) {
    BYTE rgb[3];
    if (p.bits != 24) {
        // Only the entries in use count.
        std::vector<bool> used(p.colors.size() + 1);
        // Indices past the table share the extra last slot and test as black, matching how colorAt
        // reads them.
        for (BYTE index : p.pixels) used[std::min<size_t>(index, p.colors.size())] = true;
        for (size_t i = 0; i < used.size(); ++i) {
            if (!used[i]) continue;
            RGBQUAD c = i < p.colors.size() ? p.colors[i] : RGBQUAD{};
            rgb[0] = c.rgbRed, rgb[1] = c.rgbGreen, rgb[2] = c.rgbBlue;
            if (!test(rgb)) return false;
        }
        return true;
    }
    // 24-bit pixels are tested three bytes at a time.
    for (size_t i = 0; i < p.pixels.size(); i += 3)
        if (!test(p.pixels.data() + i)) return false;
    return true;
}

bool isGray(const BYTE* c) { return c[0] == c[1] && c[1] == c[2]; }
bool isBlackOrWhite(const BYTE* c) { return isGray(c) && (c[0] == 0 || c[0] == 255); }
// The weights sum to 1000 and the result is rounded, so a gray pixel keeps its value. For (255, 0,
// 0) this gives (76245 + 500) / 1000 = 76.
BYTE luma(const BYTE* c) { return BYTE((299 * c[0] + 587 * c[1] + 114 * c[2] + 500) / 1000); }

}  // namespace

bool WritePnmFile(LPCSTR fileName, const UnpackedPicture& picture, PnmKind kind, std::string& why) {
    const bool gray = allPixels(picture, isGray);
    // Black and white is tested first, so a picture holding only 0 and 255 goes out as PBM.
    if (kind == PnmKind::kAny)
        kind = allPixels(picture, isBlackOrWhite) ? PnmKind::kBitmap : gray ? PnmKind::kGray : PnmKind::kColor;
    if (kind == PnmKind::kBitmap && !allPixels(picture, isBlackOrWhite))
        return why = "PBM holds only black and white: reduce the picture first (--dither mono)", false;
    const int32_t w = picture.width, h = picture.height;
    std::string head;
    size_t channels = 1;
    switch (kind) {
        case PnmKind::kBitmap: head = "P4\n"; break;
        case PnmKind::kGray: head = "P5\n"; break;
        case PnmKind::kColor: head = "P6\n", channels = 3; break;
        // kAny has already been resolved, so only kPam reaches this case; its header carries the
        // size itself.
        default:
            channels = gray ? 1 : 3;
            head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
                   std::to_string(channels) + "\nMAXVAL 255\nTUPLTYPE " + (gray ? "GRAYSCALE" : "RGB") + "\nENDHDR\n";
    }
    if (kind != PnmKind::kPam)
        head += std::to_string(w) + " " + std::to_string(h) + "\n" + (kind == PnmKind::kBitmap ? "" : "255\n");
    // PBM packs 8 pixels into a byte, and each row is padded to a whole byte.
    const size_t rowBytes = kind == PnmKind::kBitmap ? (size_t(w) + 7) / 8 : size_t(w) * channels;
    std::vector<BYTE> bytes(head.begin(), head.end());
    const size_t start = bytes.size();
    bytes.resize(start + rowBytes * size_t(h), 0);
    BYTE rgb[3];
    for (int32_t y = 0; y < h; ++y) {
        BYTE* to = bytes.data() + start + rowBytes * size_t(y);
        for (int32_t x = 0; x < w; ++x) {
            colorAt(picture, x, y, rgb);
            if (kind == PnmKind::kBitmap) {
                // Only black and white reach this point, so a red part of 0 means black, which PBM
                // marks with a set bit.
                if (rgb[0] == 0) to[x / 8] |= BYTE(0x80 >> (x % 8));
            } else if (channels == 1) {
                // Colour pictures written as PGM take their luma; gray ones keep their value.
                to[x] = luma(rgb);
            } else {
                std::memcpy(to + 3 * size_t(x), rgb, 3);
            }
        }
    }
    // A file of that name is replaced only once the new one is written whole.
    NotePictureWriteFailure("");
    OFSTRUCT of;
    HFILE file = OpenReplacement(fileName, &of);
    // The whole file goes out in one call. A failed open or a short write leaves the old file in
    // place.
    const bool written = file != HFILE_ERROR && WriteHuge(file, bytes.data(), DWORD(bytes.size())) == bytes.size();
    if (!FinishPictureFile(file, written ? TRUE : FALSE)) {
        why = std::string("cannot write the file: ") + PictureWriteFailure();
        return false;
    }
    return true;
}
