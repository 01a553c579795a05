// GDI services: device contexts, the display and its palette manager, logical palettes, device bitmaps,
// DIB <-> device conversions (RLE4 and RLE8 included), raster operations, text in the display's bitmap fonts,
// printer contexts and escapes.
#pragma once

#include "wintypes.h"

// ---- Generic GDI object handle ---------------------------------------------------------------------------
// What GetStockObject returns and what DeleteObject and GetObject take. It converts to and from each typed
// GDI handle; used with the wrong kind of object it fails like a 0 handle.
struct HGDIOBJ {
    uint16_t value = 0;
    constexpr HGDIOBJ() = default;
    constexpr HGDIOBJ(std::nullptr_t) {}
    explicit constexpr HGDIOBJ(uint16_t v) : value(v) {}
    constexpr HGDIOBJ(HBITMAP h) : value(h.value) {}
    constexpr HGDIOBJ(HBRUSH h) : value(h.value) {}
    constexpr HGDIOBJ(HPEN h) : value(h.value) {}
    constexpr HGDIOBJ(HFONT h) : value(h.value) {}
    constexpr HGDIOBJ(HPALETTE h) : value(h.value) {}
    constexpr operator HBITMAP() const { return HBITMAP(value); }
    constexpr operator HBRUSH() const { return HBRUSH(value); }
    constexpr operator HPEN() const { return HPEN(value); }
    constexpr operator HFONT() const { return HFONT(value); }
    constexpr operator HPALETTE() const { return HPALETTE(value); }
    explicit constexpr operator bool() const { return value != 0; }
    constexpr bool operator!() const { return value == 0; }
    friend constexpr bool operator==(HGDIOBJ a, HGDIOBJ b) { return a.value == b.value; }
};

// ---- Records ---------------------------------------------------------------------------------------------
#pragma pack(push, 2)
// The 14-byte record of a device bitmap. bmBits is a 32-bit far pointer in the original record; here it is
// always 0 (bits are reached through GetDIBits and GetBitmapBits).
struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    DWORD bmBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAP) == 14);

// Assembled by the caller with room for palNumEntries entries (the usual 8 + 4 × n bytes).
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    int16_t lfHeight;  // > 0: the cell height; < 0: the character (em) height; 0: the usual size
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
};

// ---- Constants -------------------------------------------------------------------------------------------
// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;

// Font weights and pitches.
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Map modes: MM_TEXT maps one logical unit to one pixel; MM_ANISOTROPIC scales by window and viewport
// extents.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;

// Raster operations: bits 16-23 hold the truth table of the operation over pattern, source and destination.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// GetDeviceCaps indices and bits.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;

constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// Palettes.
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;
constexpr UINT SYSPAL_ERROR = 0;
constexpr UINT SYSPAL_STATIC = 1;
constexpr UINT SYSPAL_NOSTATIC = 2;
constexpr WORD kLogPaletteVersion = 0x300;

// COLORREF forms that name palette entries: PALETTEINDEX picks an entry of the selected logical palette,
// PALETTERGB the entry nearest to the colour.
inline constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
inline constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// DIBs.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 0x04;

// Brush and pen styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_NULL = 5;

// Text.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Clip results.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Printer escapes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int SET_BOUNDS = 4109;
constexpr int SP_ERROR = -1;

// The abort procedure handed over with SETABORTPROC: return TRUE to go on printing.
using ABORTPROC_T = BOOL (*)(HDC dc, int code);

// ---- Printer settings: what a printer driver's set-up keeps and CreateDC takes back --------------------------
constexpr DWORD DM_ORIENTATION = 0x0001;
constexpr DWORD DM_PAPERSIZE = 0x0002;
constexpr DWORD DM_COPIES = 0x0100;
constexpr DWORD DM_PRINTQUALITY = 0x0400;
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_A4 = 9;
// EXTDEVICEMODE modes.
constexpr WORD DM_UPDATE = 1;
constexpr WORD DM_COPY = 2;
constexpr WORD DM_PROMPT = 4;
constexpr WORD DM_MODIFY = 8;

struct DEVMODE {
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;  // DM_* bits: which of the fields below hold a value
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength;
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;  // dots per inch
};

// A printer driver's set-up entry "EXTDEVICEMODE": with no output, the size of its settings; otherwise,
// with DM_PROMPT, its dialog's result (IDOK or IDCANCEL), the settings (`input` with DM_MODIFY) copied to
// `output` with DM_COPY.
using EXTDEVICEMODE_T = int (*)(HWND window, HINSTANCE driver, DEVMODE* output, LPCSTR device, LPCSTR port,
                                const DEVMODE* input, LPCSTR profile, WORD mode);

// ---- Device contexts -------------------------------------------------------------------------------------
// GetDC/ReleaseDC belong to USER. GetDC of no window gives a context for the whole screen.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

HDC CreateCompatibleDC(HDC dc);  // a memory context holding a 1 × 1 monochrome bitmap; 0 dc: the screen
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);  // -1: the most recent
int GetDeviceCaps(HDC dc, int index);
int Escape(HDC dc, int escape, int inCount, const void* inData, void* outData);

// ---- Coordinates -----------------------------------------------------------------------------------------
// The Set functions return the previous pair as MAKELONG(x, y).
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD GetWindowExt(HDC dc);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD GetViewportOrg(HDC dc);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetViewportExt(HDC dc);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Clipping (logical coordinates) ----------------------------------------------------------------------
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* out);
BOOL RectVisible(HDC dc, const RECT* rect);
BOOL PtVisible(HDC dc, int x, int y);

// ---- Attributes ------------------------------------------------------------------------------------------
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT flags);
UINT GetTextAlign(HDC dc);
COLORREF GetNearestColor(HDC dc, COLORREF color);

// ---- Objects ---------------------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int which);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(int style, int width, COLORREF color);
// The display has bitmap fonts only: "System" (bold, proportional, 16 pixels), "Helv" at 8, 10 and 12 points
// in normal and bold weight, and the fixed-pitch 8 × 16 font (FIXED_PITCH, "Fixedsys", "Terminal",
// "Courier"). A request gets the nearest of them; other faces take Helv, and italic, strike-out, width
// and escapement are not drawn.
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR face);
int GetTextFace(HDC dc, int count, char* face);
// Selecting returns the previous object of that kind (0 on failure). A bitmap can be selected only into
// a memory context and into one context at a time.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN SelectObject(HDC dc, HPEN pen);
HFONT SelectObject(HDC dc, HFONT font);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting a stock object, or a bitmap, brush, pen or font selected into a context, does nothing and returns
// FALSE. A palette may be deleted while selected: the context falls back to the default palette.
BOOL DeleteObject(HGDIOBJ object);
// Copies at most `count` bytes of the object's record: BITMAP (14 bytes), the palette's entry count (a
// WORD), LOGBRUSH, LOGPEN. Returns the bytes copied, 0 for a bad handle.
int GetObject(HGDIOBJ object, int count, void* out);

// ---- Palettes --------------------------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// Background FALSE realizes the palette in the foreground: it may take every non-static system entry.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// Number of system palette entries whose colour changed.
UINT RealizePalette(HDC dc);
BOOL UnrealizeObject(HGDIOBJ object);
// Entries copied; on a device without a palette the 16 fixed colours are the "system palette".
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);
UINT SetSystemPaletteUse(HDC dc, UINT use);  // previous use, SYSPAL_ERROR on a device without palette
UINT GetSystemPaletteUse(HDC dc);
// Remaps the pixels of the context's area from the colours they showed before the last system palette
// change to the nearest colours the system palette holds now.
int UpdateColors(HDC dc);

// ---- Bitmaps ---------------------------------------------------------------------------------------------
// `bits` (or 0) are rows of bmWidthBytes (even) per plane, planes of a row one after another.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* out);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
DWORD SetBitmapDimension(HBITMAP bitmap, int x, int y);

// DIBs. `bits` hold BI_RGB rows, or for BI_RLE8 / BI_RLE4 a stream of biSizeImage bytes. With
// DIB_PAL_COLORS the colour table holds 16-bit indices into the context's logical palette.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Scans counted from the bottom of the DIB; returns the number of scans set, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT numScans, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Converts the bitmap to a DIB of info's biBitCount (1, 4, 8 or 24) and biCompression (BI_RGB, BI_RLE8 with 8
// bits, BI_RLE4 with 4 bits). Without bits it only completes the header (biSizeImage) and fills the colour
// table. With bits, BI_RGB writes numScans rows; RLE writes at most biSizeImage bytes (the capacity) and
// sets biSizeImage to the length of the stream. Returns the scans converted, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT numScans, void* bits, BITMAPINFO* info, UINT usage);
// Draws scans startScan .. startScan + numScans - 1 (counted from the bottom of a DIB of biHeight rows)
// where they fall in the destination rectangle. Returns the scans drawn.
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY, UINT startScan,
                      UINT numScans, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Drawing ---------------------------------------------------------------------------------------------
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// Negative widths and heights extend to the left and upwards from (x, y).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// ---- Text ------------------------------------------------------------------------------------------------
// Text in the context's font (the system font unless another is selected), Latin-1 from the space on; other
// bytes show the default character, an open box. Underlined fonts draw a line below the baseline.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int16_t* dx);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);  // MAKELONG(width, height)
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out);
