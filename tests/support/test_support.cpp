/*
 * Helpers for the tests: the corpus location, self-removing temporary folders, whole-file byte
 * reads and writes, PNG input and output through libpng's simplified API, a small binary PNM
 * reader, and shell commands run with their output captured or under xvfb-run. The functions work
 * independently of one another. The only state they keep is TempDir's counter.
 */
#include "test_support.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {

std::filesystem::path CorpusDir() {
    // The path comes from the LUMORA_CORPUS_DIR macro. It is made canonical when it names a
    // directory; otherwise the result is an empty path.
    std::filesystem::path p = LUMORA_CORPUS_DIR;
    std::error_code ec;
    return std::filesystem::is_directory(p, ec) ? std::filesystem::canonical(p) : std::filesystem::path();
}

TempDir::TempDir() {
    // The process id and this counter make every folder name distinct: pid 4321 gives
    // lumora-test-4321-0, then lumora-test-4321-1, and so on.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Removing first makes the folder start empty even when one of the same name is left behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool ReadPng(const std::filesystem::path& p, RgbImage& out, std::vector<uint8_t>* alpha) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified API needs the structure zeroed and the version set before the read begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str())) return false;
    // Raw samples: no gamma or colour-space conversion.
    image.format = PNG_FORMAT_RGBA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // For 8-bit RGBA this is width * height * 4 bytes; the row stride of 0 below means rows packed
    // with no gaps.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    if (alpha) alpha->resize(size_t(out.width) * size_t(out.height));
    // The first three bytes of each RGBA pixel become the RGB pixel; the fourth goes to alpha only
    // when a buffer was given.
    for (size_t i = 0; i < size_t(out.width) * size_t(out.height); ++i) {
        std::memcpy(&out.rgb[i * 3], &rgba[i * 4], 3);
        if (alpha) (*alpha)[i] = rgba[i * 4 + 3];
    }
    return true;
}

bool WritePng(const std::filesystem::path& p, const RgbImage& img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(img.width);
    image.height = png_uint_32(img.height);
    image.format = PNG_FORMAT_RGB;
    // A stride of 0 takes rows of width * 3 bytes, the layout RgbImage keeps.
    return png_image_write_to_file(&image, p.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

bool ReadPnm(const std::vector<uint8_t>& bytes, RgbImage& out) {
    size_t pos = 0;
    // Skips white space and '#' comments up to the end of their line, then collects one run of
    // non-space bytes; it returns false when the data ends first.
    auto token = [&](std::string& t) {
        t.clear();
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(bytes[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        while (pos < bytes.size() && !std::isspace(bytes[pos])) t += char(bytes[pos++]);
        return !t.empty();
    };
    std::string magic, w, h, maxv;
    if (!token(magic) || !token(w) || !token(h) || !token(maxv)) return false;
    ++pos;  // the single white-space byte before the samples
    // Only a maximum of 255 is accepted, so each sample is one byte.
    if (std::stoi(maxv) != 255) return false;
    out.width = std::stoi(w);
    out.height = std::stoi(h);
    size_t n = size_t(out.width) * size_t(out.height);
    out.rgb.assign(n * 3, 0);
    if (magic == "P6") {
        // P6 needs n * 3 sample bytes after the header; P5 needs n bytes, and each gray byte is
        // copied into R, G and B.
        if (bytes.size() < pos + n * 3) return false;
        std::memcpy(out.rgb.data(), &bytes[pos], n * 3);
    } else if (magic == "P5") {
        if (bytes.size() < pos + n) return false;
        for (size_t i = 0; i < n; ++i) out.rgb[i * 3] = out.rgb[i * 3 + 1] = out.rgb[i * 3 + 2] = bytes[pos + i];
    } else {
        return false;
    }
    return true;
}

std::string XvfbRun(const std::string& serverArgs) {
    // The search starts at 100 plus the pid modulo 20000; for example, pid 43210 starts at 3310.
    // The server arguments are wrapped in single quotes.
    return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 20000) + " -s '" + serverArgs + "'";
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* f = ::popen(command.c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    size_t n;
    // The pipe is read to its end even when no output is wanted, so the command is not left
    // writing into a pipe that nobody reads.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        if (output) output->append(buf, n);
    int status = ::pclose(f);
    // A command that exits normally gives its exit code; any other ending gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
