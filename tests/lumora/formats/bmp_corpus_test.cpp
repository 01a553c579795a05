// The bitmap reader and writer against public conformance files and other programs' decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

struct CorpusFile {
    fs::path path;
    std::vector<fs::path> references;  // any one is right
};

// What the file's own header says, read independently of the reader under test.
struct FileKind {
    uint32_t headerSize = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    bool inScope() const {
        return (headerSize == 12 || headerSize == 40) && (bits == 1 || bits == 4 || bits == 8 || bits == 24) &&
               compression == 0;
    }
    bool supported() const { return inScope() || (headerSize == 40 && (compression == 1 || compression == 2)); }
};

FileKind KindOf(const std::vector<uint8_t>& b) {
    FileKind k;
    size_t at = b.size() >= 2 && b[0] == 'B' && b[1] == 'M' ? 14 : 0;
    auto u16 = [&](size_t i) { return i + 2 <= b.size() ? uint32_t(b[i] | b[i + 1] << 8) : 0u; };
    auto u32 = [&](size_t i) { return i + 4 <= b.size() ? u16(i) | u16(i + 2) << 16 : 0u; };
    k.headerSize = u32(at);
    k.bits = u16(at + (k.headerSize == 12 ? 10 : 14));
    k.compression = k.headerSize == 12 ? 0 : u32(at + 16);
    return k;
}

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
        for (size_t start = 0; refs != "-" && start < refs.size();) {
            size_t comma = std::min(refs.find(',', start), refs.size());
            f.references.push_back(corpus / "bmpsuite" / refs.substr(start, comma - start));
            start = comma + 1;
        }
        files.push_back(f);
    }
    return files;
}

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
    std::vector<CorpusFile> files;
    for (const char* folder : {"bmpsuite", "pillow", "gif-bmp-wuffs"})
        for (const auto& e : fs::recursive_directory_iterator(corpus / folder)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".bmp" || ext == ".dib" || ext == ".rle")) files.push_back({e.path(), {}});
        }
    return files;
}

bool Decode(HGLOBAL block, testsupport::RgbImage& out) {
    RgbPicture picture;
    std::string why;
    if (!DibToRgb(block, picture, why)) return false;
    out.width = picture.width;
    out.height = picture.height;
    out.rgb = picture.rgb;
    return true;
}

bool Same(const testsupport::RgbImage& a, const testsupport::RgbImage& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Other programs' decodings of a BMP file, as RGB.
bool ToolsAvailable() { return fs::exists("/usr/bin/convert") && fs::exists("/usr/bin/bmptopnm") && fs::exists("/usr/bin/ppmtoppm"); }

bool ToolDecode(const std::string& command, testsupport::RgbImage& out) {
    std::string ppm;
    if (testsupport::RunCommand(command, &ppm) != 0) return false;
    return testsupport::ReadPnm(std::vector<uint8_t>(ppm.begin(), ppm.end()), out);
}

bool MagickDecode(const fs::path& file, testsupport::RgbImage& out) {
    return ToolDecode("/usr/bin/convert '" + file.string() + "' -depth 8 ppm:- 2>/dev/null", out);
}

bool NetpbmDecode(const fs::path& file, testsupport::RgbImage& out) {
    return ToolDecode("/usr/bin/bmptopnm '" + file.string() + "' 2>/dev/null | /usr/bin/ppmtoppm 2>/dev/null", out);
}

std::vector<BYTE> BlockBytes(HGLOBAL h) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

class BmpCorpusTest : public testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        corpus_ = testsupport::CorpusDir();
        if (corpus_.empty()) GTEST_SKIP() << "the conformance corpus is not beside the repository";
    }
    fs::path corpus_;
};

TEST_F(BmpCorpusTest, PlainBitmapsMatchTheirReferences) {
    std::vector<CorpusFile> files = BmpSuite(corpus_);
    std::vector<CorpusFile> more = Imagers(corpus_);
    files.insert(files.end(), more.begin(), more.end());
    int compared = 0;
    for (const CorpusFile& f : files) {
        if (f.references.empty() || !KindOf(testsupport::ReadFileBytes(f.path)).inScope()) continue;
        SCOPED_TRACE(f.path.string());
        HGLOBAL block = LoadImageFile(f.path.c_str());
        ASSERT_TRUE(block) << ImageReadFailure();
        testsupport::RgbImage ours;
        EXPECT_TRUE(Decode(block, ours));
        GlobalFree(block);
        bool matched = false;
        for (const fs::path& ref : f.references) {
            testsupport::RgbImage expected;
            if (ref.extension() == ".png" && testsupport::ReadPng(ref, expected) && Same(ours, expected)) matched = true;
        }
        EXPECT_TRUE(matched) << "no reference has the same pixels";
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no reference files found";
}

TEST_F(BmpCorpusTest, EveryOtherFileEndsCleanly) {
    std::vector<CorpusFile> files = Others(corpus_);
    std::vector<CorpusFile> more = Imagers(corpus_);
    files.insert(files.end(), more.begin(), more.end());
    const int blocksBefore = PlatformLiveGlobalBlocks();
    for (const CorpusFile& f : files) {
        SCOPED_TRACE(f.path.string());
        const FileKind kind = KindOf(testsupport::ReadFileBytes(f.path));
        HGLOBAL block = LoadImageFile(f.path.c_str());
        if (!kind.supported()) {
            EXPECT_FALSE(block) << "header " << kind.headerSize << ", " << kind.bits << " bits, compression "
                                << kind.compression;
            EXPECT_STRNE(ImageReadFailure(), "");
        }
        if (!block) continue;
        // Whatever loads is a consistent block that the pixel walkers can trust.
        BITMAPINFOHEADER h;
        ASSERT_TRUE(GetDibHeader(block, &h));
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(GlobalSize(block), 40u + ColorTableBytes(&h) + h.biSizeImage);
        EXPECT_LE(ColorCount(&h), 256u);
        testsupport::RgbImage picture;
        EXPECT_EQ(Decode(block, picture), h.biCompression == BI_RGB);
        GlobalFree(block);
    }
    EXPECT_EQ(PlatformLiveGlobalBlocks(), blocksBefore);
}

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
        ASSERT_EQ(WriteBmpFile(copy.c_str(), block), 1);
        HGLOBAL again = LoadImageFile(copy.c_str());
        ASSERT_TRUE(again) << ImageReadFailure();
        EXPECT_EQ(BlockBytes(again), BlockBytes(block)) << "same header, table and pixels";

        // A program that reads the original reads the copy to the same pixels, and reads a plain picture as
        // we do; it may refuse one only when it refuses the original too (indices behind the table).
        testsupport::RgbImage ours;
        if (kind.inScope()) {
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
            EXPECT_TRUE(!readsOriginal || (readsCopy && Same(copied, original))) << tool.name;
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
            if (bits != 24) s.table = bmptest::Table(1 << bits);
            s.pixels = bmptest::Ramp(RowStride(DWORD(width), bits) * 5, BYTE(width));
            testsupport::WriteFileBytes(dir / "in.bmp", bmptest::BuildBmp(s));
            HGLOBAL block = LoadImageFile((dir / "in.bmp").c_str());
            ASSERT_TRUE(block) << ImageReadFailure();
            ASSERT_EQ(WriteBmpFile((dir / "out.bmp").c_str(), block), 1);
            testsupport::RgbImage ours, magick, netpbm;
            ASSERT_TRUE(Decode(block, ours));
            GlobalFree(block);
            EXPECT_TRUE(MagickDecode(dir / "out.bmp", magick) && Same(magick, ours)) << "ImageMagick";
            EXPECT_TRUE(NetpbmDecode(dir / "out.bmp", netpbm) && Same(netpbm, ours)) << "bmptopnm";
        }
    }
}

}  // namespace
