// Shared helpers for the tests: temporary folders, the corpus, small image files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The conformance corpus beside the repository, or "" when it is absent.
std::filesystem::path CorpusDir();

// A fresh, empty folder under the build's temporary area, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// An RGB picture, rows top-down, 3 bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a PNG as 8-bit RGB (gray and palette expanded, alpha dropped), without gamma correction.
bool ReadPng(const std::filesystem::path& p, RgbImage& out, std::vector<uint8_t>* alpha = nullptr);
bool WritePng(const std::filesystem::path& p, const RgbImage& img);
// Reads a binary PNM (P5/P6) as RGB.
bool ReadPnm(const std::vector<uint8_t>& bytes, RgbImage& out);

// Runs a shell command, returning its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

// "xvfb-run" with a display of its own: the free server number is searched from one that depends on the
// process, since test programs running side by side would otherwise both take the first free one.
std::string XvfbRun(const std::string& serverArgs);

}  // namespace testsupport
