// Loading and writing a 4000 x 3000 bitmap file at 8 and 24 bits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "formats/bitmap_file.h"
#include "image/packed_dib.h"
#include "platform_control.h"

namespace {

using bench::Folder;
using bench::kHeight;
using bench::kWidth;

// The picture file of the given depth, made once: a colour ramp, so no stage can skip zero pages.
const std::string& PictureFile(int bits) {
    // One path per depth is cached for the whole run. A non-empty entry means that depth's file
    // has already been written, so later benchmarks at that depth reuse it without rebuilding the
    // picture.
    static std::map<int, std::string> files;
    auto& path = files[bits];
    if (!path.empty()) return path;
    std::vector<RGBQUAD> colors;
    // Only the 8-bit picture gets a colour table, a 256-entry grey ramp. At 24 bits `colors` stays
    // empty, so the DIB carries no table.
    for (int i = 0; bits == 8 && i < 256; ++i) colors.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    const DWORD stride = RowStride(kWidth, DWORD(bits));
    HGLOBAL block = bench::MakePicture(bits, colors, [stride](int y, BYTE* row) {
        const DWORD first = DWORD(kHeight - 1 - y) * stride;
        for (DWORD i = first; i < first + stride; ++i) row[i - first] = BYTE(i * 7 + i / stride);
    });
    path = (Folder() / ("picture" + std::to_string(bits) + ".bmp")).string();
    WriteBmpFile(path.c_str(), block);
    // Once the file is on disk the in-memory block is no longer needed; later benchmarks use only
    // the file.
    GlobalFree(block);
    return path;
}

void BM_LoadBmp(benchmark::State& state) {
    const std::string& path = PictureFile(int(state.range(0)));
    for (auto _ : state) {
        HGLOBAL block = LoadImageFile(path.c_str());
        if (!block) {
            state.SkipWithError(ImageReadFailure());
            break;
        }
        benchmark::DoNotOptimize(block);
        GlobalFree(block);
    }
    // Throughput is counted as the file's size once per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void BM_WriteBmp(benchmark::State& state) {
    const std::string& path = PictureFile(int(state.range(0)));
    // The picture is loaded once, outside the loop, so only writing is timed. Each iteration
    // overwrites the same written.bmp.
    HGLOBAL block = LoadImageFile(path.c_str());
    const std::string out = (Folder() / "written.bmp").string();
    for (auto _ : state) {
        if (!WriteBmpFile(out.c_str(), block)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    GlobalFree(block);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// Wall-clock time is used so that time spent waiting on file I/O is included.
BENCHMARK(BM_LoadBmp)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteBmp)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
