// The bitmap reader and writer against public conformance files and other programs' decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../fixtures/bmp_builder.h"
#include "formats/bitmap_file.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "platform_control.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// One corpus file and the decodings it may be compared with; an empty list means the pixel tests
// skip the file and only the robustness test loads it.
struct CorpusFile {
    fs::path path;
    std::vector<fs::path> references;  // any one is right
};

// What the file's own header says, read independently of the reader under test.
struct FileKind {
    // The header's first field; 12 marks the core layout, whose width, height, planes and bit
    // count are 16-bit fields, so KindOf reads the bit count at another offset there.
    uint32_t headerSize = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    // Read as the file stores it, with no conversion but the core header's.
    bool asStored() const {
        // True only for 12 and 40-byte headers without 16 or 32-bit pixels: headerSize 40 with 8
        // bits gives true, while headerSize 108 or 16 bits gives false. The interop test then
        // compares only the written copy with other decoders.
        return (headerSize == 12 || headerSize == 40) && bits != 16 && bits != 32;
    }
    // Any other size, such as 0 from an empty file, makes both inScope and supported false, so the
    // robustness test expects the load to be refused.
    bool knownHeader() const {
        for (uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (headerSize == size) return true;
        return false;
    }
    // OS/2 2.x headers give compression 3 another meaning.
    bool os2() const { return headerSize == 16 || headerSize == 64; }
    // 16 and 32-bit pixels, with the standard masks or their own (3 masks, or 4 with alpha).
    bool deep() const {
        // Compression 0 is accepted with any known header, but 3 and 6 only outside the sizes 16
        // and 64: headerSize 64 with 16 bits and compression 3 gives false, and headerSize 108
        // with the same values gives true.
        return (bits == 16 || bits == 32) && (compression == 0 || (!os2() && (compression == 3 || compression == 6)));
    }
    bool inScope() const {
        // Files plain enough to compare against references: 1, 4, 8 or 24 bits uncompressed, or
        // deep pixels, always with a known header.
        return knownHeader() && (((bits == 1 || bits == 4 || bits == 8 || bits == 24) && compression == 0) || deep());
    }
    bool supported() const {
        // Adds compression 1 and 2 to inScope, except under the core header; files outside
        // supported must be refused, and supported files outside inScope load still compressed, so
        // Decode is expected to fail on them.
        return inScope() || (knownHeader() && headerSize != 12 && (compression == 1 || compression == 2));
    }
};

// Reads the three fields straight from the bytes, skipping the 14-byte file header when the data
// begins with BM; a field past the end reads as 0, so a short file counts as unknown.
FileKind KindOf(const std::vector<uint8_t>& b) {
    FileKind k;
    size_t at = b.size() >= 2 && b[0] == 'B' && b[1] == 'M' ? 14 : 0;
    auto u16 = [&](size_t i) { return i + 2 <= b.size() ? uint32_t(b[i] | b[i + 1] << 8) : 0u; };
    auto u32 = [&](size_t i) { return i + 4 <= b.size() ? u16(i) | u16(i + 2) << 16 : 0u; };
    k.headerSize = u32(at);
    // The bit count follows the size, width, height and planes: offset 10 when width and height
    // are 16-bit, 14 when they are 32-bit.
    k.bits = u16(at + (k.headerSize == 12 ? 10 : 14));
    // The core header has no compression field, so its pixels are taken as uncompressed.
    k.compression = k.headerSize == 12 ? 0 : u32(at + 16);
    return k;
}

// After the column-name row, each line is a file name, a tab, then comma-separated reference
// names, or a lone '-' for none; a line without a tab is skipped. For example, "a.bmp", a tab,
// then "b.png,c.png" gives two references.
std::vector<CorpusFile> BmpSuite(const fs::path& corpus) {
    std::vector<CorpusFile> files;
    std::ifstream map(corpus / "bmpsuite/reference-map.tsv");
    std::string line;
    std::getline(map, line);  // column names
    while (std::getline(map, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        CorpusFile f{corpus / "bmpsuite" / line.substr(0, tab), {}};
        std::string refs = line.substr(tab + 1);
        // The loop ends once start passes the end of the list, so a trailing comma adds no name.
        for (size_t start = 0; refs != "-" && start < refs.size();) {
            // find gives npos when no comma is left; min turns that into the string's end, so the
            // last name is taken whole.
            size_t comma = std::min(refs.find(',', start), refs.size());
            f.references.push_back(corpus / "bmpsuite" / refs.substr(start, comma - start));
            start = comma + 1;
        }
        files.push_back(f);
    }
    return files;
}

// Pairs each file under images/bmp with the PNG files in the matching folder under reference/bmp
// whose names begin with the file's full name and a dot; a file without such a folder gets no
// references.
std::vector<CorpusFile> Imagers(const fs::path& corpus) {
    std::vector<CorpusFile> files;
    const fs::path images = corpus / "bmp-gif-imagers/tests/images/bmp";
    const fs::path refs = corpus / "bmp-gif-imagers/tests/reference/bmp";
    for (const auto& e : fs::recursive_directory_iterator(images)) {
        if (!e.is_regular_file()) continue;
        CorpusFile f{e.path(), {}};
        const fs::path rel = fs::relative(e.path(), images);
        const fs::path refDir = refs / rel.parent_path();
        const std::string stem = rel.filename().string() + ".";
        if (fs::is_directory(refDir))
            for (const auto& r : fs::directory_iterator(refDir)) {
                std::string name = r.path().filename().string();
                if (name.starts_with(stem) && name.ends_with(".png")) f.references.push_back(r.path());
            }
        files.push_back(f);
    }
    return files;
}

// Bitmap-like files of the other folders: no references, only robustness.
std::vector<CorpusFile> Others(const fs::path& corpus) {
    // Collects by extension alone and attaches no references, so every bmpsuite file, whether the
    // map lists it or not, is loaded by the robustness test.
    std::vector<CorpusFile> files;
    for (const char* folder : {"bmpsuite", "pillow", "gif-bmp-wuffs"})
        for (const auto& e : fs::recursive_directory_iterator(corpus / folder)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".bmp" || ext == ".dib" || ext == ".rle")) files.push_back({e.path(), {}});
        }
    return files;
}

// The reason text from DibToRgb is dropped, and on failure out is left as it was.
bool Decode(HGLOBAL block, testsupport::RgbImage& out) {
    RgbPicture picture;
    std::string why;
    if (!DibToRgb(block, picture, why)) return false;
    out.width = picture.width;
    out.height = picture.height;
    out.rgb = picture.rgb;
    return true;
}

// Exact equality of size and bytes, with no tolerance.
bool Same(const testsupport::RgbImage& a, const testsupport::RgbImage& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Other programs' decodings of a BMP file, as RGB.
bool ToolsAvailable() { return fs::exists("/usr/bin/convert") && fs::exists("/usr/bin/bmptopnm") && fs::exists("/usr/bin/ppmtoppm"); }

// A nonzero exit status, or output that ReadPnm cannot parse, counts as the tool refusing the
// file.
bool ToolDecode(const std::string& command, testsupport::RgbImage& out) {
    std::string ppm;
    if (testsupport::RunCommand(command, &ppm) != 0) return false;
    return testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), out);
}

bool MagickDecode(const fs::path& file, testsupport::RgbImage& out) {
    // The path goes inside single quotes for the shell; -depth 8 asks for 8-bit samples, so the
    // output can be compared byte for byte.
    return ToolDecode("/usr/bin/convert '" + file.string() + "' -depth 8 ppm:- 2>/dev/null", out);
}

bool NetpbmDecode(const fs::path& file, testsupport::RgbImage& out) {
    // ppmtoppm turns whatever PNM kind bmptopnm writes into PPM, so the output is always RGB.
    return ToolDecode("/usr/bin/bmptopnm '" + file.string() + "' 2>/dev/null | /usr/bin/ppmtoppm 2>/dev/null", out);
}

// Copies all GlobalSize bytes, so two blocks compare equal only when header, colour table and
// pixels all match.
std::vector<BYTE> BlockBytes(HGLOBAL h) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

class BmpCorpusTest : public testing::Test {
protected:
    // Each test of the fixture starts with PlatformInit; when CorpusDir gives an empty path, the
    // test is skipped rather than failed.
    void SetUp() override {
        PlatformInit();
        corpus_ = testsupport::CorpusDir();
        if (corpus_.empty()) GTEST_SKIP() << "the conformance corpus is not beside the repository";
    }
    fs::path corpus_;
};

// Files whose reference shows what this reader deliberately does not.
bool KnownDifference(const std::string& name) {
    // Names are corpus-relative paths, as the test builds them with fs::relative.
    const std::string images = "bmp-gif-imagers/tests/images/bmp/images/";
    const std::string known[] = {
        // A colour profile that swaps two channels back; profiles are not applied.
        "bmpsuite/q/rgb24prof2.bmp",
        // Channels wider than 8 bits scaled another way than the other references do: one step off in places.
        "bmpsuite/q/rgb32-111110.bmp",
        images + "rgb32-111110.bmp",
        images + "rgba32-61754.bmp",
        // Alpha 0 in every pixel: shown opaque here, as the writer most likely left the alpha out.
        images + "V3_A1_R5_G5_B5.bmp",
        images + "V3_A1_R5_G5_B5_Top_Down.bmp",
        images + "V3_A4_R4_G4_B4.bmp",
        images + "V3_A4_R4_G4_B4_Top_Down.bmp",
    };
    return std::find(std::begin(known), std::end(known), name) != std::end(known);
}

// Checks every referenced, in-scope file of both collections; a match with any one reference is
// enough.
TEST_F(BmpCorpusTest, PlainBitmapsMatchTheirReferences) {
    std::vector<CorpusFile> files = BmpSuite(corpus_);
    std::vector<CorpusFile> more = Imagers(corpus_);
    files.insert(files.end(), more.begin(), more.end());
    std::set<std::string> compared;
    for (const CorpusFile& f : files) {
        // Kind comes from the file's own header bytes, before the reader under test sees the file.
        if (f.references.empty() || !KindOf(testsupport::ReadFileBytes(f.path)).inScope()) continue;
        SCOPED_TRACE(f.path.string());
        HGLOBAL block = LoadImageFile(f.path.c_str());
        // An in-scope file that does not load ends the whole test and shows the reader's failure
        // text.
        ASSERT_TRUE(block) << ImageReadFailure();
        testsupport::RgbImage ours;
        EXPECT_TRUE(Decode(block, ours));
        GlobalFree(block);
        bool matched = false;
        for (const fs::path& ref : f.references) {
            testsupport::RgbImage expected;
            std::vector<uint8_t> alpha;
            // Only PNG references are read, with their alpha kept as one byte per pixel.
            if (ref.extension() != ".png" || !testsupport::ReadPng(ref, expected, &alpha)) continue;
            // Transparent parts are shown over black.
            for (size_t i = 0; i < expected.rgb.size(); ++i)
                expected.rgb[i] = uint8_t((expected.rgb[i] * alpha[i / 3] + 127) / 255);
            // No break, so every reference is still read after a match.
            if (Same(ours, expected)) matched = true;
        }
        const std::string name = fs::relative(f.path, corpus_).string();
        if (KnownDifference(name)) {
            // A listed file that starts to match fails here, so the list cannot keep entries that
            // no longer differ; listed files never enter compared.
            EXPECT_FALSE(matched) << "it matches now: compare it like the rest";
            continue;
        }
        EXPECT_TRUE(matched) << "no reference has the same pixels";
        // Records the files that matched, for the closing check that each of the header sizes and
        // deep-pixel files listed below took part.
        compared.insert(name);
    }
    // Headers of every size read and pixels of 16 and 32 bits widened to 24, whatever their masks.
    for (const char* name :
         {"bmpsuite/g/pal8v4.bmp",          "bmpsuite/g/pal8v5.bmp",          "bmpsuite/q/pal8os2v2.bmp",
          "bmpsuite/q/pal8os2v2-16.bmp",    "bmpsuite/q/pal8os2v2-sz.bmp",    "bmpsuite/q/rgb24prof.bmp",
          "bmpsuite/q/rgb24lprof.bmp",      "bmpsuite/g/rgb16.bmp",           "bmpsuite/g/rgb16bfdef.bmp",
          "bmpsuite/g/rgb16-565.bmp",       "bmpsuite/g/rgb16-565pal.bmp",    "bmpsuite/q/rgb16faketrns.bmp",
          "bmpsuite/q/rgb16-231.bmp",       "bmpsuite/q/rgb16-3103.bmp",      "bmpsuite/q/rgba16-4444.bmp",
          "bmpsuite/q/rgba16-5551.bmp",     "bmpsuite/q/rgba16-1924.bmp",     "bmpsuite/b/rgb16-880.bmp",
          "bmpsuite/g/rgb32.bmp",           "bmpsuite/g/rgb32bfdef.bmp",      "bmpsuite/g/rgb32bf.bmp",
          "bmpsuite/q/rgb32h52.bmp",        "bmpsuite/q/rgb32-xbgr.bmp",      "bmpsuite/q/rgb32fakealpha.bmp",
          "bmpsuite/q/rgb32-7187.bmp",      "bmpsuite/q/rgba32-1.bmp",
          "bmpsuite/q/rgba32-2.bmp",        "bmpsuite/q/rgba32-1010102.bmp",  "bmpsuite/q/rgba32-81284.bmp",
          "bmpsuite/q/rgba32-61754.bmp",    "bmpsuite/q/rgba32abf.bmp",       "bmpsuite/q/rgba32h56.bmp"})
        EXPECT_TRUE(compared.count(name)) << name << " was not compared";
}

// Loads every bitmap-like file of both collections, checks what is refused and the layout of what
// is accepted, and requires the count of live global blocks to be the same after the loop.
TEST_F(BmpCorpusTest, EveryOtherFileEndsCleanly) {
    std::vector<CorpusFile> files = Others(corpus_);
    std::vector<CorpusFile> more = Imagers(corpus_);
    files.insert(files.end(), more.begin(), more.end());
    const int blocksBefore = PlatformLiveGlobalBlocks();
    for (const CorpusFile& f : files) {
        SCOPED_TRACE(f.path.string());
        const FileKind kind = KindOf(testsupport::ReadFileBytes(f.path));
        HGLOBAL block = LoadImageFile(f.path.c_str());
        // An unsupported kind must be refused and leave a non-empty failure text; a supported file
        // may still be refused, and is then skipped.
        if (!kind.supported()) {
            EXPECT_FALSE(block) << "header " << kind.headerSize << ", " << kind.bits << " bits, compression "
                                << kind.compression;
            EXPECT_STRNE(ImageReadFailure(), "");
        }
        if (!block) continue;
        // Whatever loads is a consistent block that the pixel walkers can trust.
        BITMAPINFOHEADER h;
        ASSERT_TRUE(GetDibHeader(block, &h));
        // Whatever header the file had, the block holds a 40-byte header, the colour table and
        // biSizeImage pixel bytes, with nothing more.
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(GlobalSize(block), 40u + ColorTableBytes(&h) + h.biSizeImage);
        EXPECT_LE(ColorCount(&h), 256u);
        testsupport::RgbImage picture;
        // DibToRgb must succeed exactly for uncompressed blocks and refuse the ones still
        // compressed.
        EXPECT_EQ(Decode(block, picture), h.biCompression == BI_RGB);
        GlobalFree(block);
    }
    EXPECT_EQ(PlatformLiveGlobalBlocks(), blocksBefore);
}

// Writes each referenced, supported file back out with WriteBmpFile, reloads the copy and requires
// a block identical byte for byte; ImageMagick and bmptopnm then check the copy against the
// original and against our own decoding.
TEST_F(BmpCorpusTest, WrittenCopiesReloadAndOtherDecodersAgree) {
    if (!ToolsAvailable()) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    testsupport::TempDir dir;
    std::vector<CorpusFile> files = BmpSuite(corpus_);
    std::vector<CorpusFile> more = Imagers(corpus_);
    files.insert(files.end(), more.begin(), more.end());
    for (const CorpusFile& f : files) {
        const FileKind kind = KindOf(testsupport::ReadFileBytes(f.path));
        if (f.references.empty() || !kind.supported()) continue;
        SCOPED_TRACE(f.path.string());
        HGLOBAL block = LoadImageFile(f.path.c_str());
        ASSERT_TRUE(block) << ImageReadFailure();
        const fs::path copy = dir / "copy.bmp";
        // WriteBmpFile signals success with 1; the same copy path is overwritten for each file.
        ASSERT_EQ(WriteBmpFile(copy.c_str(), block), 1);
        HGLOBAL again = LoadImageFile(copy.c_str());
        ASSERT_TRUE(again) << ImageReadFailure();
        EXPECT_EQ(BlockBytes(again), BlockBytes(block)) << "same header, table and pixels";

        // A program that reads the original reads the copy to the same pixels, and reads a plain picture as
        // we do; it may refuse one only when it refuses the original too (indices behind the table).
        testsupport::RgbImage ours;
        if (kind.inScope()) {
            // ours stays empty for files outside inScope, and the check below uses it only when
            // the file is in scope.
            ASSERT_TRUE(Decode(block, ours));
        }
        struct {
            const char* name;
            bool (*decode)(const fs::path&, testsupport::RgbImage&);
        } tools[] = {{"ImageMagick", MagickDecode}, {"bmptopnm", NetpbmDecode}};
        for (const auto& tool : tools) {
            testsupport::RgbImage original, copied;
            const bool readsOriginal = tool.decode(f.path, original);
            const bool readsCopy = tool.decode(copy, copied);
            // Pictures this reader converts on load (deep pixels, later headers) are ours from then on: other
            // programs scale channels and read headers their own way, so only the copy is compared.
            if (kind.asStored()) {
                // If the tool reads the original, it must read the copy to the same pixels; a tool
                // that refuses the original asks nothing of the copy.
                EXPECT_TRUE(!readsOriginal || (readsCopy && Same(copied, original))) << tool.name;
            }
            // For an in-scope file, a copy the tool reads must equal our decoding, and a copy it
            // refuses is allowed only if it refused the original too. A tool that reads the
            // original but not the copy fails here.
            EXPECT_TRUE(!kind.inScope() || (readsCopy ? Same(copied, ours) : !readsOriginal)) << tool.name;
        }
        GlobalFree(block);
        GlobalFree(again);
    }
}

// Needs no corpus: pictures made here at every depth, with widths that leave partial bytes and row padding.
TEST(BmpWriterInterop, OtherDecodersReadWhatWeWrite) {
    if (!ToolsAvailable()) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    PlatformInit();
    testsupport::TempDir dir;
    for (uint16_t bits : {1, 4, 8, 24}) {
        for (int width : {1, 13, 30}) {
            SCOPED_TRACE(testing::Message() << width << " pixels wide, " << bits << " bits");
            bmptest::BmpSpec s;
            s.width = width, s.height = 5, s.bits = bits;
            // A full table of 2^bits entries for each paletted depth; 24-bit pictures get none.
            if (bits != 24) s.table = bmptest::Table(1 << bits);
            // RowStride(width, bits) bytes times 5 rows, so the padding bytes also get ramp
            // values; starting the ramp at the width makes each width's bytes differ, and values
            // wrap past 255.
            s.pixels = bmptest::Ramp(RowStride(DWORD(width), bits) * 5, BYTE(width));
            testsupport::WriteFileBytes(dir / "in.bmp", bmptest::BuildBmp(s));
            HGLOBAL block = LoadImageFile((dir / "in.bmp").c_str());
            ASSERT_TRUE(block) << ImageReadFailure();
            ASSERT_EQ(WriteBmpFile((dir / "out.bmp").c_str(), block), 1);
            testsupport::RgbImage ours, magick, netpbm;
            ASSERT_TRUE(Decode(block, ours));
            GlobalFree(block);
            // Each tool must both read the file and match; a refusal fails the expectation as a
            // mismatch would.
            EXPECT_TRUE(MagickDecode(dir / "out.bmp", magick) && Same(magick, ours)) << "ImageMagick";
            EXPECT_TRUE(NetpbmDecode(dir / "out.bmp", netpbm) && Same(netpbm, ours)) << "bmptopnm";
        }
    }
}

// Needs no corpus: ImageMagick writes a 108 or 124-byte header at every depth, 16 and 32 bits with bit fields.
TEST(BmpReaderInterop, ImageMagickBitmapsOfEveryDepthReadAsItReadsThem) {
    if (!ToolsAvailable()) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    PlatformInit();
    testsupport::TempDir dir;
    struct Case {
        const char* options;
        int colours;
        unsigned headerSize, bits;
        int tolerance;  // ImageMagick widens 5 and 6-bit channels by repeating their bits; the reader rounds, as
                        // the bmpsuite references do: one step apart at most
    } cases[] = {
        {"-type Bilevel", 2, 108, 1, 0},
        {"-type Palette -compress None", 12, 124, 4, 0},
        {"-type Palette -compress None", 40, 124, 8, 0},
        {"-define bmp:subtype=RGB565", 300, 124, 16, 1},
        {"-type TrueColor", 300, 124, 24, 0},
        {"-type TrueColorAlpha", 300, 124, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const int width = 13, height = 7;
        // A binary PPM header; the 13 and 7 in the text must agree with width and height above.
        std::string ppm = "P6\n13 7\n255\n";
        // Seeded with the colour count, so each case draws a fixed pixel sequence on every run.
        uint32_t seed = uint32_t(c.colours);
        for (int i = 0; i < width * height; ++i) {
            seed = seed * 1664525 + 1013904223;
            // A linear congruential step picks one of c.colours indices, and the multiplication
            // spreads that index over the bytes, so at most c.colours distinct colours appear and
            // ImageMagick can keep the expected depth.
            const uint32_t colour = (seed >> 8) % uint32_t(c.colours) * 2654435761u;
            for (int k = 0; k < 3; ++k)
                ppm.push_back(c.colours == 2 ? char(colour & 1 ? 255 : 0) : char(colour >> (8 * k)));
        }
        testsupport::WriteFileBytes(dir / "in.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
        const fs::path bmp = dir / "im.bmp";
        // The options choose the depth; the header size and bit count ImageMagick wrote are then
        // checked from the file's own bytes.
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/convert '" + (dir / "in.ppm").string() + "' " + c.options + " '" +
                                          bmp.string() + "'"),
                  0);
        const FileKind kind = KindOf(testsupport::ReadFileBytes(bmp));
        EXPECT_EQ(kind.headerSize, c.headerSize);
        EXPECT_EQ(kind.bits, c.bits);
        HGLOBAL block = LoadImageFile(bmp.c_str());
        ASSERT_TRUE(block) << ImageReadFailure();
        testsupport::RgbImage ours, magick;
        EXPECT_TRUE(Decode(block, ours));
        GlobalFree(block);
        ASSERT_TRUE(MagickDecode(bmp, magick));
        // Equal sizes are required before the per-byte loop, whose first byte over the tolerance
        // ends the test.
        ASSERT_EQ(ours.rgb.size(), magick.rgb.size());
        for (size_t i = 0; i < ours.rgb.size(); ++i)
            ASSERT_LE(std::abs(ours.rgb[i] - magick.rgb[i]), c.tolerance) << "byte " << i;
    }
}

}  // namespace
