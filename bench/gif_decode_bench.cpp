// Decoding a 4000 x 3000 GIF of 256 colours into memory, plain and interlaced: Lumora's reader with its
// row sink serving messages every 321 pixels, beside giflib's decoder on the same file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "formats/gif_reader.h"
#include "formats/interlace.h"
#include "platform_control.h"

namespace {

using bench::Folder;
using bench::kHeight;
using bench::kWidth;

// Rings of colour with a little noise, so that strings are of the lengths photographs give.
std::vector<GifPixelType> Picture() {
    // One palette index per pixel, rows stored top-down.
    std::vector<GifPixelType> p(size_t(kWidth) * kHeight);
    // The seed is fixed, so every call builds the same picture.
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A 32-bit linear congruential step that wraps modulo 2^32.
            seed = seed * 1664525 + 1013904223;
            const int dx = x - kWidth / 3, dy = y - kHeight / 2;
            // The squared distance from (kWidth/3, kHeight/2), divided by 2048, makes the rings.
            // For example, dx = 64 and dy = 0 gives ring 2. The top two bits of the seed add noise
            // of 0 to 3.
            p[size_t(y) * kWidth + x] = GifPixelType(((dx * dx + dy * dy) / 2048 + (seed >> 30)) & 255);
        }
    return p;
}

// Written once by giflib, interlaced or not.
const std::string& GifFile(bool interlaced) {
    // One file per mode, written on the first request and reused after that.
    static std::map<bool, std::string> files;
    std::string& path = files[interlaced];
    if (!path.empty()) return path;
    path = (Folder() / (interlaced ? "interlaced.gif" : "plain.gif")).string();
    std::vector<GifPixelType> picture = Picture();
    int error = 0;
    // `false` tells giflib not to test whether the file exists, so any existing file is
    // overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 3)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // An 8-bit colour resolution, background index 0 and a global colour map.
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, interlaced, nullptr);
    // For an interlaced image, giflib takes the lines in the order they are put, so rows are
    // written pass by pass from the shared pass table.
    if (interlaced) {
        for (const InterlacePass& pass : kInterlacePass)
            for (int y = pass.firstRow; y < kHeight; y += pass.step)
                EGifPutLine(gif, &picture[size_t(y) * kWidth], kWidth);
    } else {
        for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, &picture[size_t(y) * kWidth], kWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return path;
}

void BM_LumoraDecodeGif(benchmark::State& state) {
    bench::DecodeFileLoop(state, GifFile(state.range(0) != 0), ReadGifHeader,
                          [](HFILE file, BYTE* area, BITMAPINFOHEADER& header) {
                              // An iteration counts as successful only when the decoder returns
                              // DecodeResult::ok; anything else marks the run.
                              return DecodeGif(file, area, FALSE, HDC(), &header, HGLOBAL()) == DecodeResult::ok;
                          });
    bench::CountPixels(state);
}

void BM_GiflibDecodeGif(benchmark::State& state) {
    const std::string& path = GifFile(state.range(0) != 0);
    // One buffer, reused by every iteration.
    std::vector<GifPixelType> area(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        GifRecordType type;
        // Records are skipped until the first image descriptor, which the written file always has.
        do {
            DGifGetRecordType(gif, &type);
        } while (type != IMAGE_DESC_RECORD_TYPE);
        DGifGetImageDesc(gif);
        const int w = gif->Image.Width, h = gif->Image.Height;
        // giflib hands lines back in the order they are stored, so interlaced rows are placed
        // using the same pass table that wrote them.
        if (gif->Image.Interlace) {
            for (const InterlacePass& pass : kInterlacePass)
                for (int y = pass.firstRow; y < h; y += pass.step) DGifGetLine(gif, &area[size_t(y) * w], w);
        } else {
            for (int y = 0; y < h; ++y) DGifGetLine(gif, &area[size_t(y) * w], w);
        }
        benchmark::DoNotOptimize(area.data());
        DGifCloseFile(gif, &error);
    }
    bench::CountPixels(state);
}

// ArgName labels the runs interlaced:0 and interlaced:1; a nonzero value selects the interlaced
// file.
BENCHMARK(BM_LumoraDecodeGif)->ArgName("interlaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GiflibDecodeGif)->ArgName("interlaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
