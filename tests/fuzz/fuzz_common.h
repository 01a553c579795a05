// What every fuzz target shares: the platform set up once, with a memory budget that turns a declared
// huge picture into a refusal instead of an allocation the fuzzer counts as a crash.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "platform_control.h"

namespace fuzzing {

inline void SetUpPlatform() {
    static bool done = [] {
        PlatformInit();
        PlatformSetMemoryBudget(64ull << 20);
        return true;
    }();
    (void)done;
}

// The input as a file of its own, for the readers that take a file name. Saves flush each file to disk, which
// costs a write target most of its time; on a memory file system the flush is free.
inline std::string WriteInput(const char* tag, const uint8_t* data, size_t size) {
    static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = folder + "/lumora-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The input read as a picture, as the converter reads it (GIF pixels decoded into memory); 0 when refused. The
// file goes once read: each fuzzing process and each replayed input would leave one behind.
inline HGLOBAL LoadInput(const char* tag, const uint8_t* data, size_t size, std::string& path) {
    SetUpPlatform();
    DecodeToScreen = 0;
    path = WriteInput(tag, data, size);
    HGLOBAL dib = LoadImageFile(path.c_str());
    std::remove(path.c_str());
    return dib;
}

// True when the picture has more pixels than a target spends time on: the work past reading grows with the
// pixel count, and a large picture only finds again what a small one of the same shape finds, slowly.
inline bool MorePixelsThan(HGLOBAL dib, uint64_t limit) {
    BITMAPINFOHEADER header{};
    return !GetDibHeader(dib, &header) || uint64_t(header.biWidth) * uint64_t(header.biHeight) > limit;
}

// The input as a picture of plain rows of at most `limit` pixels, its RGB in `rgb`; 0, with nothing held, for
// any other. The transforms take plain rows (run-length pictures are expanded before them), and the work on a
// large picture would cost a run its time.
inline HGLOBAL LoadPlainPicture(const char* tag, const uint8_t* data, size_t size, uint64_t limit, RgbPicture& rgb) {
    std::string path, why;
    HGLOBAL dib = LoadInput(tag, data, size, path);
    if (dib && (MorePixelsThan(dib, limit) || !DibToRgb(dib, rgb, why))) {
        GlobalFree(dib);
        return 0;
    }
    return dib;
}

// The RGB of a transform's result: a result that RGB conversion refuses, where it took the source, aborts.
inline RgbPicture RgbOfResult(HGLOBAL dib) {
    RgbPicture picture;
    std::string why;
    if (!DibToRgb(dib, picture, why)) std::abort();
    return picture;
}

inline const uint8_t* PixelAt(const RgbPicture& p, int x, int y) {
    return &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
}

}  // namespace fuzzing
