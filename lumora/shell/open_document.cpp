// Opening the current file into the document, and the smooth change from one picture's palette to the next.
#include <cstring>

#include "dialogs/settings.h"
#include "document.h"
#include "formats/bitmap_file.h"
#include "gdi_objects.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "shell.h"
#include "slide_show.h"

namespace {

// A failed open leaves no picture behind: the bare caption, no scroll bars, and a window erased of the old
// picture rather than showing it on.
int16_t failOpen(HWND window) {
    if (!window) return 0;
    UpdateCaption(window, nullptr);
    ImageWidth = 0;
    ImageHeight = 0;
    UpdateScrollRanges(window);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// The display header's colour table becomes the palette indices 0, 1, ... of its own colours; with quick
// dithering it describes the 4-bit rows the dither makes.
void makeDisplayHeader(HGLOBAL info) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(info));
    if (!header) return;
    if (header->biBitCount != 24) {
        DibPalColors = 1;
        if (QuickDitherTable) header->biBitCount = 4;
        // No more words than the block holds, whatever the header counts.
        DWORD room = (GlobalSize(info) - header->biSize) / 2;
        DWORD count = header->biClrUsed < room ? header->biClrUsed : room;
        auto* words = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
        for (DWORD i = 0; i < count; ++i) words[i] = WORD(i);
    }
    GlobalUnlock(info);
}

}  // namespace

void PaletteHandover(HWND window) {
    if (!OldPalette) return;
    HDC dc = GetDC(window);
    SelectPalette(dc, ImagePalette, FALSE);
    RealizePalette(dc);
    // The old palette realized behind the new one tells UpdateColors what the screen showed.
    SelectPalette(dc, OldPalette, TRUE);
    RealizePalette(dc);
    UpdateColors(dc);
    DeleteDocumentPalette(OldPalette);
    ReleaseDC(window, dc);
}

int16_t OpenDocumentFile(HWND window) {
    if (DecodeToScreen && ImagePalette) {
        // Kept until the new palette is in place, so the screen can change over without a flash.
        HPALETTE keep = ImagePalette;
        ImagePalette = 0;
        DiscardDocument();
        OldPalette = keep;
    } else {
        DiscardDocument();
    }
    // Nothing of a discarded document is still waiting for a paint.
    GifDecodePending = 0;
    DeferredDither.count = 0;

    OFSTRUCT of;
    HFILE file = OpenFile(CurrentFileName, &of, OF_READ);
    if (file == HFILE_ERROR) {
        MessageAlert("Can't open file '%ls'", CurrentFileName);
        return failOpen(window);
    }
    DisplayInfo = ReadImageHeader(file);
    ImageDataOffset = _llseek(file, 0, FILE_CURRENT);
    _lclose(file);
    if (!DisplayInfo) {
        MessageAlert("Unable to read image description");
        return failOpen(window);
    }

    BITMAPINFOHEADER header;
    GetDibHeader(DisplayInfo, &header);
    ImagePalette = PaletteFromDib(DisplayInfo);
    if (!ImagePalette) {
        MessageAlert("CreatePalette() Failed");
        return failOpen(window);
    }
    makeDisplayHeader(DisplayInfo);
    ImageLoaded = 1;
    ImageDibCompressed = 0;

    if (UseDisplayBitmaps || header.biCompression != BI_RGB || FileIsPcx || FileRowsConverted || FileIsPng || FileIsPnm) {
        ImageDib = LoadImageFile(CurrentFileName);
        if (header.biCompression != BI_RGB) {
            ImageDibCompressed = 1;
            if (!ImageDib) {
                MessageAlert("Could not load RLE!");
                DiscardDocument();
                return failOpen(window);
            }
        } else if ((FileIsPcx || FileRowsConverted) && !ImageDib) {
            // These files hold no rows that could be drawn from them: without their pixels there is no picture.
            MessageAlert(FileIsPcx ? "Could not load PCX!" : "No memory available!");
            DiscardDocument();
            return failOpen(window);
        } else if ((FileIsPng || FileIsPnm) && !ImageDib) {
            MessageAlert("Could not load %s!", FileIsPng ? "PNG" : "PNM");
            DiscardDocument();
            return failOpen(window);
        }
    }

    if (FileIsGif && GifDecodePending) {
        // The paint that decodes makes the bitmap and arms the slide show.
        PaletteHandover(window);
    } else {
        DeleteDocumentPalette(OldPalette);
        if (ImageDib && !DIBOnly && UseDisplayBitmaps) {
            DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
            if (!DisplayBitmap) {
                MessageAlert("Could not create bitmap!");
                DiscardDocument();
                return failOpen(window);
            }
        }
        ArmSlideTimer(window);
    }
    FitWindowToImage(window);
    if (FullScreenActive) InvalidateRect(FullScreenWindow, nullptr, CleanBg);
    return 1;
}
