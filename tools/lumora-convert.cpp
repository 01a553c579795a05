// lumora-convert: reads a picture with Lumora's readers, applies steps to it, and writes a BMP or a PPM.
//   lumora-convert --info FILE
//   lumora-convert [STEP...] IN OUT      (OUT: *.bmp, *.ppm, or - for a PPM on standard output)
// Exit codes: 0 done, 1 the picture could not be read, converted or written, 2 usage.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "platform_control.h"
#include "shell/document.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One change to the picture. It may replace the block; it frees what it replaces.
struct Step {
    std::string name;
    std::function<bool(HGLOBAL& dib, std::string& why)> apply;
};

// An option that adds a step. Steps run in the order their options were given.
struct StepOption {
    const char* name;
    int argumentCount;
    const char* help;
    std::function<bool(const std::vector<std::string>& arguments, Step& step, std::string& why)> make;
};

const std::vector<StepOption>& stepOptions() {
    static const std::vector<StepOption> options = {};
    return options;
}

void printUsage(FILE* to) {
    std::fprintf(to,
                 "usage: lumora-convert --info FILE\n"
                 "       lumora-convert [STEP...] IN OUT\n"
                 "Reads a BMP (Windows or OS/2), GIF or PCX file. OUT ending in .bmp is written as a bitmap file;\n"
                 "OUT ending in .ppm, or -, gets a binary PPM (standard output for -).\n");
    if (!stepOptions().empty()) std::fprintf(to, "Steps, applied in the order given:\n");
    for (const StepOption& option : stepOptions()) std::fprintf(to, "  %-22s %s\n", option.name, option.help);
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "lumora-convert: %s\n", message.c_str());
    printUsage(stderr);
    return kUsage;
}

int failure(const std::string& subject, const std::string& why) {
    std::fprintf(stderr, "lumora-convert: %s: %s\n", subject.c_str(), why.c_str());
    return kFailed;
}

// The platform takes DOS paths and absolute host paths; relative host paths are made absolute.
std::string hostPath(const std::string& path) {
    return std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
}

bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

uint32_t crc32(const BYTE* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

HGLOBAL load(const std::string& path) {
    // The converter has no window to decode onto: GIF pixels are decoded straight into memory.
    DecodeToScreen = 0;
    return LoadImageFile(hostPath(path).c_str());
}

const char* compressionName(DWORD compression) {
    switch (compression) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        default: return "unknown";
    }
}

int showInfo(const std::string& path) {
    HGLOBAL dib = load(path);
    if (!dib) return failure(path, ImageReadFailure());
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    const auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    const BYTE* pixels = DibPixels(const_cast<BYTE*>(base));
    std::printf("file: %s\n", path.c_str());
    std::printf("format: %s\n", FileIsGif ? "GIF" : FileIsPcx ? "PCX" : "BMP");
    if (!FileIsGif && !FileIsPcx) std::printf("rows in file: %s\n", FileRowsTopDown ? "top-down" : "bottom-up");
    std::printf("biSize: %u\n", unsigned(h.biSize));
    std::printf("biWidth: %ld\n", long(h.biWidth));
    std::printf("biHeight: %ld\n", long(h.biHeight));
    std::printf("biPlanes: %u\n", unsigned(h.biPlanes));
    std::printf("biBitCount: %u\n", unsigned(h.biBitCount));
    std::printf("biCompression: %u (%s)\n", unsigned(h.biCompression), compressionName(h.biCompression));
    std::printf("biSizeImage: %u\n", unsigned(h.biSizeImage));
    std::printf("biXPelsPerMeter: %ld\n", long(h.biXPelsPerMeter));
    std::printf("biYPelsPerMeter: %ld\n", long(h.biYPelsPerMeter));
    std::printf("biClrUsed: %u\n", unsigned(h.biClrUsed));
    std::printf("biClrImportant: %u\n", unsigned(h.biClrImportant));
    std::printf("colours: %u\n", unsigned(ColorCount(base)));
    std::printf("pixel data: %u bytes\n", unsigned(h.biSizeImage));
    std::printf("pixel crc32: %08x\n", unsigned(crc32(pixels, h.biSizeImage)));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return kDone;
}

bool writePpm(const RgbPicture& picture, FILE* to) {
    std::fprintf(to, "P6\n%d %d\n255\n", picture.width, picture.height);
    return std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), to) == picture.rgb.size();
}

int convert(const std::string& in, const std::string& out, const std::vector<Step>& steps) {
    const bool toBmp = endsWithNoCase(out, ".bmp");
    const bool toPpm = out == "-" || endsWithNoCase(out, ".ppm");
    if (!toBmp && !toPpm) return usageError("cannot tell the output format of '" + out + "' (use .bmp, .ppm or -)");

    HGLOBAL dib = load(in);
    if (!dib) return failure(in, ImageReadFailure());
    for (const Step& step : steps) {
        std::string why;
        if (!step.apply(dib, why)) {
            if (dib) GlobalFree(dib);
            return failure(step.name, why);
        }
    }

    int result = kDone;
    if (toBmp) {
        if (!WriteBmpFile(hostPath(out).c_str(), dib)) result = failure(out, "cannot write the file");
    } else {
        RgbPicture picture;
        std::string why;
        if (!DibToRgb(dib, picture, why)) {
            result = failure(in, "to PPM: " + why);
        } else if (out == "-") {
            if (!writePpm(picture, stdout) || std::fflush(stdout) != 0)
                result = failure("standard output", "write failed");
        } else {
            FILE* file = std::fopen(out.c_str(), "wb");
            bool ok = file && writePpm(picture, file);
            if (file && std::fclose(file) != 0) ok = false;
            if (!ok) result = failure(out, "cannot write the file");
        }
    }
    GlobalFree(dib);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformInit();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        printUsage(stdout);
        return kDone;
    }
    if (!args.empty() && args[0] == "--info") {
        if (args.size() != 2) return usageError("--info takes exactly one file");
        return showInfo(args[1]);
    }

    std::vector<Step> steps;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const StepOption* option = nullptr;
            for (const StepOption& candidate : stepOptions())
                if (arg == candidate.name) option = &candidate;
            if (!option) return usageError("unknown option " + arg);
            if (args.size() - i - 1 < size_t(option->argumentCount)) return usageError(arg + ": missing argument");
            std::vector<std::string> arguments(args.begin() + long(i) + 1,
                                               args.begin() + long(i) + 1 + option->argumentCount);
            i += size_t(option->argumentCount);
            Step step;
            step.name = arg;
            std::string why;
            if (!option->make(arguments, step, why)) return usageError(arg + ": " + why);
            steps.push_back(std::move(step));
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return usageError("expected an input and an output file");
    return convert(files[0], files[1], steps);
}
