// Printing the picture on the default printer.
#include "printing.h"

#include <cstring>

#include "dialogs/settings.h"
#include "image/draw_from_file.h"
#include "image/packed_dib.h"
#include "shell/document.h"

// Set to 1 whenever a printer DC opens, and to 2 when the loaded driver module also exports
// EXTDEVICEMODE.
int16_t PrinterLevel;
// The DEVMODE block accepted in the last printer setup, passed to CreateDC and back into the next
// setup; it is dropped once the default printer's device name no longer matches it.
HLOCAL PrinterSettings;

namespace {

constexpr int kDeviceValueSize = 80;
constexpr int kTitleSize = 40;

// "device,driver,port" from WIN.INI, cut into its three parts.
char DeviceValue[kDeviceValueSize];
// These point into DeviceValue, so each OpenPrinterDC replaces them; RunPrinterSetup needs an
// earlier OpenPrinterDC to have set them.
LPCSTR PrinterDevice;
LPCSTR PrinterDriver;
LPCSTR PrinterPort;

// Shared between the job functions and the two exported procedures: the dialog sets
// PrintCancelled, and ABORTPROC stops pumping messages once it is set.
int16_t PrintFailed;
int16_t PrintCancelled;
HWND PrintOwner;
HWND PrintDialog;
DLGPROC DialogInstance;
ABORTPROC_T AbortInstance;

// The next token of `text`: delimiters before it are skipped, the one after it is overwritten with 0.
// nullptr when no token is left.
char* nextToken(char*& text, const char* delimiters) {
    while (*text && std::strchr(delimiters, *text)) ++text;
    if (!*text) return nullptr;
    char* start = text;
    while (*text && !std::strchr(delimiters, *text)) ++text;
    if (*text) *text++ = 0;
    return start;
}

// Returns 0 only when the dialog cannot be created, and frees both thunks first. A failed
// SETABORTPROC or STARTDOC still returns 1, so the caller draws and ends the job; PrintFailed then
// makes endPrintJob skip ENDDOC.
int16_t beginPrintJob(HDC dc, HWND owner, HINSTANCE instance, LPCSTR title) {
    PrintFailed = 0;
    PrintCancelled = 0;
    PrintOwner = owner;
    DialogInstance = MakeProcInstance(exported::PRINTDLGPROC, instance);
    AbortInstance = MakeProcInstance(exported::ABORTPROC, instance);
    PrintDialog = CreateDialog(instance, "PRTDLG", owner, DialogInstance);
    if (!PrintDialog) {
        FreeProcInstance(DialogInstance);
        FreeProcInstance(AbortInstance);
        return 0;
    }
    SetWindowText(PrintDialog, title);
    // With the owner disabled, the modeless dialog is the only window that takes input while the
    // job runs.
    EnableWindow(owner, FALSE);
    if (Escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(AbortInstance), nullptr) <= 0 ||
        Escape(dc, STARTDOC, lstrlen(title), title, nullptr) <= 0)
        PrintFailed = 1;
    return 1;
}

void endPrintJob(HDC dc) {
    if (!PrintFailed) Escape(dc, ENDDOC, 0, nullptr, nullptr);
    // On cancel, the dialog procedure has already re-enabled the owner and destroyed the dialog,
    // so only ABORTDOC is left to send.
    if (PrintCancelled) {
        Escape(dc, ABORTDOC, 0, nullptr, nullptr);
    } else {
        EnableWindow(PrintOwner, TRUE);
        DestroyWindow(PrintDialog);
        PrintDialog = 0;
    }
    FreeProcInstance(DialogInstance);
    FreeProcInstance(AbortInstance);
}

int stretchDibOut(HDC dc, int x, int y, int w, int h, HGLOBAL dib, int sx, int sy, int sw, int sh, DWORD rop) {
    // Without a DIB, the rectangle is filled with PatBlt using `rop`.
    if (!dib) return PatBlt(dc, x, y, w, h, rop);
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) return 0;
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them. MM_TEXT makes
    // the coordinates device pixels.
    SetStretchBltMode(dc, COLORONCOLOR);
    SetMapMode(dc, MM_TEXT);
    int result = StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, DibPixels(block),
                               reinterpret_cast<const BITMAPINFO*>(block), DIB_RGB_COLORS, rop);
    GlobalUnlock(dib);
    return result;
}

void printPicture(HWND window, HDC dc, int x, int y, int w, int h) {
    BITMAPINFOHEADER header{};
    if (!ImageLoaded || !GetDibHeader(DisplayInfo, &header)) return;
    int sx = 0, sy = 0, sw = header.biWidth, sh = header.biHeight;
    if (!IsRectEmpty(&SelectionRect)) {
        sx = SelectionRect.left;
        // DIB rows are stored bottom-up, so the source y counts from the bottom. For a picture 100
        // rows high with a selection bottom of 60, sy is 40.
        sy = header.biHeight - SelectionRect.bottom;
        sw = SelectionRect.right - SelectionRect.left;
        sh = SelectionRect.bottom - SelectionRect.top;
    }
    if (ImageDib) {
        stretchDibOut(dc, x, y, w, h, ImageDib, sx, sy, sw, sh, SRCCOPY);
    } else if (CurrentFileName[0]) {
        SetMapMode(dc, MM_ANISOTROPIC);
        DrawFromFile(window, dc, 0, 0);
    }
}

}  // namespace

HDC OpenPrinterDC() {
    GetProfileString("windows", "device", "", DeviceValue, kDeviceValueSize);
    char* rest = DeviceValue;
    PrinterDevice = nextToken(rest, ",");
    PrinterDriver = PrinterDevice ? nextToken(rest, ", ") : nullptr;
    PrinterPort = PrinterDriver ? nextToken(rest, ", ") : nullptr;
    if (!PrinterDevice || !PrinterDriver || !PrinterPort) return HDC();
    // Kept settings survive only while their device name equals the current default device.
    if (PrinterSettings) {
        const auto* mode = static_cast<const DEVMODE*>(LocalLock(PrinterSettings));
        bool same = mode && lstrcmp(mode->dmDeviceName, PrinterDevice) == 0;
        LocalUnlock(PrinterSettings);
        if (!same) {
            LocalFree(PrinterSettings);
            PrinterSettings = 0;
        }
    }
    const void* settings = PrinterSettings ? LocalLock(PrinterSettings) : nullptr;
    HDC dc = CreateDC(PrinterDriver, PrinterDevice, PrinterPort, settings);
    if (settings) LocalUnlock(PrinterSettings);
    if (!dc) return HDC();
    PrinterLevel = 1;
    if (GetProcAddress(GetModuleHandle(PrinterDriver), "EXTDEVICEMODE")) PrinterLevel = 2;
    return dc;
}

int16_t RunPrinterSetup(HWND window) {
    if (!PrinterDriver || !PrinterDevice || !PrinterPort) return 0;
    char name[kDeviceValueSize + 8];
    wsprintf(name, "%s.drv", PrinterDriver);
    HINSTANCE library = LoadLibrary(name);
    // LoadLibrary results below 32 are error codes, not modules.
    if (library.value < 32) return 0;
    auto setup = reinterpret_cast<EXTDEVICEMODE_T>(GetProcAddress(library, "EXTDEVICEMODE"));
    if (!setup) {
        FreeLibrary(library);
        return 0;
    }
    WORD mode = DM_PROMPT | DM_COPY;
    DEVMODE* input = nullptr;
    if (PrinterSettings) {
        input = static_cast<DEVMODE*>(LocalLock(PrinterSettings));
        mode |= DM_MODIFY;
    }
    // The first call, with no output and mode 0, returns the DEVMODE size. The second call prompts
    // the user and fills the block, starting from the kept settings when DM_MODIFY is set.
    int size = setup(window, library, nullptr, PrinterDevice, PrinterPort, nullptr, nullptr, 0);
    HLOCAL block = size > 0 ? LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT(size)) : HLOCAL();
    auto* output = block ? static_cast<DEVMODE*>(LocalLock(block)) : nullptr;
    int result = output ? setup(window, library, output, PrinterDevice, PrinterPort, input, nullptr, mode) : 0;
    if (output) LocalUnlock(block);
    if (input) LocalUnlock(PrinterSettings);
    FreeLibrary(library);
    // Only a confirmed dialog replaces the kept settings; otherwise the new block is freed.
    if (result == IDOK) {
        if (PrinterSettings) LocalFree(PrinterSettings);
        PrinterSettings = block;
        return 1;
    }
    if (block) LocalFree(block);
    return 0;
}

void PrintCommand(HWND window) {
    char title[kTitleSize];
    GetWindowText(window, title, kTitleSize);
    BITMAPINFOHEADER header{};
    if (!DisplayInfo || !GetDibHeader(DisplayInfo, &header)) return;
    int32_t width = header.biWidth;
    int32_t height = header.biHeight;
    if (!IsRectEmpty(&SelectionRect)) {
        width = SelectionRect.right - SelectionRect.left;
        height = SelectionRect.bottom - SelectionRect.top;
    }
    HDC dc = OpenPrinterDC();
    if (!dc) return;
    const int horzRes = GetDeviceCaps(dc, HORZRES);
    const int vertRes = GetDeviceCaps(dc, VERTRES);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // Margins come from the printer's resolution: half an inch on the left and one inch at the
    // top.
    const int x = dpiX / 2;
    const int y = dpiY;
    int w = width;
    int h = height;
    // Stretching fills the page width minus one inch and keeps the aspect ratio. If the bottom
    // would pass half an inch from the page edge, the height is clamped and the width rescaled.
    // For a 200 × 100 picture at 300 dpi on a page 2400 pixels wide: w = 2100 and h = 1050.
    // Without StretchPrint, each picture pixel takes one printer pixel.
    if (StretchPrint) {
        w = horzRes - dpiX;
        h = int(DWORD(w) * DWORD(height) / DWORD(width));
        const int limit = vertRes - dpiY / 2;
        if (y + h > limit) {
            h = limit - y;
            w = int(DWORD(h) * DWORD(width) / DWORD(height));
        }
        RECT bounds{int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h)};
        Escape(dc, SET_BOUNDS, sizeof bounds, &bounds, nullptr);
    }
    if (beginPrintJob(dc, window, AppInstance, title)) {
        printPicture(window, dc, x, y, w, h);
        // The whole picture goes out as a single page.
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        endPrintJob(dc);
    }
    DeleteDC(dc);
}

namespace exported {

// Closing from the system menu is greyed, so only a command from the dialog cancels, and any
// WM_COMMAND does.
BOOL PRINTDLGPROC(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
            return TRUE;
        case WM_COMMAND:
            PrintCancelled = 1;
            EnableWindow(PrintOwner, TRUE);
            DestroyWindow(dialog);
            PrintDialog = 0;
            return TRUE;
        default: return FALSE;
    }
}

// GDI calls this during printing; pumping messages here keeps the cancel dialog responsive.
// Returning FALSE after a cancel makes GDI abandon the job. PrintDialog is checked on each pass
// because dispatching may destroy the dialog.
BOOL ABORTPROC(HDC, int) {
    MSG msg;
    while (!PrintCancelled && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        if (PrintDialog && IsDialogMessage(PrintDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !PrintCancelled;
}

}  // namespace exported
