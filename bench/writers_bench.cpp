// The writers and transforms on a 4000 x 3000 picture, in megapixels per second (items_per_second), with
// giflib's in-process GIF encoder on the same pixels for comparison.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dialogs/settings.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "formats/pixel_source.h"
#include "image/packed_dib.h"
#include "transforms/dither_colors.h"
#include "transforms/orient.h"
#include "transforms/resize.h"

namespace {

using bench::kHeight;
using bench::kWidth;
// 4000 x 3000 = 12,000,000 pixels per picture.
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Files go in this run's scratch folder, which is removed at exit.
std::string TempFile(const char* name) { return (bench::Folder() / name).string(); }

// A photograph-like picture: smooth waves with a little noise, so LZW strings have some length but the
// table still fills and clears many times.
BYTE Wave(int x, int y, int channel) {
    // A hash of position and channel; its low three bits become noise from -4 to +3.
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y + channel * 977) * 40503u;
    h ^= h >> 15;
    // The value lies between 18 and 238 before noise, so it stays within a byte. Each channel has
    // its own wave periods, which makes the three channels differ.
    double v = 128 + 70 * std::sin(x / (40.0 + channel * 7)) * std::cos(y / (33.0 + channel * 5)) +
               40 * std::sin((x + y) / 90.0);
    return BYTE(std::lround(v) + int(h & 7) - 4);
}

HGLOBAL MakePicture(int bits) {
    std::vector<RGBQUAD> colors;
    // Only the 8-bit picture gets a colour table.
    for (int i = 0; bits == 8 && i < 256; ++i) colors.push_back(RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0});
    return bench::MakePicture(bits, colors, [bits](int y, BYTE* row) {
        for (int x = 0; x < kWidth; ++x) {
            if (bits == 8) {
                row[x] = Wave(x, y, 0);
            } else {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = Wave(x, y, c);
            }
        }
    });
}

// The pictures are built once and shared by all benchmarks without being freed. The 8-bit one is
// made at the first call; the 24-bit one is made at the first call that asks for 24.
HGLOBAL Picture(int bits) {
    static HGLOBAL eight = MakePicture(8);
    // This initialiser runs only at the first call. If that call asked for 8 bits, `rgb` stays
    // null, and the next line builds it later.
    static HGLOBAL rgb = bits == 24 ? MakePicture(24) : HGLOBAL();
    if (bits == 24 && !rgb) rgb = MakePicture(24);
    return bits == 8 ? eight : rgb;
}

void Finish(benchmark::State& state) {
    // Items and Mpx/s are both per source pixel of the whole picture.
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations() * kPixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_GifWrite8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    // Interlacing is turned off so that this writer does the same work as the non-interlaced
    // giflib run.
    InterlaceGif = 0;
    std::string path = TempFile("ours.gif");
    for (auto _ : state) {
        if (!WriteGifFile(path.c_str(), dib)) state.SkipWithError("write failed");
    }
    Finish(state);
    // The size of the last file written, for comparing its compression with giflib's output.
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_GifWrite8)->Unit(benchmark::kMillisecond);

// giflib on the same pixels: rows top-down, the same 256-colour map.
void BM_GiflibWrite8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    // The block stays locked for the whole loop and is unlocked afterwards.
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    // Pixels follow the 40-byte header and the 1024-byte table. 8-bit rows of 4000 bytes need no
    // padding, so each row is kWidth bytes.
    const BYTE* pixels = block + 40 + 1024;
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[size_t(i)] = GifColorType{block[42 + 4 * i], block[41 + 4 * i], block[40 + 4 * i]};
    std::string path = TempFile("giflib.gif");
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
        ColorMapObject* map = GifMakeMapObject(256, colors.data());
        // `false` selects GIF87a.
        EGifSetGifVersion(gif, false);
        EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
        for (int y = 0; y < kHeight; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(pixels + DWORD(kHeight - 1 - y) * kWidth), kWidth);
        // Every iteration creates and closes a whole file, colour map included, just as the writer
        // under test does.
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
    }
    GlobalUnlock(dib);
    Finish(state);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_GiflibWrite8)->Unit(benchmark::kMillisecond);

void BM_PcxWrite8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    std::string path = TempFile("ours.pcx");
    for (auto _ : state) {
        if (!WritePcxFile(path.c_str(), dib)) state.SkipWithError("write failed");
    }
    Finish(state);
}
BENCHMARK(BM_PcxWrite8)->Unit(benchmark::kMillisecond);

// Counted in source pixels; the result has four times as many.
void BM_ResizeTwice8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    for (auto _ : state) {
        // The output is 8000 x 6000. No colour table or count is passed.
        HGLOBAL out = ResizeDib(dib, 2 * kWidth, 2 * kHeight, nullptr, 0, HDC(), nullptr);
        if (!out) state.SkipWithError("resize failed");
        GlobalFree(out);
    }
    Finish(state);
}
BENCHMARK(BM_ResizeTwice8)->Unit(benchmark::kMillisecond);

// Resizes the 24-bit picture to its own size using the given colour table and count.
void Dither(benchmark::State& state, const RGBQUAD* table, int16_t count) {
    HGLOBAL dib = Picture(24);
    for (auto _ : state) {
        HGLOBAL out = ResizeDib(dib, kWidth, kHeight, table, count, HDC(), nullptr);
        if (!out) state.SkipWithError("dither failed");
        GlobalFree(out);
    }
    Finish(state);
}
// 16 VGA colours, or 2 for black and white.
void BM_DitherVga24(benchmark::State& state) { Dither(state, VgaDitherColors, 16); }
void BM_DitherMono24(benchmark::State& state) { Dither(state, BlackWhiteColors, 2); }
BENCHMARK(BM_DitherVga24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherMono24)->Unit(benchmark::kMillisecond);

void BM_Rotate8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    // RotateDib returns a new block, which is freed every iteration.
    for (auto _ : state) GlobalFree(RotateDib(dib));
    Finish(state);
}
void BM_Mirror8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    // No block is returned to free; every call is given the same shared picture.
    for (auto _ : state) MirrorDib(dib);
    Finish(state);
}
void BM_Flip8(benchmark::State& state) {
    HGLOBAL dib = Picture(8);
    for (auto _ : state) FlipDib(dib);
    Finish(state);
}
void BM_Rotate24(benchmark::State& state) {
    HGLOBAL dib = Picture(24);
    for (auto _ : state) GlobalFree(RotateDib(dib));
    Finish(state);
}
BENCHMARK(BM_Rotate8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flip8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
