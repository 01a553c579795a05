// The Edit menu's resizes (x2, x3, 1/2, 1/3 and a free size) and the dithers the Palette menu offers (monochrome
// and the 16-colour tables) on the loaded picture. A plain resize must give the pixel its replication names; a
// dither must give the size asked, the depth of its table and that table as the picture's colours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/settings.h"
#include "fuzz_common.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "transforms/dither_colors.h"
#include "transforms/resize.h"

namespace {

using fuzzing::PixelAt;
using fuzzing::RgbOfResult;

// Results beyond this many pixels are not made: checking one costs a run the time of hundreds of small ones.
constexpr int64_t kLargestResult = 1 << 18;

// The source pixel, along one side of `from` pixels, that result pixel `i` of `to` repeats: pixel j of the
// source fills result pixels floor(j * to / from) up to floor((j + 1) * to / from).
int sourceOf(int i, int from, int to) { return int((int64_t(i + 1) * from + to - 1) / to - 1); }

BITMAPINFOHEADER headerOf(HGLOBAL dib) {
    BITMAPINFOHEADER h{};
    if (!GetDibHeader(dib, &h)) std::abort();
    return h;
}

void expectResized(HGLOBAL dib, const RgbPicture& source, int width, int height) {
    if (int64_t(width) * height > kLargestResult) return;
    HGLOBAL result = ResizeDib(dib, int16_t(width), int16_t(height), nullptr, 0, HDC(), nullptr);
    // The caps keep every result well inside the memory budget: a refusal is a fault.
    if (!result) std::abort();
    const BITMAPINFOHEADER before = headerOf(dib), after = headerOf(result);
    if (after.biBitCount != before.biBitCount || ColorCount(&after) != ColorCount(&before)) std::abort();
    const RgbPicture got = RgbOfResult(result);
    if (got.width != width || got.height != height) std::abort();
    // Rows are stored bottom-up and replicated in that order; RGB rows run top-down.
    for (int y = 0; y < height; ++y) {
        const int sy = source.height - 1 - sourceOf(height - 1 - y, source.height, height);
        for (int x = 0; x < width; ++x)
            if (std::memcmp(PixelAt(got, x, y), PixelAt(source, sourceOf(x, source.width, width), sy), 3) != 0)
                std::abort();
    }
    GlobalFree(result);
}

void expectDithered(HGLOBAL dib, int width, int height, const RGBQUAD* table, int count) {
    if (int64_t(width) * height > kLargestResult) return;
    // A compensated dither maps the source's colour table in place: each dither gets a copy.
    HGLOBAL copy = DuplicateBlock(dib);
    if (!copy) std::abort();
    HGLOBAL result = ResizeDib(copy, int16_t(width), int16_t(height), table, int16_t(count), HDC(), nullptr);
    if (!result) std::abort();
    const BITMAPINFOHEADER h = headerOf(result);
    if (h.biWidth != width || h.biHeight != height || h.biBitCount != (count <= 2 ? 1 : 4) ||
        ColorCount(&h) != UINT(count))
        std::abort();
    auto* block = static_cast<const BYTE*>(GlobalLock(result));
    if (std::memcmp(block + h.biSize, table, sizeof(RGBQUAD) * size_t(count)) != 0) std::abort();
    GlobalUnlock(result);
    RgbOfResult(result);
    GlobalFree(result);
    GlobalFree(copy);
}

// A number drawn from the input, for the free size and the dither settings, so that a failing input repeats.
uint32_t digest(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Smaller pictures than the other transforms take: each is resized four or five times and dithered five.
    RgbPicture source;
    HGLOBAL dib = fuzzing::LoadPlainPicture("resize-in", data, size, 1u << 16, source);
    if (!dib) return 0;
    const int w = source.width, h = source.height;
    for (int factor : {2, 3}) {
        if (w * factor <= 32767 && h * factor <= 32767) expectResized(dib, source, w * factor, h * factor);
        if (w / factor >= 1 && h / factor >= 1) expectResized(dib, source, w / factor, h / factor);
    }
    const uint32_t d = digest(data, size);
    const int freeWidth = int(1 + d % uint32_t(std::min(2 * w, 32767)));
    const int freeHeight = int(1 + (d >> 12) % uint32_t(std::min(2 * h, 32767)));
    expectResized(dib, source, freeWidth, freeHeight);

    ShadowDither = int16_t(d >> 24 & 1);
    CompensatedDither = int16_t(d >> 25 & 1);
    WinVGADither = int16_t(d >> 26 & 1);
    expectDithered(dib, w, h, BlackWhiteColors, 2);
    expectDithered(dib, w, h, VgaDitherColors, 16);
    expectDithered(dib, w, h, AltDitherColors, 16);
    expectDithered(dib, w, h, WinVgaDitherColors, 16);
    // The Resize dialog dithers while it resizes.
    const bool mono = d >> 27 & 1;
    expectDithered(dib, freeWidth, freeHeight, mono ? BlackWhiteColors : VgaDitherColors, mono ? 2 : 16);
    GlobalFree(dib);
    return 0;
}
