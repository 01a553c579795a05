// Display driver speed in megapixels per second: DIB to device bitmap, device bitmap back to DIB (plain and
// RLE8), and the one-row SetDIBitsToDevice of progressive drawing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gdi_control.h"
#include "platform_control.h"
#include "windows.h"

namespace {

// The same picture size as the other benchmarks, declared here because this file does not include
// bench_support.h.
constexpr int kWidth = 4000, kHeight = 3000;

// A packed DIB in one byte vector: a 40-byte header, then a 1024-byte colour table except at 24
// bits, then the pixel rows.
struct Picture {
    std::vector<uint8_t> bytes;
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    // The pixels start at offset 40 for 24 bits and at 1064 otherwise. The header must be written
    // before this is called.
    uint8_t* bits() { return bytes.data() + 40 + (header()->biBitCount == 24 ? 0 : 1024); }
};

// A photo-like picture: smooth gradients with some texture.
Picture MakePicture(int bits) {
    Picture p;
    // Rows are padded to a multiple of 32 bits. At 8 bits, (32000 + 31) & ~31 = 32000, giving 4000
    // bytes per row. At 24 bits the row is 12000 bytes.
    DWORD stride = ((DWORD(kWidth) * DWORD(bits) + 31) & ~31u) >> 3;
    size_t table = bits == 24 ? 0 : 1024;
    p.bytes.assign(40 + table + size_t(stride) * kHeight, 0);
    BITMAPINFOHEADER* h = p.header();
    *h = BITMAPINFOHEADER{40, kWidth, kHeight, 1, WORD(bits), BI_RGB, stride * kHeight, 0, 0, 0, 0};
    // `table` is zero at 24 bits, so the loop runs only for the 8-bit picture.
    for (int i = 0; i < 256 && table; ++i) {
        RGBQUAD q{BYTE(i), BYTE((i * 3) & 255), BYTE(255 - i), 0};
        std::memcpy(p.bytes.data() + 40 + 4 * i, &q, 4);
    }
    uint8_t* px = p.bits();
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = px + size_t(y) * stride;
        for (int x = 0; x < kWidth; ++x) {
            if (bits == 8) {
                // Diagonal bands 16 pixels wide, with the colour index wrapping at 256.
                row[x] = uint8_t((x / 16 + y / 16) & 255);
            } else {
                // A 24-bit DIB stores blue, green, red. Blue is a horizontal ramp, green a
                // vertical ramp, and red the x XOR y texture.
                row[3 * x] = uint8_t(x * 255 / kWidth);
                row[3 * x + 1] = uint8_t(y * 255 / kHeight);
                row[3 * x + 2] = uint8_t((x ^ y) & 255);
            }
        }
    }
    return p;
}

// Builds a 256-entry logical palette. For 8 bits it copies the DIB's table; for 24 bits it uses a
// fixed grid of colours.
HPALETTE PaletteFor(int bits, Picture& p) {
    std::vector<uint8_t> rec(8 + 4 * 256);
    auto* lp = reinterpret_cast<LOGPALETTE*>(rec.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        if (bits == 8) {
            // The fields are reordered because RGBQUAD holds blue, green, red while PALETTEENTRY
            // holds red, green, blue.
            const auto* q = reinterpret_cast<const RGBQUAD*>(p.bytes.data() + 40) + i;
            lp->palPalEntry[i] = PALETTEENTRY{q->rgbRed, q->rgbGreen, q->rgbBlue, 0};
        } else {
            // Red steps by 32 with i % 8, green by 32 with (i / 8) % 8, and blue by 64 with i /
            // 64. For example, i = 73 gives red 32, green 32, blue 64.
            lp->palPalEntry[i] = PALETTEENTRY{BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0};
        }
    }
    return CreatePalette(lp);
}

// Each benchmark function has its own static Display, so platform and display setup runs the first
// time that function runs.
struct Display {
    Display() {
        PlatformInit();
        GdiResetDisplay();
    }
};

void CreateDIBitmapOf(benchmark::State& state) {
    static Display display;
    int bits = int(state.range(0));
    Picture p = MakePicture(bits);
    HDC dc = GetDC(HWND());
    HPALETTE pal = PaletteFor(bits, p);
    // The palette is selected and realized before timing starts, so every conversion maps colours
    // through it.
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    for (auto _ : state) {
        HBITMAP bm = CreateDIBitmap(dc, p.header(), CBM_INIT, p.bits(), p.info(), DIB_RGB_COLORS);
        benchmark::DoNotOptimize(bm);
        DeleteObject(bm);
    }
    // Pixels times iterations, in millions; kIsRate divides this by the elapsed time to give
    // Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
    ReleaseDC(HWND(), dc);
    DeleteObject(pal);
}
BENCHMARK(CreateDIBitmapOf)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void GetDIBitsTo(benchmark::State& state) {
    static Display display;
    // `range(0)` is BI_RGB or BI_RLE8, taken from the registration. It sets the compression of the
    // 8-bit DIB that is requested.
    DWORD compression = DWORD(state.range(0));
    Picture p = MakePicture(24);
    HDC dc = GetDC(HWND());
    HPALETTE pal = PaletteFor(24, p);
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    HBITMAP bm = CreateDIBitmap(dc, p.header(), CBM_INIT, p.bits(), p.info(), DIB_RGB_COLORS);
    // The buffer holds 1064 bytes of header and table, then two bytes per pixel, which leaves room
    // for an RLE8 result larger than the plain one.
    std::vector<uint8_t> out(40 + 1024 + size_t(kWidth) * kHeight * 2);
    for (auto _ : state) {
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
        *h = BITMAPINFOHEADER{40, kWidth, kHeight, 1, 8, compression, DWORD(out.size() - 1064), 0, 0, 0, 0};
        int n = GetDIBits(dc, bm, 0, kHeight, out.data() + 1064, reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS);
        // Success means all 3000 scan lines were copied. A shortfall marks the run with an error
        // but does not stop the loop.
        if (n != kHeight) state.SkipWithError("GetDIBits failed");
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
    DeleteObject(bm);
    ReleaseDC(HWND(), dc);
    DeleteObject(pal);
}
BENCHMARK(GetDIBitsTo)->Arg(BI_RGB)->Arg(BI_RLE8)->ArgName("compression")->Unit(benchmark::kMillisecond)->UseRealTime();

// One 1024-pixel row at a time, as a picture is drawn while it decodes: one scan of the full-height
// rectangle, then a one-row image at its own line.
void SetDIBitsToDeviceOneRow(benchmark::State& state) {
    static Display display;
    const int w = 1024, h = 768;
    bool fullHeight = state.range(0) == 0;
    // A one-row DIB: the header, 256 two-byte palette indices for DIB_PAL_COLORS, then 1024 pixel
    // bytes starting at offset 1064.
    std::vector<uint8_t> dib(40 + 1024 + w);
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *hdr = BITMAPINFOHEADER{40, w, h, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) {
        uint16_t index = uint16_t(i);
        // Identity mapping: colour index i refers to entry i of the selected palette.
        std::memcpy(dib.data() + 40 + 2 * i, &index, 2);
    }
    for (int x = 0; x < w; ++x) dib[1064 + size_t(x)] = uint8_t(x);
    Picture p = MakePicture(8);
    HPALETTE pal = PaletteFor(8, p);
    HDC dc = GetDC(HWND());
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    int y = 0;
    for (auto _ : state) {
        // In the full-height case, the destination is the whole 1024 x 768 rectangle and the call
        // supplies the single scan numbered h - y - 1. For example, y = 0 gives scan 767, which is
        // the top line of a bottom-up image. Otherwise the destination is a one-row image placed
        // at line y.
        int n = fullHeight ? SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, UINT(h - y - 1), 1, dib.data() + 1064,
                                               reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_PAL_COLORS)
                           : SetDIBitsToDevice(dc, 0, y, w, 1, 0, 0, 0, 1, dib.data() + 1064,
                                               reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_PAL_COLORS);
        benchmark::DoNotOptimize(n);
        // `y` cycles through 0 to 767, so every line is drawn in turn.
        y = (y + 1) % h;
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(w) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    ReleaseDC(HWND(), dc);
    DeleteObject(pal);
}
// own_line:0 draws a scan of the full-height rectangle and own_line:1 draws a one-row image at its
// own line. No Unit is set, so times are reported in the default unit.
BENCHMARK(SetDIBitsToDeviceOneRow)->Arg(0)->Arg(1)->ArgName("own_line");

}  // namespace

BENCHMARK_MAIN();
