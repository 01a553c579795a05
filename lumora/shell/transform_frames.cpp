// The transform frames: resize (with dithering), trim, rotate, mirror and flip of the document's picture.
#include "transform_frames.h"

#include <optional>

#include "dialogs/settings.h"
#include "document.h"
#include "formats/bitmap_file.h"
#include "gdi_objects.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "output/bitmap_conversions.h"
#include "shell.h"
#include "transforms/clip.h"
#include "transforms/orient.h"
#include "transforms/resize.h"
#include "wait_cursor.h"

namespace {

constexpr int32_t kLargestSide = 32767;

// The common start of every frame: an RLE picture becomes plain rows first, and the display bitmap goes.
// False when there is nothing to transform.
bool Prepare() {
    if (!ImageDib) return false;
    if (ImageDibCompressed) {
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        if (!RecaptureImageDib(BI_RGB, h.biBitCount)) return false;
    }
    DeleteDocumentBitmap(DisplayBitmap);
    return true;
}

void RemakeDisplayBitmap() {
    DeleteDocumentBitmap(DisplayBitmap);
    if (UseDisplayBitmaps && !DIBOnly) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
}

void SetHeaderSize(HGLOBAL block, int32_t width, int32_t height, const DWORD* sizeImage) {
    if (!block) return;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!h) return;
    h->biWidth = width;
    h->biHeight = height;
    if (sizeImage) h->biSizeImage = *sizeImage;
    GlobalUnlock(block);
}

// A new display header for ImageDib's colours at width x height. It keeps ImageDib's bit count, which a
// header made from the colour count alone would not always do (16 colours in 8-bit pixels, 24 bits).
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

// The new size of a resize, in 32 bits; the caller refuses what does not fit a picture.
void TargetSize(const BITMAPINFOHEADER& h, int16_t factor, int16_t divide, int32_t& width, int32_t& height) {
    if (factor != 0 && divide) {
        width = int32_t(DWORD(h.biWidth) / DWORD(uint16_t(factor)));
        height = int32_t(DWORD(h.biHeight) / DWORD(uint16_t(factor)));
    } else if (factor != 0) {
        width = h.biWidth * factor;
        height = h.biHeight * factor;
    } else if (divide) {
        int64_t fitted = int64_t(width) * h.biHeight / h.biWidth;
        if (fitted <= height)
            height = int32_t(fitted);
        else
            width = int32_t(int64_t(height) * h.biWidth / h.biHeight);
    }
}

// Only the document's pixels were not replaced: the display goes back to describing them.
void ResizeFailed(HWND window) {
    AdoptImageDibColors();
    FitWindowToImage(window);
    MessageAlert("No Memory Available!");
}

// Trim and rotate: `transform` makes the new picture, or 0 to leave it as it is.
template <typename Transform>
void ReplacingFrame(HWND window, Transform transform) {
    if (!Prepare()) return;
    if (DisplayInfo == ImageDib) DisplayInfo = 0;
    HGLOBAL result;
    {
        WaitCursor wait;
        result = transform();
    }
    SetRectEmpty(&SelectionRect);
    if (result) {
        FreeDocumentBlock(ImageDib);
        ImageDib = result;
        if (!DisplayInfo) DisplayInfo = ImageDib;
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        if (DisplayInfo != ImageDib) SetHeaderSize(DisplayInfo, h.biWidth, h.biHeight, &h.biSizeImage);
        SetHeaderSize(GrayInfo, h.biWidth, h.biHeight, &h.biSizeImage);
    } else if (!DisplayInfo) {
        DisplayInfo = ImageDib;
    }
    RemakeDisplayBitmap();
    FitWindowToImage(window);
}

// Mirror and flip work in place; the size stays.
template <typename Transform>
void InPlaceFrame(HWND window, Transform transform) {
    if (!Prepare()) return;
    {
        WaitCursor wait;
        transform(ImageDib);
    }
    SetRectEmpty(&SelectionRect);
    RemakeDisplayBitmap();
    InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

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

void ResizeImage(HWND window, int16_t factor, int16_t divide, int16_t width, int16_t height, const RGBQUAD* colors,
                 int16_t count) {
    if (!ImageDib) return;
    BITMAPINFOHEADER h{};
    if (!GetDibHeader(ImageDib, &h) || h.biWidth < 1 || h.biHeight < 1) return;
    int32_t w = width, ht = height;
    TargetSize(h, factor, divide, w, ht);
    // The sizes are 16-bit from here on: a size that does not fit is refused, never wrapped.
    if (w < 1 || ht < 1 || w > kLargestSide || ht > kLargestSide) {
        MessageAlert("Cannot resize to %ldx%ld: a picture is 1 to 32767 pixels each way", w, ht);
        return;
    }
    if (!Prepare()) return;
    width = int16_t(w);
    height = int16_t(ht);

    HGLOBAL header = HGLOBAL();
    const bool shared = !DisplayInfo || DisplayInfo == ImageDib;
    if (colors) {
        header = MakeDibHeader(width, height, colors, UINT(count));
        if (!header) return;
    } else if (shared) {
        header = DisplayHeaderForImage(width, height);
        if (!header) return;
    }
    if (header) {
        if (DecodeToScreen) {
            DeleteDocumentPalette(OldPalette);
            OldPalette = ImagePalette;
            ImagePalette = 0;
        }
        AdoptDisplayInfo(header);
    } else {
        SetHeaderSize(DisplayInfo, width, height, nullptr);
        SetHeaderSize(GrayInfo, width, height, nullptr);
    }
    if (factor != 1) FitWindowToImage(window);

    std::optional<WaitCursor> wait;
    if (colors) {
        AdjustChannels = 7;
        if (DecodeToScreen) {
            // The next paint dithers, drawing each row as it is made.
            DeferredDither = DeferredDitherRecord{colors, count, width, height};
            ImageLoaded = 1;
            PaletteHandover(window);
            InvalidateRect(window, nullptr, CleanBg);
            return;
        }
    } else {
        wait.emplace();
    }

    ImageLoaded = 0;
    EnterBusy(window);
    PendingResizeResult = ResizeDib(ImageDib, width, height, colors, count, HDC(), nullptr);
    LeaveBusy(window);
    const bool resized = PendingResizeResult != HGLOBAL();
    if (resized) {
        FreeDocumentBlock(ImageDib);
        ImageDib = PendingResizeResult;
        PendingResizeResult = 0;
    }
    if (QuitRequested) {
        if (wait) wait->Keep();
        DiscardDocument();
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    ImageLoaded = 1;
    if (!resized) {
        if (wait) wait->Restore();
        ResizeFailed(window);
        RemakeDisplayBitmap();
        return;
    }
    if (DisplayInfo != ImageDib) {
        BITMAPINFOHEADER n{};
        GetDibHeader(ImageDib, &n);
        SetHeaderSize(DisplayInfo, n.biWidth, n.biHeight, &n.biSizeImage);
    }
    RemakeDisplayBitmap();
    if (colors) FitWindowToImage(window);
}

void TrimImage(HWND window) {
    ReplacingFrame(window, [] { return ClipDib(ImageDib, &SelectionRect); });
}

void RotateImage(HWND window) {
    ReplacingFrame(window, [] { return RotateDib(ImageDib); });
}

void MirrorImage(HWND window) { InPlaceFrame(window, MirrorDib); }

void FlipImage(HWND window) { InPlaceFrame(window, FlipDib); }
