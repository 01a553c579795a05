// The document's state, its discarding, and the one warning-message routine.
#include "document.h"

#include <cstdarg>

#include "gdi_objects.h"

HGLOBAL ImageDib;
HGLOBAL DisplayInfo;
HPALETTE ImagePalette;
HPALETTE OldPalette;
HBITMAP DisplayBitmap;
HGLOBAL GrayInfo;
HGLOBAL SavedColorTable;
HGLOBAL QuickDitherTable;
HGLOBAL PendingResizeResult;

int16_t ImageLoaded;
int16_t DibPalColors;
int16_t ImageDibCompressed;
int16_t FileIsGif;
int16_t FileIsPcx;
int16_t GifDecodePending;
int16_t ReopenEnabled;
DeferredDitherRecord DeferredDither;

char CurrentFileName[kFileNameSize];
int32_t ImageDataOffset;
RECT SelectionRect;
int16_t AdjustChannels = 7;

int16_t Busy;
int16_t StopRequested;
int16_t QuitRequested;
HMENU BusyMenu;
HMENU SavedMenu;

HINSTANCE AppInstance;
HWND MainWindow;
char HelpFilePath[kFileNameSize];
int16_t ScreenWidth;
int16_t ScreenHeight;
int16_t UseDisplayBitmaps;
int16_t SixteenColorDisplay;
int16_t FullScreenActive;
HWND FullScreenWindow;
int16_t SlideShowActive;

namespace {

void freeBlock(HGLOBAL& h) {
    if (h) GlobalFree(h);
    h = 0;
}

}  // namespace

void DiscardDocument() {
    DeleteDocumentPalette(ImagePalette);
    DeleteDocumentPalette(OldPalette);
    DeleteDocumentBitmap(DisplayBitmap);
    // DisplayInfo may be the very block of ImageDib (after a paste or re-capture): free it once.
    if (DisplayInfo == ImageDib) DisplayInfo = 0;
    freeBlock(ImageDib);
    freeBlock(GrayInfo);
    freeBlock(SavedColorTable);
    freeBlock(DisplayInfo);
    freeBlock(PendingResizeResult);
    freeBlock(QuickDitherTable);
    DibPalColors = 0;
    ImageLoaded = 0;
    SelectionRect = RECT{};
}

int MessageAlert(LPCSTR format, ...) {
    char text[kMessageAlertSize];
    va_list args;
    va_start(args, format);
    wvsprintf(text, format, args);
    va_end(args);
    MessageBox(HWND(), text, nullptr, MB_ICONEXCLAMATION);
    return 0;
}
