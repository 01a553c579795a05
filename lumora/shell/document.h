// The document: the one image the program holds, its handles and flags, and the control of long operations.
#pragma once

#include <string>

#include "control/operation_control.h"
#include "formats/bitmap_file.h"
#include "windows.h"

// ---- Document handles: 0 when absent; DiscardDocument frees them all ----------------------------------
extern HGLOBAL ImageDib;             // PackedDib with pixels; may be 0 while an image is drawn from its file
extern HGLOBAL DisplayInfo;          // InfoBlock for display, or the very block of ImageDib
extern HPALETTE ImagePalette;
extern HPALETTE OldPalette;
extern HBITMAP DisplayBitmap;
extern HGLOBAL GrayInfo;
extern HGLOBAL SavedColorTable;
extern HGLOBAL QuickDitherTable;     // movable global block, ColorCount x 16 bytes
extern HGLOBAL PendingResizeResult;

// ---- Document flags and values (16-bit); the file-kind flags and GifDecodePending: formats/bitmap_file.h
extern int16_t ImageLoaded;
extern int16_t DibPalColors;
extern int16_t ImageDibCompressed;
extern int16_t ReopenEnabled;

// A dithering resize postponed to the next paint; pending while `count` is not 0.
struct DeferredDitherRecord {
    const RGBQUAD* colors = nullptr;
    int16_t count = 0;
    int16_t width = 0;
    int16_t height = 0;
};
extern DeferredDitherRecord DeferredDither;

constexpr int kFileNameSize = 128;
extern char CurrentFileName[kFileNameSize];
extern int32_t ImageDataOffset;
extern RECT SelectionRect;
extern int16_t AdjustChannels;  // bit 0 blue, bit 1 green, bit 2 red

// ---- Menus of the busy state (its flags: control/operation_control.h) ----------------------------------
extern HMENU BusyMenu;
extern HMENU SavedMenu;

// ---- Program-wide values -------------------------------------------------------------------------------
extern HINSTANCE AppInstance;
extern char HelpFilePath[kFileNameSize];
extern int16_t ScreenWidth;
extern int16_t ScreenHeight;
extern int16_t UseDisplayBitmaps;
extern int16_t SixteenColorDisplay;
extern int16_t SlideShowActive;

// Frees every handle of the document and leaves it empty; the file name and file-kind flags stay.
// A block named by two handles (DisplayInfo being the very block of ImageDib) is freed once.
void DiscardDocument();

// Frees a global block of the document and sets its handle to 0 in the same step.
void FreeDocumentBlock(HGLOBAL& handle);

// The document invariants that can be checked at any moment, for tests: "" when they hold, else what
// is wrong. (ImageLoaded implies DisplayInfo; DisplayBitmap implies ImageDib; every handle that is not 0
// names a live block; an empty document holds no display objects.)
std::string DocumentInvariantViolations();

// Lets one waiting paint through, so the window repaints behind a closed dialog before long work.
void ServeOnePaint();
