// lumora-icon-png DIR: draws the program's icon resource as the platform shows it and writes it, scaled
// by nearest neighbour, as DIR/NxN/apps/lumora.png for the hicolor icon theme.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform_control.h"
#include "resources/resources.h"
#include "windows.h"

namespace {

// Each size gets its own NxN folder; the icon is drawn once and scaled to each size.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// RGBA rows of the icon: pixels that differ when drawn over black and over white are transparent.
std::vector<uint8_t> drawIcon(int size) {
    RegisterLumoraResources();
    HICON icon = LoadIcon(HINSTANCE(uint16_t(1)), "SHOWICON");
    // GetDC of no window gives a screen context; the icon is drawn at its origin and read back
    // pixel by pixel.
    HDC dc = GetDC(HWND());
    std::vector<COLORREF> over[2];
    const DWORD fills[2] = {BLACKNESS, WHITENESS};
    // Pass 0 fills with black and pass 1 with white before drawing, so over[pass] holds size x
    // size colours, row by row, for each background.
    for (int pass = 0; pass < 2; ++pass) {
        PatBlt(dc, 0, 0, size, size, fills[pass]);
        DrawIcon(dc, 0, 0, icon);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) over[pass].push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(HWND(), dc);
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < over[0].size(); ++i) {
        COLORREF c = over[0][i];
        // A pixel the icon covers looks the same over both backgrounds. One that shows the
        // background, black then white, gets alpha 0.
        bool opaque = c == over[1][i];
        rgba.insert(rgba.end(), {GetRValue(c), GetGValue(c), GetBValue(c), uint8_t(opaque ? 255 : 0)});
    }
    return rgba;
}

bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int size) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On a libpng error, control jumps back to setjmp, which then returns nonzero. ok becomes
    // false and the structs are still destroyed.
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows go top to bottom, each taking size x 4 bytes of the RGBA vector.
        for (int y = 0; y < size; ++y)
            png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(size) * 4]));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose is checked as well, so a failed final flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora-icon-png DIR\n");
        return 2;
    }
    PlatformInit();
    // The icon is drawn as a square at the system icon width.
    const int source = GetSystemMetrics(SM_CXICON);
    const std::vector<uint8_t> icon = drawIcon(source);
    for (int size : kSizes) {
        std::vector<uint8_t> scaled;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Nearest neighbour: output (x, y) reads source (x * source / size, y * source /
                // size). With source 32 and size 48, x = 47 reads column 31.
                const uint8_t* p = &icon[(size_t(y * source / size) * size_t(source) + size_t(x * source / size)) * 4];
                scaled.insert(scaled.end(), p, p + 4);
            }
        std::filesystem::path folder = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" +
                                                                         std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        if (!writePng(folder / "lumora.png", scaled, size)) {
            std::fprintf(stderr, "lumora-icon-png: cannot write %s\n", (folder / "lumora.png").c_str());
            // The first size that fails ends the run; sizes already written are left in place.
            return 1;
        }
    }
    return 0;
}
