// Copy and paste of the picture through the clipboard.
#include "clipboard.h"

#include <cstring>

#include "dialogs/settings.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "output/bitmap_conversions.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"
#include "shell/shell.h"

namespace {

constexpr char kClipboardName[] = "<Clipboard>";
constexpr DWORD kCoreHeaderSize = 12;
constexpr int32_t kLargestSide = 32767;

// The selection, or 0 when there is none.
const RECT* selection() { return IsRectEmpty(&SelectionRect) ? nullptr : &SelectionRect; }

HBITMAP renderBitmap() {
    if (DisplayBitmap && selection()) return CropBitmap(DisplayBitmap, &SelectionRect);
    HBITMAP whole = WholePictureBitmap();
    if (!whole || !selection()) return whole;
    HBITMAP part = CropBitmap(whole, &SelectionRect);
    DeleteObject(whole);
    return part;
}

HGLOBAL renderDib() {
    if (selection()) {
        HBITMAP bitmap = renderBitmap();
        if (!bitmap) return HGLOBAL();
        HGLOBAL dib = CaptureDibFromBitmap(bitmap, BI_RGB, 0, ImagePalette);
        DeleteObject(bitmap);
        return dib;
    }
    if (!ImageDib && DisplayBitmap) return CaptureDibFromBitmap(DisplayBitmap, BI_RGB, 0, ImagePalette);
    if (ImageDib) return DuplicateBlock(ImageDib);
    return PictureFromFile();
}

// Whether a packed DIB handed over by another program can be shown and saved: its header, depth,
// compression, sides and pixel bytes agree with each other and with the block.
bool usableDib(HGLOBAL dib) {
    DibView view(dib, DibRules{DibForm::kStored});
    if (!view) return false;
    const BITMAPINFOHEADER& h = view.header;
    const DWORD c = h.biCompression;
    bool form = c == BI_RGB ? (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24)
                            : (c == BI_RLE8 && h.biBitCount == 8) || (c == BI_RLE4 && h.biBitCount == 4);
    if (!form || h.biPlanes != 1 || h.biWidth < 1 || h.biHeight < 1 || h.biWidth > kLargestSide ||
        h.biHeight > kLargestSide)
        return false;
    const uint64_t plain = uint64_t(RowStride(DWORD(h.biWidth), h.biBitCount)) * DWORD(h.biHeight);
    return uint64_t(view.headerBytes) + (c == BI_RGB ? plain : h.biSizeImage) <= GlobalSize(dib);
}

enum class Copied { kDone, kUnusable, kNoMemory };

// The clipboard's DIB in the form every other part of the program reads: a 12-byte core header is widened
// to 40 bytes with 4-byte colour entries.
Copied copyClipboardDib(HGLOBAL dib, HGLOBAL& copy) {
    copy = HGLOBAL();
    const DWORD size = GlobalSize(dib);
    const auto* p = size >= kCoreHeaderSize ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
    if (!p) return Copied::kUnusable;
    BITMAPCOREHEADER core;
    std::memcpy(&core, p, sizeof core);
    if (core.bcSize != kCoreHeaderSize) {
        GlobalUnlock(dib);
        if (!usableDib(dib)) return Copied::kUnusable;
        copy = DuplicateBlock(dib);
        return copy ? Copied::kDone : Copied::kNoMemory;
    }
    const WORD bits = core.bcBitCount;
    const DWORD colors = bits <= 8 ? (1u << bits) : 0;
    const uint64_t pixels = uint64_t(RowStride(core.bcWidth, bits)) * core.bcHeight;
    Copied result = Copied::kUnusable;
    if (core.bcPlanes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 24) && core.bcWidth > 0 &&
        core.bcHeight > 0 && kCoreHeaderSize + 3 * colors + pixels <= size) {
        BITMAPINFOHEADER h = PlainDibHeader(core.bcWidth, core.bcHeight, bits, 0);
        copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(40 + 4 * colors + pixels));
        auto* q = copy ? static_cast<BYTE*>(GlobalLock(copy)) : nullptr;
        if (q) {
            std::memcpy(q, &h, sizeof h);
            WidenColorTriples(p + kCoreHeaderSize, q + 40, colors, TripleOrder::kBlueFirst);
            std::memcpy(q + 40 + 4 * colors, p + kCoreHeaderSize + 3 * colors, size_t(pixels));
            GlobalUnlock(copy);
            result = Copied::kDone;
        } else {
            if (copy) GlobalFree(copy);
            copy = HGLOBAL();
            result = Copied::kNoMemory;
        }
    }
    GlobalUnlock(dib);
    return result;
}

// The document made from a pasted picture: named "<Clipboard>", its header block the pixel block itself.
void adoptPastedPicture() {
    ImageLoaded = 1;
    GifDecodePending = 0;
    std::strncpy(CurrentFileName, kClipboardName, kFileNameSize - 1);
    DisplayInfo = ImageDib;
}

// Paste of the clipboard's DIB. False when the clipboard holds none the document can take, with the document
// untouched; one that cannot be copied for lack of memory is told and leaves the document as it was too.
bool pasteDib(HWND window) {
    if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(window)) return false;
    HGLOBAL dib = HGLOBAL(GetClipboardData(CF_DIB));
    HGLOBAL copy = HGLOBAL();
    // A DIB offered by a window of ours and not handed over: it had no memory to render it. The display's
    // bitmap of it is not taken instead, as it may hold fewer colours. One another program offered and did not
    // deliver leaves the document as it is, and the bitmap is tried.
    const Copied copied = dib                  ? copyClipboardDib(dib, copy)
                          : GetClipboardOwner() ? Copied::kNoMemory
                                                : Copied::kUnusable;
    if (copied != Copied::kDone) {
        CloseClipboard();
        if (copied == Copied::kNoMemory) NoMemoryAlert();
        return copied == Copied::kNoMemory;
    }
    HPALETTE palette = HPALETTE(GetClipboardData(CF_PALETTE));
    ReopenEnabled = 0;
    DiscardDocument();
    ImageDib = copy;
    BITMAPINFOHEADER h{};
    GetDibHeader(ImageDib, &h);
    ImageDibCompressed = h.biCompression != BI_RGB ? 1 : 0;
    adoptPastedPicture();
    ImagePalette = palette ? CopyPaletteHandle(palette) : PaletteFromDib(ImageDib);
    FitWindowToImage(window);
    CloseClipboard();
    return true;
}

void pasteBitmap(HWND window) {
    if (!OpenClipboard(window)) return;
    HBITMAP bitmap = HBITMAP(GetClipboardData(CF_BITMAP));
    if (!bitmap) {
        // A bitmap offered by a window of ours and not handed over: it had no memory to render it.
        const bool offered = IsClipboardFormatAvailable(CF_BITMAP) && GetClipboardOwner();
        CloseClipboard();
        if (offered) NoMemoryAlert();
        return;
    }
    HPALETTE clipboardPalette = HPALETTE(GetClipboardData(CF_PALETTE));
    HPALETTE palette;
    if (clipboardPalette) {
        palette = CopyPaletteHandle(clipboardPalette);
    } else {
        HDC screen = GetDC(HWND());
        palette = SystemPaletteCopy(screen, int16_t(BitmapColorCount(bitmap)));
        ReleaseDC(HWND(), screen);
    }
    // The copy is made before the document goes, so a copy that fails leaves the picture shown.
    HGLOBAL dib = CaptureDibFromBitmap(bitmap, BI_RGB, 0, palette);
    if (!dib) {
        DeleteDocumentPalette(palette);
        CloseClipboard();
        NoMemoryAlert();
        return;
    }
    DiscardDocument();
    ReopenEnabled = 0;
    ImagePalette = palette;
    ImageDibCompressed = 0;
    ImageDib = dib;
    adoptPastedPicture();
    if (UseDisplayBitmaps && !DIBOnly) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, ImageDib);
    FitWindowToImage(window);
    CloseClipboard();
}

}  // namespace

int16_t CopyToClipboard(HWND window) {
    if (!ImageLoaded) return 0;
    if (!OpenClipboard(window)) return 1;
    EmptyClipboard();
    SetClipboardData(CF_DIB, 0);
    SetClipboardData(CF_BITMAP, 0);
    SetClipboardData(CF_PALETTE, 0);
    CloseClipboard();
    return 1;
}

WORD RenderClipboardFormat(UINT format) {
    if (!ImageLoaded) return 0;
    switch (format) {
        case CF_PALETTE: return ImagePalette ? CopyPaletteHandle(ImagePalette).value : WORD(0);
        case CF_BITMAP: return renderBitmap().value;
        case CF_DIB: return renderDib().value;
        default: return 0;
    }
}

void PasteFromClipboard(HWND window) {
    if (!pasteDib(window)) pasteBitmap(window);
}

void PasteClipboardPalette(HWND window) {
    if (!OpenClipboard(window)) return;
    if (HPALETTE palette = HPALETTE(GetClipboardData(CF_PALETTE))) {
        DeleteDocumentPalette(ImagePalette);
        ImagePalette = CopyPaletteHandle(palette);
        if (DisplayBitmap) {
            DeleteDocumentBitmap(DisplayBitmap);
            if (ImageDib) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
        }
    }
    CloseClipboard();
}
