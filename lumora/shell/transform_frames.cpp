// The transform frames: resize (with dithering), trim, rotate, mirror and flip of the document's picture.
#include "transform_frames.h"

#include <optional>

#include "dialogs/settings.h"
#include "document.h"
#include "formats/bitmap_file.h"
#include "gdi_objects.h"
#include "image/display_colors.h"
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
// False when there is nothing to transform, or no memory for the plain rows (which is told).
bool prepare() {
    if (!ImageDib) return false;
    if (ImageDibCompressed) {
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        if (!RecaptureImageDib(BI_RGB, h.biBitCount)) {
            NoMemoryAlert();
            return false;
        }
    }
    DeleteDocumentBitmap(DisplayBitmap);
    return true;
}

void remakeDisplayBitmap() {
    DeleteDocumentBitmap(DisplayBitmap);
    if (UseDisplayBitmaps && !DIBOnly) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
}

void setHeaderSize(HGLOBAL block, int32_t width, int32_t height, const DWORD* sizeImage) {
    if (!block) return;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!h) return;
    h->biWidth = width;
    h->biHeight = height;
    if (sizeImage) h->biSizeImage = *sizeImage;
    GlobalUnlock(block);
}

// The new size of a resize, in 32 bits; the caller refuses what does not fit a picture.
void targetSize(const BITMAPINFOHEADER& h, int16_t factor, int16_t divide, int32_t& width, int32_t& height) {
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

// Trim and rotate: `transform` makes the new picture, or 0 to leave it as it is; it sets its argument when
// the 0 is for lack of memory, which is told.
template <typename Transform>
void replacingFrame(HWND window, Transform transform) {
    if (!prepare()) return;
    if (DisplayInfo == ImageDib) DisplayInfo = 0;
    HGLOBAL result;
    bool noMemory = false;
    {
        WaitCursor wait;
        result = transform(noMemory);
    }
    SetRectEmpty(&SelectionRect);
    if (result) {
        FreeDocumentBlock(ImageDib);
        ImageDib = result;
        if (!DisplayInfo) DisplayInfo = ImageDib;
        BITMAPINFOHEADER h{};
        GetDibHeader(ImageDib, &h);
        if (DisplayInfo != ImageDib) setHeaderSize(DisplayInfo, h.biWidth, h.biHeight, &h.biSizeImage);
        setHeaderSize(GrayInfo, h.biWidth, h.biHeight, &h.biSizeImage);
    } else if (!DisplayInfo) {
        DisplayInfo = ImageDib;
    }
    remakeDisplayBitmap();
    FitWindowToImage(window);
    if (noMemory) NoMemoryAlert();
}

// Mirror and flip work in place; the size stays. `transform` is false when it had no memory, which is told.
template <typename Transform>
void inPlaceFrame(HWND window, Transform transform) {
    if (!prepare()) return;
    bool done;
    {
        WaitCursor wait;
        done = transform(ImageDib);
    }
    SetRectEmpty(&SelectionRect);
    remakeDisplayBitmap();
    InvalidateRect(window, nullptr, FALSE);
    if (!done) NoMemoryAlert();
}

}  // namespace

void ResizeImage(HWND window, int16_t factor, int16_t divide, int16_t width, int16_t height, const RGBQUAD* colors,
                 int16_t count) {
    if (!ImageDib) return;
    BITMAPINFOHEADER h{};
    if (!GetDibHeader(ImageDib, &h) || h.biWidth < 1 || h.biHeight < 1) return;
    int32_t w = width, ht = height;
    targetSize(h, factor, divide, w, ht);
    // The sizes are 16-bit from here on: a size that does not fit is refused, never wrapped.
    if (w < 1 || ht < 1 || w > kLargestSide || ht > kLargestSide) {
        MessageAlert("Cannot resize to %ldx%ld: a picture is 1 to 32767 pixels each way", w, ht);
        return;
    }
    if (!prepare()) return;
    // The selection was drawn on the old size.
    SetRectEmpty(&SelectionRect);
    width = int16_t(w);
    height = int16_t(ht);

    HGLOBAL header = HGLOBAL();
    const bool shared = !DisplayInfo || DisplayInfo == ImageDib;
    if (colors) header = MakeDibHeader(width, height, colors, UINT(count));
    else if (shared) header = DisplayHeaderForImage(width, height);
    if ((colors || shared) && !header) {
        NoMemoryAlert();
        return;
    }
    if (header) {
        if (DecodeToScreen) {
            DeleteDocumentPalette(OldPalette);
            OldPalette = ImagePalette;
            ImagePalette = 0;
        }
        AdoptDisplayInfo(header);
    } else {
        setHeaderSize(DisplayInfo, width, height, nullptr);
        setHeaderSize(GrayInfo, width, height, nullptr);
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
        ResizeRefused(window);
        remakeDisplayBitmap();
        return;
    }
    if (DisplayInfo != ImageDib) {
        BITMAPINFOHEADER n{};
        GetDibHeader(ImageDib, &n);
        setHeaderSize(DisplayInfo, n.biWidth, n.biHeight, &n.biSizeImage);
    }
    remakeDisplayBitmap();
    if (colors) FitWindowToImage(window);
}

void TrimImage(HWND window) {
    replacingFrame(window, [](bool& noMemory) {
        HGLOBAL result = ClipDib(ImageDib, &SelectionRect);
        // ClipDib leaves a selection with area, clamped to the picture, only when it was short of memory.
        noMemory = !result && !IsRectEmpty(&SelectionRect);
        return result;
    });
}

void RotateImage(HWND window) {
    replacingFrame(window, [](bool& noMemory) {
        HGLOBAL result = RotateDib(ImageDib);
        noMemory = !result;
        return result;
    });
}

void MirrorImage(HWND window) { inPlaceFrame(window, MirrorDib); }

void FlipImage(HWND window) {
    inPlaceFrame(window, [](HGLOBAL dib) {
        FlipDib(dib);
        return true;
    });
}
