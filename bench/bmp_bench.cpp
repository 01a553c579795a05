// Loading and writing a 4000 x 3000 bitmap file at 8 and 24 bits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "formats/bitmap_file.h"
#include "image/packed_dib.h"
#include "platform_control.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("lumora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// The picture file of the given depth, made once: a colour ramp, so no stage can skip zero pages.
const std::string& PictureFile(int bits) {
    static std::map<int, std::string> files;
    auto& path = files[bits];
    if (!path.empty()) return path;
    const UINT colors = bits == 8 ? 256 : 0;
    const DWORD stride = RowStride(kWidth, DWORD(bits));
    HGLOBAL block = GlobalAlloc(GHND, 40 + 4 * colors + stride * kHeight);
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biSizeImage = stride * kHeight;
    h.biClrUsed = colors;
    std::memcpy(p, &h, sizeof h);
    for (UINT i = 0; i < colors; ++i) p[40 + 4 * i] = p[41 + 4 * i] = p[42 + 4 * i] = BYTE(i);
    BYTE* pixels = p + 40 + 4 * colors;
    for (DWORD i = 0; i < stride * kHeight; ++i) pixels[i] = BYTE(i * 7 + i / stride);
    GlobalUnlock(block);
    path = (Folder() / ("picture" + std::to_string(bits) + ".bmp")).string();
    WriteBmpFile(path.c_str(), block);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void BM_WriteBmp(benchmark::State& state) {
    const std::string& path = PictureFile(int(state.range(0)));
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

BENCHMARK(BM_LoadBmp)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteBmp)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    PlatformInit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
