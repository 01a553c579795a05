// What the benchmarks share: a scratch folder and the 4000 x 3000 pictures they work on.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/dib_builder.h"

namespace bench {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A folder of this run's own under the temporary folder, made at the first call.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("lumora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// A kWidth x kHeight DIB of `bits` with the colours given; `fillRow(y, row)` fills the stored row of line y
// (from the top).
template <typename FillRow>
HGLOBAL MakePicture(int bits, const std::vector<RGBQUAD>& colors, FillRow fillRow) {
    const DWORD stride = testsupport::DibStride(kWidth, bits);
    std::vector<BYTE> pixels(size_t(stride) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) fillRow(y, pixels.data() + DWORD(kHeight - 1 - y) * stride);
    BITMAPINFOHEADER h = testsupport::DibHeader(kWidth, kHeight, bits, BI_RGB, DWORD(colors.size()));
    h.biSizeImage = stride * kHeight;
    return testsupport::PackDib(h, colors, pixels);
}

}  // namespace bench
