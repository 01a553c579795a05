// Display header and palette of the document's picture.
#include "display_colors.h"

#include "formats/bitmap_file.h"
#include "packed_dib.h"
#include "palettes.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"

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

int16_t AdoptDisplayInfo(HGLOBAL header) {
    DeleteDocumentPalette(ImagePalette);
    if (DisplayInfo && DisplayInfo != ImageDib) FreeDocumentBlock(DisplayInfo);
    DibPalColors = 0;
    DisplayInfo = header;
    ImagePalette = PaletteFromDib(header);
    if (!ImagePalette) return int16_t(MessageAlert("CreatePalette() Failed"));
    if (auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(header))) {
        if (h->biBitCount != 24) {
            DibPalColors = 1;
            auto* index = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(h) + h->biSize);
            for (WORD i = 0; i < WORD(h->biClrUsed); ++i) index[i] = i;
        }
        GlobalUnlock(header);
    }
    ImageLoaded = 1;
    return 1;
}

void AdoptImageDibColors() {
    if (!ImageDib) return;
    if (DisplayInfo == ImageDib) {
        HPALETTE former = ImagePalette;
        ImagePalette = PaletteFromDib(ImageDib);
        DeleteDocumentPalette(former);
    } else {
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        HGLOBAL header = DisplayHeaderForImage(int16_t(h.biWidth), int16_t(h.biHeight));
        // Without memory for it the former header stays.
        if (!header) return;
        AdoptDisplayInfo(header);
    }
    if (DisplayBitmap) {
        DeleteDocumentBitmap(DisplayBitmap);
        DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    }
    if (MainWindow) InvalidateRect(MainWindow, nullptr, FALSE);
}
