// Display header and palette of the document's picture.
#include "display_colors.h"

#include "formats/bitmap_file.h"
#include "packed_dib.h"
#include "palettes.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"
#include "shell/shell.h"

// Locks ImageDib and hands its colour table to MakeDibHeader at the requested size. Only a 40-byte
// header gives colours; any other size passes a count of 0. ImageDib's bit count and compression
// are then copied into the new header. Returns a null handle when ImageDib will not lock or
// MakeDibHeader gives none.
HGLOBAL DisplayHeaderForImage(int16_t width, int16_t height) {
    auto* block = static_cast<const BYTE*>(GlobalLock(ImageDib));
    if (!block) return HGLOBAL();
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block);
    UINT count = h->biSize == 40 ? ColorCount(h) : 0;
    HGLOBAL header = MakeDibHeader(width, height, reinterpret_cast<const RGBQUAD*>(block + h->biSize), count);
    if (auto* d = header ? static_cast<BITMAPINFOHEADER*>(GlobalLock(header)) : nullptr) {
        d->biBitCount = h->biBitCount;
        d->biCompression = h->biCompression;
        GlobalUnlock(header);
    }
    GlobalUnlock(ImageDib);
    return header;
}

// The former palette and the former DisplayInfo go first, except when DisplayInfo is ImageDib
// itself. So on failure DisplayInfo already is `header`, with no palette. For an indexed header,
// the colour table is rewritten as WORD indices 0..biClrUsed−1 and DibPalColors is set. With
// DIB_PAL_COLORS, each pixel value then picks the same entry of the selected palette.
int16_t AdoptDisplayInfo(HGLOBAL header) {
    DeleteDocumentPalette(ImagePalette);
    if (DisplayInfo && DisplayInfo != ImageDib) FreeDocumentBlock(DisplayInfo);
    DibPalColors = 0;
    DisplayInfo = header;
    // The palette must be read from the RGB table before the loop below overwrites the start of
    // that table with indices.
    ImagePalette = PaletteFromDib(header);
    if (!ImagePalette) return int16_t(MessageAlert("CreatePalette() Failed"));
    if (auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(header))) {
        if (h->biBitCount != 24) {
            DibPalColors = 1;
            auto* index = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(h) + h->biSize);
            // With 256 colours, the indices take the first 512 bytes of the 1024-byte table.
            for (WORD i = 0; i < WORD(h->biClrUsed); ++i) index[i] = i;
        }
        GlobalUnlock(header);
    }
    ImageLoaded = 1;
    return 1;
}

// When DisplayInfo is a block of its own, a fresh header is made at ImageDib's size. When
// DisplayInfo already is ImageDib, header stays null, and the branch below only remakes the
// palette from ImageDib.
void AdoptImageDibColors() {
    if (!ImageDib) return;
    HGLOBAL header = HGLOBAL();
    if (DisplayInfo != ImageDib) {
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        header = DisplayHeaderForImage(int16_t(h.biWidth), int16_t(h.biHeight));
    }
    if (header) {
        AdoptDisplayInfo(header);
    } else {
        // The image's own header always describes its pixels: without memory for a header of its own, the
        // display reads that one rather than a former header that may tell another size.
        if (DisplayInfo != ImageDib) FreeDocumentBlock(DisplayInfo);
        DisplayInfo = ImageDib;
        DibPalColors = 0;
        HPALETTE former = ImagePalette;
        ImagePalette = PaletteFromDib(ImageDib);
        DeleteDocumentPalette(former);
    }
    // The gray display header describes the same pixels.
    if (auto* gray = GrayInfo ? static_cast<BITMAPINFOHEADER*>(GlobalLock(GrayInfo)) : nullptr) {
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        gray->biWidth = h.biWidth;
        gray->biHeight = h.biHeight;
        gray->biSizeImage = h.biSizeImage;
        GlobalUnlock(GrayInfo);
    }
    // Only an existing display bitmap is remade. A document without one keeps drawing from the
    // DIB.
    if (DisplayBitmap) {
        DeleteDocumentBitmap(DisplayBitmap);
        DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    }
    if (MainWindow) InvalidateRect(MainWindow, nullptr, FALSE);
}

// The display header and palette describe ImageDib again before the window is fitted. The alert
// comes last, over a window that already shows the old picture.
void ResizeRefused(HWND window) {
    AdoptImageDibColors();
    FitWindowToImage(window);
    NoMemoryAlert();
}
