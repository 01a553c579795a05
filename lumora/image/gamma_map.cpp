/*
 * Applies a gamma curve to the chosen channels of a colour table. Each chosen component c becomes
 * 255·(c/255)^(1/x), rounded and clamped to 0..255. Here x is the gamma itself, or for a negative
 * gamma its negated reciprocal, so −2 squares the ratio and darkens. Zero components stay zero.
 */
#include "gamma_map.h"

#include <cmath>

namespace {

BYTE mapComponent(BYTE c, double x) {
    if (c == 0) return 0;
    // For gamma 2 and c = 64: (64/255)^0.5·255 + 0.5 ≈ 128.3, stored as 128.
    double v = std::exp(std::log(c * (1.0 / 255)) / x) * 255.0 + 0.5;
    // A gamma of 0 makes the curve meaningless (0/0 or an infinite power): keep the component.
    if (std::isnan(v)) return c;
    if (v < 0.0) return 0;
    if (v > 255.0) return 255;
    return BYTE(v);
}

}  // namespace

void GammaMapColors(int count, float gamma, int mask, const RGBQUAD* source, RGBQUAD* dest) {
    double x = gamma >= 0 ? double(gamma) : -1.0 / double(gamma);
    for (int i = 0; i < count; ++i) {
        RGBQUAD c = source[i];
        dest[i].rgbBlue = (mask & 1) ? mapComponent(c.rgbBlue, x) : c.rgbBlue;
        dest[i].rgbGreen = (mask & 2) ? mapComponent(c.rgbGreen, x) : c.rgbGreen;
        dest[i].rgbRed = (mask & 4) ? mapComponent(c.rgbRed, x) : c.rgbRed;
    }
}
