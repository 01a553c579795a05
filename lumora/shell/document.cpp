// The document's state, its discarding, and the one warning-message routine.
#include "document.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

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

void FreeDocumentBlock(HGLOBAL& handle) {
    if (handle) GlobalFree(handle);
    handle = 0;
}

void DiscardDocument() {
    DeleteDocumentPalette(ImagePalette);
    DeleteDocumentPalette(OldPalette);
    DeleteDocumentBitmap(DisplayBitmap);
    // DisplayInfo may be the very block of ImageDib (after a paste or a re-capture): that block is freed
    // once. The same holds for any two handles naming one block, so no block is ever freed twice, and every
    // handle that named it is 0 in the same step.
    HGLOBAL* blocks[] = {&ImageDib, &GrayInfo, &SavedColorTable, &DisplayInfo, &PendingResizeResult,
                         &QuickDitherTable};
    for (HGLOBAL* handle : blocks) {
        HGLOBAL block = *handle;
        if (!block) continue;
        for (HGLOBAL* other : blocks)
            if (*other == block) *other = 0;
        GlobalFree(block);
    }
    DibPalColors = 0;
    ImageLoaded = 0;
    SelectionRect = RECT{};
}

std::string DocumentInvariantViolations() {
    std::string out;
    auto fail = [&out](const char* text) {
        if (!out.empty()) out += "; ";
        out += text;
    };
    if (ImageLoaded && !DisplayInfo) fail("ImageLoaded without DisplayInfo");
    if (DisplayBitmap && !ImageDib) fail("DisplayBitmap without ImageDib");
    // A handle that is not 0 names a live block: a freed handle must have been set to 0 in the same step.
    const std::pair<const char*, HGLOBAL> blocks[] = {
        {"ImageDib", ImageDib},         {"DisplayInfo", DisplayInfo},
        {"GrayInfo", GrayInfo},         {"SavedColorTable", SavedColorTable},
        {"QuickDitherTable", QuickDitherTable}, {"PendingResizeResult", PendingResizeResult}};
    for (const auto& [name, h] : blocks) {
        if (!h) continue;
        if (GlobalLock(h))
            GlobalUnlock(h);
        else
            fail((std::string(name) + " names a freed block").c_str());
    }
    if (ImageDib && DisplayInfo && ImageDib != DisplayInfo && GlobalSize(DisplayInfo) < 40)
        fail("DisplayInfo holds no header");
    if (!ImageLoaded && !ImageDib && !DisplayInfo && (ImagePalette || DisplayBitmap || GrayInfo || QuickDitherTable))
        fail("an empty document holds display objects");
    if (!std::memchr(CurrentFileName, 0, sizeof CurrentFileName)) fail("CurrentFileName is not ended");
    return out;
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
