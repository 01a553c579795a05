// The screen as RGB and as a PNG file.
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "gdi_core.h"

using namespace gdi;

// Each 8-bit screen value indexes the system colours modulo the table's size, so any byte lands on
// some entry.
void GdiScreenRgb(std::vector<uint8_t>& rgb, int& width, int& height) {
    Display& d = Dsp();
    width = d.screen.width;
    height = d.screen.height;
    std::vector<RGBQUAD> colors = GdiSystemColors();
    rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = d.screen.row8(y);
        uint8_t* out = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const RGBQUAD& q = colors[row[x] % colors.size()];
            out[3 * x] = q.rgbRed;
            out[3 * x + 1] = q.rgbGreen;
            out[3 * x + 2] = q.rgbBlue;
        }
    }
}

// The rectangle is clamped to the screen first. For example, {-10,5,50,20} on a 640×480 screen
// becomes 50×15 pixels from (0,5). False when nothing is left after clamping or when libpng fails
// to write.
bool GdiSaveScreenRectPng(const std::string& hostPath, const RECT& rect) {
    std::vector<uint8_t> rgb;
    int w, h;
    GdiScreenRgb(rgb, w, h);
    int l = std::max<int>(rect.left, 0), t = std::max<int>(rect.top, 0);
    int r = std::min<int>(rect.right, w), b = std::min<int>(rect.bottom, h);
    if (r <= l || b <= t) return false;
    int cw = r - l, ch = b - t;
    std::vector<uint8_t> crop(size_t(cw) * size_t(ch) * 3);
    for (int y = 0; y < ch; ++y)
        std::copy_n(rgb.data() + (size_t(t + y) * size_t(w) + size_t(l)) * 3, size_t(cw) * 3,
                    crop.data() + size_t(y) * size_t(cw) * 3);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(cw);
    image.height = png_uint_32(ch);
    image.format = PNG_FORMAT_RGB;
    // With libpng's simplified API, a row stride of 0 lets it work out the rows from the width and
    // the 3-byte RGB format.
    return png_image_write_to_file(&image, hostPath.c_str(), 0, crop.data(), 0, nullptr) != 0;
}

bool GdiSaveScreenPng(const std::string& hostPath) {
    Display& d = Dsp();
    // The whole screen as one rectangle, through the same clamp and crop.
    return GdiSaveScreenRectPng(hostPath, RECT{0, 0, int16_t(d.screen.width), int16_t(d.screen.height)});
}
