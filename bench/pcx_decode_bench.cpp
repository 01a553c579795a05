// Decoding a 4000 x 3000 PCX of 8 bits with a 256-colour palette into memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/pcx_runs.h"
#include "bench_support.h"
#include "formats/pcx_reader.h"
#include "platform_control.h"

namespace {

using bench::Folder;
using bench::kHeight;
using bench::kWidth;

// Bands of colour with noise in some of them, so that runs and single bytes both occur.
const std::string& PcxFile() {
    // Built on the first call; after that the cached path is returned.
    static std::string path;
    if (!path.empty()) return path;
    std::vector<uint8_t> out(128, 0);
    // PCX header: marker 0x0A, version 5, run-length encoding 1, and 8 bits per pixel.
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The window's maximum coordinates are width - 1 and height - 1, little-endian. For example,
    // 3999 is written as the bytes 0x9F, 0x0F.
    out[8] = uint8_t((kWidth - 1) & 0xFF);
    out[9] = uint8_t((kWidth - 1) >> 8);
    out[10] = uint8_t((kHeight - 1) & 0xFF);
    out[11] = uint8_t((kHeight - 1) >> 8);
    // One colour plane of 4000 bytes per line.
    out[65] = 1;
    out[66] = uint8_t(kWidth & 0xFF);
    out[67] = uint8_t(kWidth >> 8);
    uint32_t seed = 3;
    std::vector<uint8_t> line(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525 + 1013904223;
            // Bands are 40 pixels wide and 30 lines tall. Odd bands keep one value and so encode
            // as runs. Even bands get noise of 0 to 7 from the seed's top three bits.
            const int band = (x / 40 + y / 30) & 255;
            line[size_t(x)] = uint8_t(band & 1 ? band : band + (seed >> 29));
        }
        // Each line is encoded on its own, so no run crosses a line boundary.
        const std::vector<uint8_t> coded = testsupport::PcxEncodeLine(line);
        out.insert(out.end(), coded.begin(), coded.end());
    }
    // The 0x0C marker is followed by the 768-byte, 256-colour palette at the end of the file.
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(255 - i)});
    path = (Folder() / "picture.pcx").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return path;
}

void BM_LumoraDecodePcx(benchmark::State& state) {
    bench::DecodeFileLoop(state, PcxFile(), ReadPcxHeader, [](HFILE file, BYTE* area, BITMAPINFOHEADER& header) {
        // DecodePcx's result is not checked, so every iteration counts as a successful decode.
        DecodePcx(file, area, &header);
        return true;
    });
    bench::CountPixels(state);
}

BENCHMARK(BM_LumoraDecodePcx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
