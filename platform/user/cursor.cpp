// Cursors and icons: the system's own pictures, the program's from its resources, the cursor drawn over the
// desktop when a frame is composed, and screenshots.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "gdi_control.h"
#include "wm_internal.h"

namespace wm {

namespace {

using Picture = std::array<char, 32 * 32>;

// A 32x32 picture plus its hot spot, the pixel that sits on the pointer position. DrawCursorOver
// subtracts hotX and hotY from the pointer to find where the picture's top-left corner goes.
struct CursorData {
    int hotX = 0;
    int hotY = 0;
    Picture px{};
};

// Every loaded cursor and icon by handle, plus maps from a load key to the handle made for it.
// Loading the same system id or resource name again returns the first handle instead of making a
// new picture. Cursors and icons draw their handles from the one counter in next.
struct Pictures {
    std::map<uint16_t, CursorData> cursors;
    std::map<uint16_t, Picture> icons;
    std::map<std::string, uint16_t> cursorByKey;
    std::map<std::string, uint16_t> iconByKey;
    // Handles start at 0x0100. After a wrap the counter restarts there, so the null handle 0 is
    // not issued.
    uint16_t next = 0x0100;
};

// A function-local static, created on first use and shared by all loading and drawing.
Pictures& pics() {
    static Pictures p;
    return p;
}

// Copies at most 32 rows of at most 32 characters each. A row that is null, or shorter than 32,
// leaves '.' in the rest. '.' draws as transparent for both cursors and icons. For example, the
// arrow's row "#o#........." sets columns 0 to 2 and leaves columns 3 to 31 clear.
Picture fromRows(const char* const* rows, int count) {
    Picture p;
    p.fill('.');
    for (int y = 0; y < count && y < 32; ++y) {
        if (!rows[y]) continue;
        for (int x = 0; x < 32 && rows[y][x]; ++x) p[size_t(y * 32 + x)] = rows[y][x];
    }
    return p;
}

// Cursor pictures use '#' for black, 'o' for white and '.' for transparent. systemCursor gives the
// arrow its hot spot at (0,0), the tip.
const char* const kArrow[] = {
    "#...........", "##..........", "#o#.........", "#oo#........", "#ooo#.......", "#oooo#......",
    "#ooooo#.....", "#oooooo#....", "#ooooooo#...", "#oooooooo#..", "#ooooo#####.", "#oo#oo#.....",
    "#o#.#oo#....", "##..#oo#....", "#....#oo#...", ".....#oo#...", "......#oo#..", "......#oo#..",
    ".......##...",
};

// 16 columns by 21 rows. systemCursor sets the hot spot at (8,10), near the middle.
const char* const kHourglass[] = {
    "################", "#oooooooooooooo#", "################", ".#oooooooooooo#.", ".#oooooooooooo#.",
    ".#oo########oo#.", "..#oo######oo#..", "...#oo####oo#...", "....#oo##oo#....", ".....#oooo#.....",
    "......#oo#......", ".....#oooo#.....", "....#ooo#ooo#...", "...#oooo#oooo#..", "..#ooooo#ooooo#.",
    ".#oooooo#oooooo#", ".#ooo#######ooo#", ".#o###########o#", "################", "#oooooooooooooo#",
    "################",
};

// 7 columns by 16 rows. The hot spot (3,8) lies on the middle column.
const char* const kIBeam[] = {
    "###.###", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
    "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "###.###",
};

// 15 by 15. The centre pixel (7,7) is left clear, and it is the hot spot.
const char* const kCross[] = {
    ".......#.......", ".......#.......", ".......#.......", ".......#.......", ".......#.......",
    ".......#.......", ".......#.......", "#######.#######", ".......#.......", ".......#.......",
    ".......#.......", ".......#.......", ".......#.......", ".......#.......", ".......#.......",
};

// The hot spot (5,0) is the tip of the arrow.
const char* const kUpArrow[] = {
    ".....#.....", "....#o#....", "...#ooo#...", "..#ooooo#..", ".#ooooooo#.", "#####o#####",
    "....#o#....", "....#o#....", "....#o#....", "....#o#....", "....#o#....", "....###....",
};

// Size cursors: a double arrow along one direction.
Picture doubleArrow(int dx, int dy) {
    // The shaft runs from the centre (15,15) for 10 pixels each way along (dx,dy), with a black
    // pixel on either side. For (1,0), the white shaft is row 15, columns 5 to 25, and the edges
    // are rows 14 and 16.
    Picture p;
    p.fill('.');
    int cx = 15, cy = 15, len = 10;
    // Clips to the 32x32 picture, so edge and head pixels that fall outside are dropped instead of
    // indexing past the array.
    auto put = [&](int x, int y, char c) {
        if (x >= 0 && x < 32 && y >= 0 && y < 32) p[size_t(y * 32 + x)] = c;
    };
    for (int t = -len; t <= len; ++t) {
        put(cx + t * dx, cy + t * dy, 'o');
        // a black edge beside the shaft
        put(cx + t * dx + dy, cy + t * dy - dx, '#');
        put(cx + t * dx - dy, cy + t * dy + dx, '#');
    }
    // For each end, lines k = 1..4 are drawn across the shaft at len-k pixels from the centre,
    // 2k+1 pixels wide, with '#' at both ends of each line. For the right end of (1,0): k=1 is at
    // x=24, rows 14 to 16, and k=4 is at x=21, rows 11 to 19. The head therefore narrows toward
    // the tip.
    for (int end = -1; end <= 1; end += 2)
        for (int k = 1; k <= 4; ++k)
            for (int s = -k; s <= k; ++s) {
                int bx = cx + end * (len - k) * dx, by = cy + end * (len - k) * dy;
                // head across the shaft
                put(bx + s * dy, by - s * dx, (s == -k || s == k) ? '#' : 'o');
            }
    return p;
}

Picture circleIcon(int fill, int outline) {
    Picture p;
    p.fill('.');
    const char hex[] = "0123456789ABCDEF";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double d = std::hypot(x - 15.5, y - 15.5);
            if (d <= 13.5) p[size_t(y * 32 + x)] = hex[fill];
            if (d > 13.5 && d <= 15.0) p[size_t(y * 32 + x)] = hex[outline];
        }
    return p;
}

// Each '#' in rows becomes a 2x2 block of colour index color at (x0+2x, y0+2y). Other characters
// leave the picture as it is, and blocks past the 32x32 edge are dropped. For example, kBang at
// x0=14 covers columns 14 to 17.
void glyph(Picture& p, const char* const* rows, int count, int color, int x0, int y0) {
    const char hex[] = "0123456789ABCDEF";
    for (int y = 0; y < count; ++y)
        for (int x = 0; rows[y][x]; ++x)
            if (rows[y][x] == '#')
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int px = x0 + 2 * x + dx, py = y0 + 2 * y + dy;
                        if (px >= 0 && px < 32 && py >= 0 && py < 32) p[size_t(py * 32 + px)] = hex[color];
                    }
}

// Glyph patterns for glyph(). Only '#' marks a pixel.
const char* const kQuestion[] = {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."};
const char* const kBang[] = {"##", "##", "##", "##", "##", "..", "##"};
const char* const kInfo[] = {"##", "..", "##", "##", "##", "##", "##"};
const char* const kCrossX[] = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};

// Ids 32513 to 32516 get a filled disc with a glyph scaled on top. Any other id gets the small
// window picture. LoadIcon only passes ids 32512 to 32516 here, so 32512 ends up with the window
// picture.
Picture systemIconPicture(uintptr_t id) {
    switch (id) {
        case 32513: {  // hand: a red stop disc with a white cross
            Picture p = circleIcon(9, 0);
            glyph(p, kCrossX, 5, 15, 11, 11);
            return p;
        }
        case 32514: {  // question
            Picture p = circleIcon(15, 0);
            glyph(p, kQuestion, 8, 12, 11, 8);
            return p;
        }
        case 32515: {  // exclamation
            Picture p = circleIcon(11, 0);
            glyph(p, kBang, 7, 0, 14, 9);
            return p;
        }
        case 32516: {  // asterisk: information
            Picture p = circleIcon(12, 0);
            glyph(p, kInfo, 7, 15, 14, 9);
            return p;
        }
        // A frame from (2,3) to (29,28) outlined in '0'. Rows 4 to 8 are a '4' title band, row 9
        // is a '0' line under it, and the rest is 'F'.
        default: {  // application: a small window
            Picture p;
            p.fill('.');
            for (int y = 3; y < 29; ++y)
                for (int x = 2; x < 30; ++x) {
                    char c = 'F';
                    if (y < 9) c = '4';
                    if (y == 3 || y == 28 || x == 2 || x == 29 || y == 9) c = '0';
                    p[size_t(y * 32 + x)] = c;
                }
            return p;
        }
    }
}

// The comma operator lets each case set the picture and the hot spot in one statement. 32640 and
// 32641 share the horizontal double arrow. Any id not listed, 32512 included, gets the arrow.
CursorData systemCursor(uintptr_t id) {
    CursorData c;
    switch (id) {
        case 32514: c.px = fromRows(kHourglass, 21), c.hotX = 8, c.hotY = 10; break;
        case 32513: c.px = fromRows(kIBeam, 16), c.hotX = 3, c.hotY = 8; break;
        case 32515: c.px = fromRows(kCross, 15), c.hotX = 7, c.hotY = 7; break;
        case 32516: c.px = fromRows(kUpArrow, 12), c.hotX = 5, c.hotY = 0; break;
        case 32640:
        case 32641: c.px = doubleArrow(1, 0); c.hotX = 15, c.hotY = 15; break;
        case 32642: c.px = doubleArrow(1, 1), c.hotX = 15, c.hotY = 15; break;
        case 32643: c.px = doubleArrow(1, -1), c.hotX = 15, c.hotY = 15; break;
        case 32644: c.px = doubleArrow(1, 0), c.hotX = 15, c.hotY = 15; break;
        case 32645: c.px = doubleArrow(0, 1), c.hotX = 15, c.hotY = 15; break;
        default: c.px = fromRows(kArrow, 19), c.hotX = 0, c.hotY = 0; break;
    }
    return c;
}

// Returns the current counter and advances it. When next overflows from 0xFFFF to 0, it is reset
// to 0x0100.
uint16_t newPictureHandle() {
    Pictures& p = pics();
    uint16_t h = p.next++;
    if (p.next == 0) p.next = 0x0100;
    return h;
}

// Sixteen colours as 0xRRGGBB, indexed by the value of an icon's hex digit character.
const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Returns -1 for any character that is not a hex digit. DrawIconAt treats that as transparent.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// A null instance sends LoadIcon down its built-in picture path.
HICON SystemIcon(LPCSTR id) { return LoadIcon(HINSTANCE(), id); }

// An unknown handle draws nothing. Each hex digit is looked up in kVga, and the 0xRRGGBB value is
// split into bytes for RGB(). Every opaque pixel is one SetPixel call.
void DrawIconAt(HDC dc, int x, int y, HICON icon) {
    auto it = pics().icons.find(icon.value);
    if (it == pics().icons.end()) return;
    for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px) {
            int v = hexValue(it->second[size_t(py * 32 + px)]);
            if (v < 0) continue;
            uint32_t c = kVga[v];
            SetPixel(dc, x + px, y + py, RGB(BYTE(c >> 16), BYTE(c >> 8), BYTE(c)));
        }
}

// pixels is row-major 0xRRGGBB, width per row. Nothing is drawn while the ShowCursor count is
// negative or no shape is set. '~' inverts the pixel underneath, and parts off the frame are
// skipped.
void DrawCursorOver(std::vector<uint32_t>& pixels, int width, int height) {
    State& s = S();
    if (s.cursorCount < 0 || !s.cursorShape) return;
    auto it = pics().cursors.find(s.cursorShape.value);
    if (it == pics().cursors.end()) return;
    const CursorData& c = it->second;
    // For example, the pointer at (100,50) with the hourglass hot spot (8,10) puts the picture's
    // corner at (92,40).
    int x0 = s.cursor.x - c.hotX, y0 = s.cursor.y - c.hotY;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int sx = x0 + x, sy = y0 + y;
            if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            uint32_t& p = pixels[size_t(sy) * size_t(width) + size_t(sx)];
            switch (c.px[size_t(y * 32 + x)]) {
                case '#': p = 0x000000; break;
                case 'o': p = 0xFFFFFF; break;
                case '~': p = ~p & 0xFFFFFF; break;
                default: break;
            }
        }
}

void UpdateCursorForMove() {}

}  // namespace wm

using namespace wm;

// A null instance with an integer id from 32512 to 32645 builds a built-in cursor keyed
// "#sys<id>". A null instance with any other id yields a null handle. With an instance, integer
// ids and names both go to the program's cursor resources through ResourceKey.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    Pictures& p = pics();
    std::string key;
    CursorData data;
    if (!instance || IS_INTRESOURCE(name)) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (id < 32512 || id > 32645) {
            if (!instance) return HCURSOR();
        }
        if (!instance) {
            key = "#sys" + std::to_string(id);
            data = systemCursor(id);
        }
    }
    if (key.empty()) {
        key = ResourceKey(name);
        const CursorTemplate* t = FindCursorResource(key);
        if (!t) return HCURSOR();
        // The hot spot is clamped to 0..31 so it stays inside the picture.
        data.hotX = std::clamp(t->hotX, 0, 31);
        data.hotY = std::clamp(t->hotY, 0, 31);
        data.px = fromRows(t->rows, 32);
    }
    // The picture is built before the cache check. A repeated load throws the new copy away and
    // returns the handle from the first load.
    auto it = p.cursorByKey.find(key);
    if (it != p.cursorByKey.end()) return HCURSOR(it->second);
    uint16_t h = newPictureHandle();
    p.cursors[h] = data;
    p.cursorByKey[key] = h;
    return HCURSOR(h);
}

// A null instance accepts only integer ids 32512 to 32516. A string name becomes id 0 and fails.
// With an instance, the name is looked up among the icon resources.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    Pictures& p = pics();
    std::string key;
    Picture pic;
    if (!instance) {
        uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 0;
        if (id < 32512 || id > 32516) return HICON();
        key = "#sys" + std::to_string(id);
        pic = systemIconPicture(id);
    } else {
        key = ResourceKey(name);
        const IconTemplate* t = FindIconResource(key);
        if (!t) return HICON();
        pic = fromRows(t->rows, 32);
    }
    auto it = p.iconByKey.find(key);
    if (it != p.iconByKey.end()) return HICON(it->second);
    uint16_t h = newPictureHandle();
    p.icons[h] = pic;
    p.iconByKey[key] = h;
    return HICON(h);
}

// A non-null handle that is not a loaded cursor is refused, and the shape stays as it was. The
// previous shape is returned either way. A null handle is accepted and hides the cursor from
// DrawCursorOver.
HCURSOR SetCursor(HCURSOR cursor) {
    State& s = S();
    HCURSOR old = s.cursorShape;
    if (cursor && !pics().cursors.count(cursor.value)) return old;
    s.cursorShape = cursor;
    return old;
}

HCURSOR GetCursor() { return S().cursorShape; }

// The cursor shows while the count is 0 or more. Starting from 0, two hides give -2, and it then
// takes two shows to bring it back.
int ShowCursor(BOOL show) {
    State& s = S();
    s.cursorCount += show ? 1 : -1;
    return s.cursorCount;
}

// DrawIconAt would return silently on an unknown handle, so the check here turns that case into a
// FALSE result.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!pics().icons.count(icon.value)) return FALSE;
    DrawIconAt(dc, x, y, icon);
    return TRUE;
}

// ---- Frames and screenshots ------------------------------------------------------------------------------

void PlatformComposeFrame(std::vector<uint32_t>& pixels, int& width, int& height, bool withCursor) {
    // Pending frame and desktop drawing is flushed first, so the pixels read next include it.
    State& s = S();
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    std::vector<uint8_t> rgb;
    // GdiScreenRgb gives 3 bytes per pixel and sets the size. Each pixel is packed into 0xRRGGBB
    // for the cursor overlay and the PNG writer.
    GdiScreenRgb(rgb, width, height);
    pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    // The cursor is drawn on this copy only; the screen itself is not touched.
    if (withCursor) DrawCursorOver(pixels, width, height);
}

// Writes an 8-bit RGB PNG. Returns false for an empty frame, a file that cannot be opened, a
// libpng error or a failed close.
bool PlatformScreenshot(const std::string& path, bool withCursor) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    PlatformComposeFrame(pixels, w, h, withCursor);
    if (w <= 0 || h <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // volatile because it is changed after setjmp and read after a longjmp; a non-volatile local
    // changed that way would have an indeterminate value.
    volatile bool ok = png && info;
    std::vector<uint8_t> row(size_t(w) * 3);
    // setjmp returns 0 when first called. A libpng error jumps back here with a nonzero value,
    // which lands in the else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
                row[size_t(x) * 3] = uint8_t(p >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Frees the write struct, and the info struct when it was created.
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // fclose is checked because buffered data is only flushed there, so a failed flush also
    // reports failure.
    return std::fclose(f) == 0 && ok;
}
