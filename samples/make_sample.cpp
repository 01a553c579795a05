// make-sample FILE: draws the bundled sample picture, a harbour at sunset, and writes it as an 8-bit BMP
// with a colour table of 144 entries, so that it shows without colour loss on a 256-colour display that
// keeps 20 colours for itself. Integer arithmetic only: every build draws the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kHorizon = 208;

struct Rgb {
    int r, g, b;
};

// The colour table: runs of shades, each blended between two colours.
struct Ramp {
    int first;  // index of its first entry
    int count;
};
std::vector<Rgb> table;

Ramp addRamp(Rgb from, Rgb to, int count) {
    Ramp ramp{int(table.size()), count};
    for (int i = 0; i < count; ++i) {
        int d = count > 1 ? count - 1 : 1;
        table.push_back({from.r + (to.r - from.r) * i / d, from.g + (to.g - from.g) * i / d,
                         from.b + (to.b - from.b) * i / d});
    }
    return ramp;
}

int shade(Ramp ramp, int value, int range) {
    int i = range > 0 ? value * ramp.count / range : 0;
    return ramp.first + (i < 0 ? 0 : i >= ramp.count ? ramp.count - 1 : i);
}

// A repeatable wobble in -range..range.
int wobble(int x, int period, int range) {
    int phase = ((x % period) + period) % period;
    int half = period / 2;
    int tri = phase < half ? phase : period - phase;  // 0..half
    return (tri * 2 - half) * range / (half ? half : 1);
}

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample FILE.bmp\n");
        return 2;
    }
    const Ramp sky = addRamp({24, 32, 96}, {250, 150, 70}, 48);
    const Ramp sun = addRamp({255, 250, 200}, {255, 170, 40}, 8);
    const Ramp cloud = addRamp({120, 70, 120}, {250, 170, 150}, 16);
    const Ramp hills = addRamp({30, 20, 50}, {90, 50, 80}, 16);
    const Ramp water = addRamp({160, 90, 70}, {10, 30, 70}, 40);
    const Ramp glitter = addRamp({255, 230, 150}, {230, 120, 60}, 8);
    const Ramp hull = addRamp({40, 25, 20}, {110, 60, 40}, 8);

    const int sunX = 330, sunY = 168, sunR = 30;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int dx = x - sunX, dy = y - sunY;
            int ridge = 150 + wobble(x, 170, 18) + wobble(x + 40, 64, 7);
            int c;
            if (y < kHorizon) {
                c = shade(sky, y, kHorizon);
                // Two long clouds lit from below.
                for (int k = 0; k < 2; ++k) {
                    int cx = 140 + k * 210, cy = 70 + k * 30, rx = 110 - k * 30, ry = 12 - k * 3;
                    int ex = (x - cx) * 100 / rx, ey = (y - cy + wobble(x, 46, 3)) * 100 / ry;
                    if (ex * ex + ey * ey < 10000) c = shade(cloud, y - cy + ry, 2 * ry);
                }
                if (dx * dx + dy * dy < sunR * sunR) c = shade(sun, dx * dx + dy * dy, sunR * sunR);
                if (y > ridge && x < 260) c = shade(hills, y - ridge, kHorizon - ridge);
                if (y > ridge + 20 && x >= 260) c = shade(hills, y - ridge - 20, kHorizon - ridge - 20);
            } else {
                int depth = y - kHorizon;
                c = shade(water, depth + wobble(x + depth * 3, 38, 2), kHeight - kHorizon);
                // The sun's path on the water: broken streaks widening towards the viewer.
                int reach = 8 + depth / 3;
                if (dx > -reach && dx < reach && ((x + wobble(depth * 13, 29, 9) + 40) / 7 + depth / 2) % 3 == 0)
                    c = shade(glitter, depth, kHeight - kHorizon);
            }
            // A boat on the water, its mast and sail against the sky.
            int bx = x - 110, by = y - 236;
            if (by >= 0 && by < 12 && bx >= by - 30 && bx <= 62 - by) c = shade(hull, by, 12);
            if (bx >= 14 && bx <= 16 && by >= -70 && by < 0) c = hull.first;
            if (by >= -66 && by < -6 && bx > 16 && bx < 16 + (by + 66) * 36 / 60) c = shade(cloud, 60 + by, 60);
            pixels[size_t(y) * kWidth + size_t(x)] = uint8_t(c);
        }
    }

    const uint32_t tableBytes = uint32_t(table.size()) * 4;
    const uint32_t offset = 14 + 40 + tableBytes;
    const uint32_t imageBytes = uint32_t(kWidth * kHeight);  // rows of 480 bytes need no padding
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, kWidth);
    put32(out, kHeight);
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(table.size()));
    put32(out, uint32_t(table.size()));
    for (const Rgb& c : table) {
        out.push_back(uint8_t(c.b));
        out.push_back(uint8_t(c.g));
        out.push_back(uint8_t(c.r));
        out.push_back(0);
    }
    for (int y = kHeight - 1; y >= 0; --y)  // bottom-up
        out.insert(out.end(), pixels.begin() + long(y) * kWidth, pixels.begin() + long(y + 1) * kWidth);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make-sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
