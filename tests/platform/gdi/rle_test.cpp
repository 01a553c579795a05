// RLE4 and RLE8 as the display driver codes them: round trips over tables of rows, other decoders reading
// our streams, the corpus files against their reference pictures, and malformed streams.
#include <filesystem>
#include <fstream>
#include <random>

#include "gdi_fixture.h"
#include "test_support.h"

using namespace gditest;
namespace fs = std::filesystem;

namespace {

// Fixture shared by every test in this file; all of its setup comes from DisplayTest.
class Rle : public DisplayTest {};

// Sixteen distinct colours, used as the 4-bit palette and as the palette of the hand-made bad
// streams; entry 0 is black, entry 9 is RGB(255, 0, 0) and entry 12 is RGB(0, 0, 255).
const std::vector<COLORREF> kVga = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// The red channel i is different for each entry, so all 256 colours are distinct and a decoded
// colour names exactly one index; for example i = 1 gives RGB(1, 254, 37).
std::vector<COLORREF> Distinct256() {
    std::vector<COLORREF> c;
    for (int i = 0; i < 256; ++i) c.push_back(RGB(BYTE(i), BYTE(255 - i), BYTE((i * 37) & 255)));
    return c;
}

// Pixel values, rows top-down.
using Rows = std::vector<std::vector<uint8_t>>;

// One pattern at one width; value is called once per pixel with a generator shared across cases,
// so the random patterns differ from call to call.
struct RowCase {
    const char* name;
    int width;
    std::function<uint8_t(int x, int y, std::mt19937& rng)> value;
};

// Gives each of six patterns at every width from 1 to 40 (240 cases) plus two 600-pixel rows, 242
// in all. Every value is reduced modulo maxValue + 1, so it stays a valid index at that depth.
// "pairs" gives 0,0,1,1,… and "triples" gives 0,0,0,7,7,7,…, so runs of two and three sit at each
// boundary. The 600-wide rows are longer than the 255 pixels that one count byte can hold, so the
// encoder must split them.
std::vector<RowCase> Cases(int maxValue) {
    std::vector<RowCase> cases;
    // The lambda captures cases by reference and copies f into each of the 40 entries.
    auto add = [&](const char* name, std::function<uint8_t(int, int, std::mt19937&)> f) {
        for (int w = 1; w <= 40; ++w) cases.push_back({name, w, f});
    };
    add("random", [=](int, int, std::mt19937& r) { return uint8_t(r() % (maxValue + 1)); });
    add("one value", [=](int, int y, std::mt19937&) { return uint8_t((y * 5 + 1) % (maxValue + 1)); });
    add("alternating", [=](int x, int y, std::mt19937&) { return uint8_t((x + y) % 2 ? maxValue : 1); });
    add("pairs", [=](int x, int, std::mt19937&) { return uint8_t((x / 2) % (maxValue + 1)); });
    add("triples", [=](int x, int, std::mt19937&) { return uint8_t((x / 3 * 7) % (maxValue + 1)); });
    add("runs and noise", [=](int x, int y, std::mt19937& r) {
        return (x / 5 + y) % 2 ? uint8_t(r() % (maxValue + 1)) : uint8_t(3);
    });
    cases.push_back({"long run", 600, [](int x, int, std::mt19937&) { return uint8_t(x < 590 ? 2 : x % 3); }});
    cases.push_back({"long literal", 600, [=](int x, int, std::mt19937&) { return uint8_t((x * 7 + x / 3) % (maxValue + 1)); }});
    return cases;
}

// Encodes through the display: a 24-bit bitmap holds the colours, GetDIBits codes them against a palette
// of the same colours. Returns the stream.
std::vector<uint8_t> Encode(HDC dc, const Rows& rows, int bits, const std::vector<COLORREF>& colors) {
    // Every row must have the width of rows[0], and rows must not be empty.
    int w = int(rows[0].size()), h = int(rows.size());
    // The 8-bit DIB holds the indices, and SetDIBits turns them into the 24-bit colours of the
    // palette.
    Dib d = MakeDib(w, h, 8, colors);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.set(x, y, rows[size_t(y)][size_t(x)]);
    HBITMAP bm = CreateBitmap(w, h, 1, 24, nullptr);
    EXPECT_EQ(SetDIBits(dc, bm, 0, UINT(h), d.bits(), d.info(), DIB_RGB_COLORS), h);
    // The colour table is all zeros, so the palette selected into dc by the caller is what maps
    // colours back to indices.
    Dib q = MakeDib(w, h, bits, std::vector<COLORREF>(size_t(1) << bits), bits == 8 ? BI_RLE8 : BI_RLE4);
    // The call with no buffer fills in the header, and the stream is then sized from its
    // biSizeImage.
    EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(h), nullptr, q.info(), DIB_RGB_COLORS), h);
    std::vector<uint8_t> stream(q.header()->biSizeImage);
    EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(h), stream.data(), q.info(), DIB_RGB_COLORS), h);
    DeleteObject(bm);
    return stream;
}

// Decodes a stream through the display into colours, rows top-down.
std::vector<COLORREF> Decode(HDC dc, const std::vector<uint8_t>& stream, int w, int h, int bits,
                             const std::vector<COLORREF>& colors) {
    // The DIB's image size is the stream's length, so the decoder is told exactly how many bytes
    // it has.
    Dib d = MakeDib(w, h, bits, colors, bits == 8 ? BI_RLE8 : BI_RLE4, stream.size());
    std::memcpy(d.bits(), stream.data(), stream.size());
    HBITMAP bm = CreateBitmap(w, h, 1, 24, nullptr);
    // SetDIBits returns the number of lines it copied; zero means it rejected the stream.
    EXPECT_NE(SetDIBits(dc, bm, 0, UINT(h), d.bits(), d.info(), DIB_RGB_COLORS), 0);
    std::vector<COLORREF> out = BitmapColors(dc, bm, w, h);
    DeleteObject(bm);
    return out;
}

// Puts the 14-byte file header in front of d.bytes, which must hold the 40-byte header, the table
// and the bits in that order. The size goes at byte 2 and the pixel offset at byte 10, while bytes
// 6 to 9 stay zero. With a 1024-byte table the offset is 14 + 40 + 1024 = 1078.
std::vector<uint8_t> BmpFile(const Dib& d) {
    std::vector<uint8_t> f(14 + d.bytes.size());
    uint32_t size = uint32_t(f.size()), offset = uint32_t(14 + 40 + d.tableBytes);
    f[0] = 'B';
    f[1] = 'M';
    std::memcpy(&f[2], &size, 4);
    std::memcpy(&f[10], &offset, 4);
    std::memcpy(f.data() + 14, d.bytes.data(), d.bytes.size());
    return f;
}

// For each depth, selects a palette of the test colours and encodes three rows of every case. It
// checks that the stream ends with the two-byte end-of-bitmap escape, then decodes it and expects
// each pixel to show the colour of its index.
TEST_F(Rle, StreamsDecodeBackToTheSamePixelsAtBothDepths) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // Fixed seed, so any failing case reproduces.
    std::mt19937 rng(1234);
    for (int bits : {8, 4}) {
        std::vector<COLORREF> colors = bits == 8 ? Distinct256() : kVga;
        HPALETTE pal = MakePalette(colors);
        SelectPalette(dc, pal, FALSE);
        for (const RowCase& c : Cases(bits == 8 ? 255 : 15)) {
            const int h = 3;
            Rows rows(h, std::vector<uint8_t>(size_t(c.width)));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < c.width; ++x) rows[size_t(y)][size_t(x)] = c.value(x, y, rng);
            std::vector<uint8_t> stream = Encode(dc, rows, bits, colors);
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[stream.size() - 2], 0);
            EXPECT_EQ(stream.back(), 1) << "ends with end of bitmap";
            std::vector<COLORREF> back = Decode(dc, stream, c.width, h, bits, colors);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(back[size_t(y * c.width + x)], colors[rows[size_t(y)][size_t(x)]])
                        << bits << " bits, " << c.name << ", width " << c.width << " at " << x << "," << y;
        }
        // The palette is deselected before it is deleted, because GDI objects must not be deleted
        // while selected into a DC.
        SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
        DeleteObject(pal);
    }
    DeleteDC(dc);
}

TEST_F(Rle, OtherDecodersReadOurStreams) {
    // Runs only where both tools exist at these fixed paths.
    if (!fs::exists("/usr/bin/convert") || !fs::exists("/usr/bin/bmptopnm")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    std::mt19937 rng(99);
    testsupport::TempDir dir;
    struct Case {
        int bits, width, height;
    };
    // Width 1 and odd widths exercise the half-byte tail of RLE4, and width 300 needs runs longer
    // than 255 to be split.
    for (Case c : {Case{8, 37, 5}, Case{8, 1, 3}, Case{8, 300, 2}, Case{4, 37, 5}, Case{4, 1, 3}, Case{4, 18, 4}}) {
        std::vector<COLORREF> colors = c.bits == 8 ? Distinct256() : kVga;
        HPALETTE pal = MakePalette(colors);
        SelectPalette(dc, pal, FALSE);
        Rows rows(size_t(c.height), std::vector<uint8_t>(size_t(c.width)));
        for (auto& row : rows)
            for (int x = 0; x < c.width; ++x)
                row[size_t(x)] = uint8_t(x % 7 < 3 ? 5 : rng() % (c.bits == 8 ? 256 : 16));
        std::vector<uint8_t> stream = Encode(dc, rows, c.bits, colors);
        // Rebuilds a DIB with the stream as its bits so that BmpFile can write a complete RLE
        // file.
        Dib d = MakeDib(c.width, c.height, c.bits, colors, c.bits == 8 ? BI_RLE8 : BI_RLE4, stream.size());
        std::memcpy(d.bits(), stream.data(), stream.size());
        fs::path file = dir / ("rle" + std::to_string(c.bits) + "_" + std::to_string(c.width) + ".bmp");
        testsupport::WriteFileBytes(file, BmpFile(d));
        // Both commands write a binary PNM to standard output and discard errors; convert is told
        // the input is BMP and asked for 8-bit PPM.
        for (const std::string& cmd : {"/usr/bin/bmptopnm " + file.string() + " 2>/dev/null",
                                       "/usr/bin/convert bmp:" + file.string() + " -depth 8 ppm:- 2>/dev/null"}) {
            std::string out;
            ASSERT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd;
            testsupport::RgbImage img;
            ASSERT_TRUE(testsupport::ReadPnm(std::vector<uint8_t>(out.begin(), out.end()), img)) << cmd;
            ASSERT_EQ(img.width, c.width);
            ASSERT_EQ(img.height, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // PNM rows are top-down at three bytes per pixel, the same order as rows.
                    const uint8_t* p = &img.rgb[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
                    ASSERT_EQ(RGB(p[0], p[1], p[2]), colors[rows[size_t(y)][size_t(x)]]) << cmd << " at " << x << "," << y;
                }
        }
        SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
        DeleteObject(pal);
    }
    DeleteDC(dc);
}

// Counts a 40-byte header plus four bytes per table entry. biClrUsed is used when it is nonzero
// and below 2^bits, otherwise the full 2^bits. For 4 bits, biClrUsed 0 gives 104 bytes and
// biClrUsed 3 gives 52; an 8-bit file with biClrUsed 300 gives 1064.
size_t HeaderAndTableBytes(const BITMAPINFOHEADER& h) {
    size_t all = size_t(1) << h.biBitCount;
    return 40 + 4 * (h.biClrUsed && h.biClrUsed < all ? h.biClrUsed : all);
}

// An RLE bitmap file as one block: header, colour table, then the stream (zero-filled up to biSizeImage).
// Empty when the file is not a 40-byte-header RLE4/RLE8 bitmap whose parts fit in it.
std::vector<uint8_t> ReadRleFile(const fs::path& file) {
    std::vector<uint8_t> f = testsupport::ReadFileBytes(file);
    // The file needs at least the 14-byte file header and the 40-byte info header.
    if (f.size() < 14 + 40 || f[0] != 'B' || f[1] != 'M') return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, f.data() + 14, 40);
    uint32_t offset;
    std::memcpy(&offset, f.data() + 10, 4);
    bool rle = (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
    // Checking biSizeImage against the file size bounds the zero padding added below.
    if (h.biSize != 40 || !rle || h.biWidth <= 0 || h.biHeight <= 0 || h.biSizeImage > f.size()) return {};
    size_t head = HeaderAndTableBytes(h);
    if (14 + head > f.size() || offset > f.size()) return {};
    std::vector<uint8_t> block(f.begin() + 14, f.begin() + long(14 + head));
    // The stream is taken from the stated offset to the end of the file, so any gap between the
    // table and the offset is dropped.
    block.insert(block.end(), f.begin() + long(offset), f.end());
    // Padding to biSizeImage means the decoder, which takes its length from the header, never
    // reads past the block.
    if (block.size() < head + h.biSizeImage) block.resize(head + h.biSizeImage, 0);
    return block;
}

// Decodes a file's pixels through the display into colours.
bool DecodeFile(const fs::path& file, testsupport::RgbImage& out) {
    std::vector<uint8_t> block = ReadRleFile(file);
    if (block.empty()) return false;
    // The block starts with the header followed directly by the table, which is the layout of
    // BITMAPINFO.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    size_t head = HeaderAndTableBytes(*h);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bm = CreateBitmap(h->biWidth, h->biHeight, 1, 24, nullptr);
    // A failed CreateBitmap or a SetDIBits result of zero both make the file count as undecodable.
    bool ok = bm && SetDIBits(dc, bm, 0, UINT(h->biHeight), block.data() + head, reinterpret_cast<BITMAPINFO*>(h),
                              DIB_RGB_COLORS) != 0;
    if (ok) {
        out.width = h->biWidth;
        out.height = h->biHeight;
        out.rgb.clear();
        // Colours are unpacked to interleaved R, G and B bytes so that they compare directly with
        // a PNG read.
        for (COLORREF c : BitmapColors(dc, bm, out.width, out.height)) {
            out.rgb.push_back(GetRValue(c));
            out.rgb.push_back(GetGValue(c));
            out.rgb.push_back(GetBValue(c));
        }
    }
    DeleteObject(bm);
    DeleteDC(dc);
    return ok;
}

TEST_F(Rle, CorpusFilesDecodeToOneOfTheirReferences) {
    fs::path corpus = testsupport::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not present";
    // bmpsuite's map lists the acceptable references of each file.
    std::vector<std::pair<fs::path, std::vector<fs::path>>> files;
    // Each line is a file name, a tab, then a comma-separated list of reference names.
    std::ifstream map(corpus / "bmpsuite/reference-map.tsv");
    std::string line;
    while (std::getline(map, line)) {
        size_t tab = line.find('\t');
        // Skips lines without a tab, lines whose first character is 'b', and lines that do not
        // mention "rle"; line[0] is safe here because a tab was found.
        if (tab == std::string::npos || line[0] == 'b' || line.find("rle") == std::string::npos) continue;
        std::string name = line.substr(0, tab), refs = line.substr(tab + 1);
        if (name.find("rle24") != std::string::npos) continue;  // not RLE4 or RLE8
        std::vector<fs::path> list;
        // Example: "a.png,b.png" yields "a.png" with pos 0 and the comma at 5, then "b.png" with
        // pos 6 and the comma set to 11; pos becomes 12 and the loop ends. A trailing comma or an
        // empty list adds an empty name, which is the bmpsuite directory itself.
        for (size_t pos = 0; pos <= refs.size();) {
            size_t comma = refs.find(',', pos);
            if (comma == std::string::npos) comma = refs.size();
            list.push_back(corpus / "bmpsuite" / refs.substr(pos, comma - pos));
            pos = comma + 1;
        }
        files.push_back({corpus / "bmpsuite" / name, list});
    }
    fs::path imagers = corpus / "bmp-gif-imagers/tests";
    for (const char* name : {"pal4rle.bmp", "pal8rle.bmp", "pal4rletrns.bmp", "pal4rlecut.bmp"})
        files.push_back({imagers / "images/bmp/images" / name, {imagers / "reference/bmp/images" / (std::string(name) + ".png")}});
    // A missing or nearly empty map fails here instead of passing with nothing checked.
    ASSERT_GE(files.size(), 10u);
    for (const auto& [file, refs] : files) {
        testsupport::RgbImage got;
        ASSERT_TRUE(DecodeFile(file, got)) << file;
        bool matched = false;
        for (const fs::path& ref : refs) {
            testsupport::RgbImage want;
            ASSERT_TRUE(testsupport::ReadPng(ref, want)) << ref;
            // Every reference must be readable, but matching any one of them is enough.
            if (want.width == got.width && want.height == got.height && want.rgb == got.rgb) matched = true;
        }
        EXPECT_TRUE(matched) << file << " matches none of its references";
    }
}

TEST_F(Rle, BadStreamsEndCleanly) {
    fs::path corpus = testsupport::CorpusDir();
    std::vector<fs::path> files;
    if (!corpus.empty()) {
        // Once the corpus exists, both directories must exist too, since directory_iterator throws
        // on a missing one.
        for (const fs::path& dir : {corpus / "bmpsuite/b", corpus / "bmp-gif-imagers/tests/images/bmp/images/lenient"})
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find("rle") != std::string::npos) files.push_back(e.path());
    }
    for (const fs::path& f : files) {
        testsupport::RgbImage got;
        DecodeFile(f, got);  // may fail; must not read or write out of bounds (checked under ASan)
    }
    // Hand-made streams: each says something impossible.
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    struct Case {
        const char* what;
        int bits;
        std::vector<uint8_t> stream;
        std::vector<COLORREF> expectRow0;  // bottom row, left to right; unset pixels stay black
    };
    // Every case below decodes at 4×2 against kVga; a is index 9 (red) and b is index 12 (blue).
    const COLORREF k = RGB(0, 0, 0), a = kVga[9], b = kVga[12];
    // For example, {9, 9, 0, 1} asks for nine red pixels in a four-pixel row, and only those four
    // are drawn. Four end-of-line escapes before any pixel leave the bottom row all black. A delta
    // of 200,200 moves past the picture, so the run of five after it draws nothing.
    const std::vector<Case> cases = {
        {"run past the row end", 8, {9, 9, 0, 1}, {a, a, a, a}},
        {"absolute run past the row end", 8, {0, 6, 9, 12, 9, 12, 9, 12, 0, 1}, {a, b, a, b}},
        {"delta out of the picture", 8, {1, 9, 0, 2, 200, 200, 5, 12, 0, 1}, {a, k, k, k}},
        {"absolute run cut short", 8, {0, 5, 9, 12}, {a, b, k, k}},
        {"delta cut short", 8, {2, 9, 0, 2, 1}, {a, a, k, k}},
        {"no end of bitmap", 8, {2, 12}, {b, b, k, k}},
        {"lines past the top", 8, {0, 0, 0, 0, 0, 0, 0, 0, 4, 12, 0, 0, 4, 9}, {k, k, k, k}},
        {"RLE4 alternating run past the end", 4, {7, 0x9C, 0, 1}, {a, b, a, b}},
        {"RLE4 absolute run cut short", 4, {0, 7, 0x9C}, {a, b, k, k}},
        {"odd byte at the end", 8, {2, 9, 0}, {a, a, k, k}},
    };
    for (const Case& c : cases) {
        // The stream sits at the very end of its own allocation so that ASan sees any over-read.
        std::vector<COLORREF> colors = kVga;
        // With height 2 and rows top-down, entries 4 to 7 of the result are the bottom row, which
        // is the first row the stream writes.
        std::vector<COLORREF> rgb = Decode(dc, c.stream, 4, 2, c.bits, colors);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(rgb[size_t(4 + x)], c.expectRow0[size_t(x)]) << c.what << " pixel " << x;
    }
    DeleteDC(dc);
}

// Streams of every kind, well and badly formed, decoded into plain rows for tools: each pixel is the one the
// display draws, and a pixel the stream leaves unset has the value asked for (here a black entry).
TEST_F(Rle, PlainRowsHoldWhatTheDisplayDraws) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    std::mt19937 rng(7);
    // Returns a value from 0 to n − 1.
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 400; ++round) {
        // Rounds alternate depths, 200 at each.
        const int bits = round % 2 ? 4 : 8;
        const int w = 1 + pick(40), h = 1 + pick(6);
        std::vector<COLORREF> colors = bits == 4 ? kVga : Distinct256();
        // The index used for unset pixels is made black, which is what the display leaves in
        // pixels a stream never sets.
        const int unset = bits == 4 ? 0 : 200;
        colors[size_t(unset)] = RGB(0, 0, 0);
        std::vector<uint8_t> stream;
        // Builds up to 29 random operations. These are encoded runs that may run past the row end,
        // absolute runs, end-of-line escapes, short deltas and stray bytes.
        for (int op = pick(30); op > 0; --op) {
            switch (pick(7)) {
                case 0:
                case 1:
                case 2:
                    // Count from 1 to w + 4, so a run can pass the row end; at 4 bits the byte
                    // gives two alternating nibbles.
                    stream.push_back(uint8_t(1 + pick(w + 4)));
                    stream.push_back(uint8_t(pick(256)));
                    break;
                case 3: {
                    // Counts 0, 1 and 2 are escapes, so an absolute run starts at 3.
                    const int n = 3 + pick(w + 2);
                    stream.push_back(0);
                    stream.push_back(uint8_t(n));
                    const int bytes = bits == 4 ? (n + 1) / 2 : n;
                    // The literal bytes are padded to an even count; for example, 4 bits with n =
                    // 5 takes 3 bytes plus 1 pad byte.
                    for (int i = 0; i < bytes + (bytes & 1); ++i) stream.push_back(uint8_t(pick(256)));
                    break;
                }
                case 4: stream.insert(stream.end(), {0, 0}); break;
                case 5: stream.insert(stream.end(), {0, 2, uint8_t(pick(5)), uint8_t(pick(2))}); break;
                default: stream.push_back(uint8_t(pick(256))); break;  // anything, even a cut stream
            }
        }
        // The end-of-bitmap escape is appended in two rounds out of three, and always when the
        // stream is empty.
        if (pick(3) || stream.empty()) stream.insert(stream.end(), {0, 1});
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << bits << " bits, " << w << "x" << h);

        const size_t stride = testsupport::DibStride(w, bits);
        // Prefilled with 0x5A, so a pixel the call leaves unwritten would not pass as black.
        std::vector<uint8_t> rows(stride * size_t(h), 0x5A);
        bool everyPixelSet = false;
        GdiDecodeRle(stream.data(), stream.size(), bits, w, h, uint8_t(unset), rows.data(), stride, everyPixelSet);
        // The same stream with another value for the unset pixels tells which they are.
        std::vector<uint8_t> again(rows.size());
        bool same = false;
        // Pixels the stream sets come out the same in both decodes, while unset pixels take the
        // fill value, which differs here by one.
        GdiDecodeRle(stream.data(), stream.size(), bits, w, h, uint8_t(unset + 1), again.data(), stride, same);
        EXPECT_EQ(same, everyPixelSet);
        bool anyUnset = false;
        const std::vector<COLORREF> shown = Decode(dc, stream, w, h, bits, colors);
        for (int y = 0; y < h; ++y) {
            // The buffer is bottom-up, so the display's row y is buffer row h − 1 − y.
            const uint8_t* row = rows.data() + size_t(h - 1 - y) * stride;
            const uint8_t* other = again.data() + size_t(h - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                // At 4 bits, even x is the high nibble and odd x the low one; for example, x = 3
                // reads row[1] & 15.
                const int v = bits == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
                const int u = bits == 8 ? other[x] : (x & 1 ? other[x / 2] & 15 : other[x / 2] >> 4);
                anyUnset = anyUnset || u != v;
                ASSERT_EQ(colors[size_t(v)], shown[size_t(y * w + x)]) << "pixel " << x << "," << y;
            }
        }
        // The flag must be true exactly when no pixel changed with the fill value.
        EXPECT_EQ(everyPixelSet, !anyUnset);
    }
    DeleteDC(dc);
}

}  // namespace
