// What the benchmarks share: a scratch folder and the 4000 x 3000 pictures they work on.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/dib_builder.h"
#include "platform_control.h"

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

// Each iteration opens the file, reads its header with `readHeader(file)` into a DIB header block, and decodes
// its pixels with `decode(file, area, header)`, false when the decoder stopped.
template <typename ReadHeader, typename Decode>
void DecodeFileLoop(benchmark::State& state, const std::string& path, ReadHeader readHeader, Decode decode) {
    std::vector<BYTE> area;
    for (auto _ : state) {
        OFSTRUCT of;
        HFILE file = OpenFile(path.c_str(), &of, OF_READ);
        HGLOBAL info = readHeader(file);
        if (!info) {
            state.SkipWithError("header not read");
            break;
        }
        BITMAPINFOHEADER header = *static_cast<BITMAPINFOHEADER*>(GlobalLock(info));
        GlobalUnlock(info);
        GlobalFree(info);
        area.resize(header.biSizeImage);
        if (!decode(file, area.data(), header)) state.SkipWithError("decode stopped");
        benchmark::DoNotOptimize(area.data());
        _lclose(file);
    }
}

// Items and megapixels per second for a whole picture at each iteration.
inline void CountPixels(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// The body of main(): the platform, the benchmarks asked for, and the scratch folder removed at the end.
inline int RunBenchmarks(int argc, char** argv) {
    PlatformInit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}

}  // namespace bench
