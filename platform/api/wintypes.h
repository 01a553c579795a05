// Basic types of the platform: integer widths, typed 16-bit handles, records shared by the services.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using LPSTR = char*;
using LPCSTR = const char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A handle is a 16-bit value, 0 meaning none. Each kind has its own type so that a palette cannot be
// passed where a window is wanted. `h = 0` and `h == 0` work as in C; other integers need `Handle(x)`.
template <class Tag>
struct Handle {
    uint16_t value = 0;
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    explicit constexpr Handle(uint16_t v) : value(v) {}
    explicit constexpr operator bool() const { return value != 0; }
    constexpr bool operator!() const { return value == 0; }
    friend constexpr bool operator==(Handle a, Handle b) { return a.value == b.value; }
    friend constexpr bool operator!=(Handle a, Handle b) { return a.value != b.value; }
};

struct GlobalTag;
struct LocalTag;
struct InstanceTag;
using HGLOBAL = Handle<GlobalTag>;
using HLOCAL = Handle<LocalTag>;
using HINSTANCE = Handle<InstanceTag>;
using HANDLE = HGLOBAL;

// An entry of a module, cast to its own type before it is called.
using FARPROC = void (*)();

// Handles of USER and GDI objects; their services live in user.h and gdi.h.
struct WindowTag;
struct DcTag;
struct PaletteTag;
struct BitmapTag;
struct BrushTag;
struct PenTag;
struct FontTag;
struct MenuTag;
struct CursorTag;
struct IconTag;
struct AccelTag;
using HWND = Handle<WindowTag>;
using HDC = Handle<DcTag>;
using HPALETTE = Handle<PaletteTag>;
using HBITMAP = Handle<BitmapTag>;
using HBRUSH = Handle<BrushTag>;
using HPEN = Handle<PenTag>;
using HFONT = Handle<FontTag>;
using HMENU = Handle<MenuTag>;
using HCURSOR = Handle<CursorTag>;
using HICON = Handle<IconTag>;
using HACCEL = Handle<AccelTag>;

// Files are numbered like DOS file handles; HFILE_ERROR means failure.
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

struct POINT {
    int16_t x = 0;
    int16_t y = 0;
};

struct RECT {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

inline constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
inline constexpr BYTE LOBYTE(WORD v) { return BYTE(v & 0xFF); }
inline constexpr BYTE HIBYTE(WORD v) { return BYTE(v >> 8); }

// Colours as GDI takes them: 0x00bbggrr.
using COLORREF = DWORD;
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
inline constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
inline constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
inline constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// In-memory form of the 40-byte DIB header. Blocks keep the header as little-endian bytes; this struct has
// exactly that layout on the little-endian hosts we build for (checked below), so a locked block may be read
// through it. Bytes that come from files are parsed field by field instead.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "blocks are read through structs: a little-endian host is required"
#endif
