// GDI's own records: objects behind generation-checked handles, pixel surfaces, contexts, the display.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font.h"
#include "gdi_internal.h"
#include "platform_control.h"

namespace gdi {

// ---- Pixel surfaces --------------------------------------------------------------------------------------
// Every drawing target is a Surface: the screen, device bitmaps, printer pages. A pixel is a device value:
// at 1 bit 0 black / 1 white; at 4 bits a VGA colour number; at 8 bits a system palette index (one byte per
// pixel for all three); at 24 bits a COLORREF-ordered 0x00bbggrr value in 32 bits.
struct Surface {
    int width = 0;
    int height = 0;
    int bits = 8;  // 1, 4, 8 or 24
    std::vector<uint8_t> data;
    PlatformMemoryReservation memory;  // a device bitmap's data counts against the memory budget

    bool allocate(int w, int h, int b);
    int bytesPerPixel() const { return bits == 24 ? 4 : 1; }
    uint32_t mask() const { return bits == 24 ? 0xFFFFFFu : (1u << bits) - 1; }
    uint8_t* row8(int y) { return data.data() + size_t(y) * size_t(width); }
    const uint8_t* row8(int y) const { return data.data() + size_t(y) * size_t(width); }
    uint32_t* row32(int y) { return reinterpret_cast<uint32_t*>(data.data()) + size_t(y) * size_t(width); }
    const uint32_t* row32(int y) const {
        return reinterpret_cast<const uint32_t*>(data.data()) + size_t(y) * size_t(width);
    }
    uint32_t get(int x, int y) const { return bits == 24 ? row32(y)[x] : row8(y)[x]; }
    void set(int x, int y, uint32_t v) {
        if (bits == 24) row32(y)[x] = v;
        else row8(y)[x] = uint8_t(v);
    }
};

struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
inline IRect Intersect(const IRect& a, const IRect& b) {
    return IRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// ---- Objects ---------------------------------------------------------------------------------------------
enum class Kind : uint8_t { None, Dc, Bitmap, Palette, Brush, Pen, Font };

struct Object {
    virtual ~Object() = default;
    Kind kind = Kind::None;
    bool stock = false;
    int selections = 0;  // how many contexts hold it
};

struct BitmapObj : Object {
    Surface surface;
    int planes = 1;
    int bitsPixel = 1;
    uint16_t selectedInto = 0;  // the memory context holding it
    POINT dimension{};
};

struct PaletteObj : Object {
    std::vector<PALETTEENTRY> entries;
    // Device value for each entry after the last realization (system index, or VGA colour on the 16-colour
    // device); valid while xlatEpoch matches the display's realization epoch or the palette is default.
    std::vector<uint8_t> xlat;
    bool realized = false;
    bool isDefault = false;
    uint32_t serial = 0;   // unique for the life of the program, unlike handles
    uint32_t version = 1;  // changes with the entries
    // Nearest entry for each 6-6-6 colour cell, filled on demand (0xFFFF unknown).
    std::vector<uint16_t> cells;
    uint32_t cellsVersion = 0;
};

struct BrushObj : Object {
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

struct PenObj : Object {
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

LOGFONT DescribeFont(const BitmapFont& face);  // the logical font that gives `face`

struct FontObj : Object {
    const BitmapFont* face = nullptr;
    LOGFONT log{};  // as asked for
};

struct DcState {
    int mapMode = MM_TEXT;
    POINT winOrg{}, winExt{1, 1}, vpOrg{}, vpExt{1, 1};
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    uint16_t brush = 0, pen = 0, font = 0, bitmap = 0, palette = 0;
    bool paletteBackground = false;
    bool hasClip = false;
    std::vector<IRect> clip;  // application clip in device coordinates
    POINT position{};
};

struct PrinterPage;

struct DcObj : Object {
    enum class Type { Screen, Window, Memory, Printer, Info } type = Type::Screen;
    HWND window{};
    POINT origin{};              // where device (0, 0) lies on the surface
    std::vector<IRect> visible;  // surface coordinates
    DcState st;
    std::vector<DcState> saved;
    std::shared_ptr<PrinterPage> printer;
};

// Looks an object up by handle and kind; nullptr for 0, stale or wrong-kind handles.
Object* Find(uint16_t handle, Kind kind);
template <class T>
T* FindAs(uint16_t handle, Kind kind) {
    return static_cast<T*>(Find(handle, kind));
}
inline DcObj* FindDc(HDC h) { return FindAs<DcObj>(h.value, Kind::Dc); }
inline BitmapObj* FindBitmap(HBITMAP h) { return FindAs<BitmapObj>(h.value, Kind::Bitmap); }
inline PaletteObj* FindPalette(HPALETTE h) { return FindAs<PaletteObj>(h.value, Kind::Palette); }
uint16_t AddObject(std::unique_ptr<Object> object);  // 0 when the table is full
bool RemoveObject(uint16_t handle);
Kind KindOf(uint16_t handle);

// ---- The display -----------------------------------------------------------------------------------------
struct Display {
    Surface screen;
    bool palettized = true;  // 256 colours with a system palette; else 16 fixed VGA colours
    std::array<PALETTEENTRY, 256> sys{};
    std::array<uint8_t, 256> owner{};  // 0 free, 1 static, 2 foreground, 3 background
    UINT use = SYSPAL_STATIC;
    uint32_t epoch = 1;  // changes whenever system entries change or are released
    std::array<PALETTEENTRY, 256> before{};  // colours the screen showed before the last change
    bool beforeValid = false;
    bool updatedSinceBefore = false;
    bool drawnSinceBefore = false;  // pixels drawn against the palette as it is now
    uint16_t foreground = 0;  // the palette realized in the foreground
    uint64_t generation = 1;
    uint16_t stockDefaultPalette = 0;
    uint16_t stockBitmap = 0;  // the 1 x 1 monochrome bitmap of a new memory context
    std::array<uint16_t, 17> stock{};
    std::function<void(HWND)> changedHook, changingHook;
    std::function<bool(HWND)> foregroundQuery;
};
Display& Dsp();  // initialises the display on first use

extern const std::array<RGBQUAD, 16> kVgaColors;
extern const std::array<PALETTEENTRY, 20> kStaticColors;  // entries 0-9, then 246-255
inline int StaticIndex(int k) { return k < 10 ? k : 236 + k; }

// Colour helpers.
inline uint32_t Dist2(int r1, int g1, int b1, int r2, int g2, int b2) {
    int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return uint32_t(dr * dr + dg * dg + db * db);
}
uint8_t NearestVga(uint8_t r, uint8_t g, uint8_t b);
uint8_t NearestSystem(uint8_t r, uint8_t g, uint8_t b, bool staticOnly);
uint16_t NearestPaletteEntry(PaletteObj& palette, uint8_t r, uint8_t g, uint8_t b);
inline bool IsWhiteish(uint8_t r, uint8_t g, uint8_t b) { return r * 30 + g * 59 + b * 11 >= 12800; }

// The device value the entry of a palette stands for on a surface of `bits`; realizes nothing.
uint32_t PaletteEntryPixel(PaletteObj& palette, int index, int bits);
void EnsureXlat(PaletteObj& palette);
uint32_t NextPaletteSerial();
// The palette selected in a context (the default palette when none is).
PaletteObj& DcPalette(DcObj& dc);
// A colour value the program gives (RGB, PALETTEINDEX, PALETTERGB) as a device value on `bits`.
uint32_t ColorToPixel(DcObj& dc, COLORREF color, int bits);
// The colour a device value shows on a surface of `bits`.
COLORREF PixelToColor(uint32_t pixel, int bits);
void TouchScreen();

// ---- Contexts --------------------------------------------------------------------------------------------
uint16_t NewDc(DcObj::Type type);
Surface* DcSurface(DcObj& dc);  // nullptr for an information context
Surface* PrinterSurface(DcObj& dc);
int PrinterCaps(DcObj& dc, int index);
void ClosePrinter(DcObj& dc);
// A finished document for a queue of the host's printing system (CUPS); an empty queue is its default one.
struct PrintQueueJob {
    std::string queue;
    int copies = 1;
    std::string title;
    std::string file;
};
// Runs "lp" on the job and waits for it; false, with the reason in `why`, when lp cannot run or refuses it.
bool SendToPrintQueue(const PrintQueueJob& job, std::string& why);
// Clip rectangles in surface coordinates: visible area and application clip.
std::vector<IRect> DcClip(DcObj& dc);
POINT ToDevice(const DcObj& dc, int x, int y);
// A logical rectangle given by corner and extent, as device coordinates (left/top inclusive).
IRect ToDeviceRect(const DcObj& dc, int x, int y, int w, int h);
void NoteDraw(DcObj& dc);

// ---- Raster operations -----------------------------------------------------------------------------------
inline bool RopUsesSource(DWORD rop) { return ((rop >> 2) ^ rop) & 0x330000; }
inline bool RopUsesPattern(DWORD rop) { return ((rop >> 4) ^ rop) & 0x0F0000; }
// Bitwise ternary operation over 32-bit values.
inline uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    if (code & 0x01) r |= ~p & ~s & ~d;
    if (code & 0x02) r |= ~p & ~s & d;
    if (code & 0x04) r |= ~p & s & ~d;
    if (code & 0x08) r |= ~p & s & d;
    if (code & 0x10) r |= p & ~s & ~d;
    if (code & 0x20) r |= p & ~s & d;
    if (code & 0x40) r |= p & s & ~d;
    if (code & 0x80) r |= p & s & d;
    return r;
}
// Writes `count` source values (already in the surface's format) at (x, y) through the operation.
void RopSpan(Surface& s, int x, int y, int count, const uint32_t* src, uint32_t pattern, uint8_t code);
void FillSpan(Surface& s, int x, int y, int count, uint32_t pattern, uint8_t code);

// ---- DIB rows --------------------------------------------------------------------------------------------
// How a DIB's colours become device values on one surface format: a table for 1, 4 and 8-bit DIBs, a
// cached colour match for 24-bit DIBs.
struct DibXlat {
    int dibBits = 8;
    int dstBits = 8;
    std::array<uint32_t, 256> table{};
    PaletteObj* palette = nullptr;  // for 24-bit DIBs on palette and VGA targets
    // 24-bit DIBs on the palette device: the palette's cell table and each entry's device value.
    const uint16_t* cells = nullptr;
    std::vector<uint32_t> entryPixel;
};
// Prepares the palette's 6-6-6 cell table (see NearestPaletteEntry); cells hold an entry, or
// kCellOccupied / kCellUnknown.
constexpr uint16_t kCellUnknown = 0xFFFF, kCellOccupied = 0xFFFE;
void EnsureCells(PaletteObj& palette);
bool MakeDibXlat(DcObj& dc, const BITMAPINFO* info, UINT usage, int dstBits, DibXlat& out);
// Converts `count` pixels of a DIB row starting at pixel `x0` into device values.
void DibRowToPixels(const uint8_t* row, int x0, int count, const DibXlat& x, uint32_t* out);
uint32_t Rgb24ToPixel(uint8_t r, uint8_t g, uint8_t b, const DibXlat& x);

// Reads the header fields GDI uses from a BITMAPINFO (40-byte or 12-byte core header).
struct DibDesc {
    int width = 0;
    int height = 0;
    int bits = 0;
    DWORD compression = BI_RGB;
    DWORD sizeImage = 0;
    UINT colors = 0;       // colour table entries
    bool core = false;     // 12-byte header with RGBTRIPLE entries
    DWORD stride = 0;
};
bool DescribeDib(const BITMAPINFO* info, DibDesc& out);

}  // namespace gdi
