// What every fuzz target shares: the platform set up once, with a memory budget that turns a declared
// huge picture into a refusal instead of an allocation the fuzzer counts as a crash.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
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

// The input as a file of its own, for the readers that take a file name.
inline std::string WriteInput(const char* tag, const uint8_t* data, size_t size) {
    std::string path = "/tmp/lumora-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The input read as a picture, as the converter reads it (GIF pixels decoded into memory); 0 when refused.
inline HGLOBAL LoadInput(const char* tag, const uint8_t* data, size_t size, std::string& path) {
    SetUpPlatform();
    DecodeToScreen = 0;
    path = WriteInput(tag, data, size);
    return LoadImageFile(path.c_str());
}

// True when the picture has more pixels than a target spends time on: the work past reading grows with the
// pixel count, and a large picture only finds again what a small one of the same shape finds, slowly.
inline bool MorePixelsThan(HGLOBAL dib, uint64_t limit) {
    BITMAPINFOHEADER header{};
    return !GetDibHeader(dib, &header) || uint64_t(header.biWidth) * uint64_t(header.biHeight) > limit;
}

}  // namespace fuzzing
