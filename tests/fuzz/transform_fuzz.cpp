// Mirror, flip and rotate against the pixel mappings they stand for: every pixel of the result is the pixel of
// the source that the mapping names, and the colour table stays.
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "transforms/orient.h"

namespace {

using fuzzing::PixelAt;
using fuzzing::RgbOfResult;

bool samePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Checks `result` against `source` through `from`, which names the source pixel of each result pixel.
template <typename Map>
void expectMapping(const RgbPicture& source, const RgbPicture& result, int width, int height, Map from) {
    if (result.width != width || result.height != height) std::abort();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sx = 0, sy = 0;
            from(x, y, sx, sy);
            if (!samePixel(PixelAt(result, x, y), PixelAt(source, sx, sy))) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbPicture source;
    HGLOBAL dib = fuzzing::LoadPlainPicture("transform-in", data, size, 1u << 20, source);
    if (!dib) return 0;
    const int w = source.width, h = source.height;

    MirrorDib(dib);
    expectMapping(source, RgbOfResult(dib), w, h, [&](int x, int y, int& sx, int& sy) { sx = w - 1 - x, sy = y; });
    MirrorDib(dib);
    FlipDib(dib);
    expectMapping(source, RgbOfResult(dib), w, h, [&](int x, int y, int& sx, int& sy) { sx = x, sy = h - 1 - y; });
    FlipDib(dib);
    if (HGLOBAL turned = RotateDib(dib)) {
        // Clockwise: the left column, read from the bottom, becomes the top row.
        expectMapping(source, RgbOfResult(turned), h, w,
                      [&](int x, int y, int& sx, int& sy) { sx = y, sy = h - 1 - x; });
        GlobalFree(turned);
    }
    GlobalFree(dib);
    return 0;
}
