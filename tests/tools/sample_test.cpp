// The bundled sample: drawn by make-sample (the committed file is its output), sized to show the whole
// window, and with few enough colours to show unchanged beside the display's reserved ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(Sample, IsTheGeneratorsPictureAndFitsTheDisplay) {
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path sample = fs::path(LUMORA_SOURCE_DIR) / "samples" / "harbour.bmp";
    if (!fs::exists(here / "make-sample")) GTEST_SKIP() << "make-sample is not built";
    testsupport::TempDir dir;
    ASSERT_EQ(testsupport::RunCommand("'" + (here / "make-sample").string() + "' '" + (dir / "made.bmp").string() + "'"), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "made.bmp"), testsupport::ReadFileBytes(sample));

    std::string info;
    ASSERT_EQ(testsupport::RunCommand("'" + (here / "lumora-convert").string() + "' --info '" + sample.string() + "'", &info), 0);
    for (const char* line : {"biWidth: 480\n", "biHeight: 320\n", "biBitCount: 8\n", "pixel data read: complete\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    size_t at = info.find("colours: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::stoi(info.substr(at + 9)), 236);
    // Other readers take it as it is.
    if (testsupport::RunCommand("command -v bmptopnm >/dev/null") == 0) {
        std::string header;
        ASSERT_EQ(testsupport::RunCommand("bmptopnm '" + sample.string() + "' 2>/dev/null | head -c 2", &header), 0);
        EXPECT_EQ(header, "P6");
    }
}

}  // namespace
