// Device bitmaps and packed DIBs: capture, copy, crop, and the re-capture of the document's picture.
#include "bitmap_conversions.h"

#include <algorithm>
#include <cstring>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "image/display_colors.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"

namespace {

// The screen with a palette selected and realized for the length of one conversion.
class ScreenWithPalette {
public:
    explicit ScreenWithPalette(HPALETTE palette) : dc_(GetDC(HWND())) {
        old_ = SelectPalette(dc_, palette ? palette : HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
        RealizePalette(dc_);
    }
    ~ScreenWithPalette() {
        SelectPalette(dc_, old_, FALSE);
        ReleaseDC(HWND(), dc_);
    }
    ScreenWithPalette(const ScreenWithPalette&) = delete;
    ScreenWithPalette& operator=(const ScreenWithPalette&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HPALETTE old_;
};

bool keepDisplayBitmaps() { return UseDisplayBitmaps && !DIBOnly; }

}  // namespace

HGLOBAL PictureFromFile() {
    if (!CurrentFileName[0]) return HGLOBAL();
    // A GIF is decoded into the block now: there is no paint to decode it later.
    int16_t decodeToScreen = DecodeToScreen;
    int16_t pending = GifDecodePending;
    DecodeToScreen = 0;
    HGLOBAL dib = LoadImageFile(CurrentFileName);
    DecodeToScreen = decodeToScreen;
    GifDecodePending = pending;
    return dib;
}

namespace {

// Whether the display header, palette and their by-products still describe `dib`, a fresh capture whose
// colour table lists the colours the screen held for the palette's entries, in the palette's order.
bool displayDescribes(HGLOBAL dib, WORD formerBits) {
    // The quick-dither table was worked out for the former colours, entry by entry.
    if (QuickDitherTable) return false;
    auto* block = static_cast<const BYTE*>(GlobalLock(dib));
    if (!block) return false;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block);
    bool same = h->biBitCount == formerBits;
    UINT n = ColorCount(h);
    if (same && n > 0) {
        WORD entries = 0;
        if (ImagePalette) GetObject(ImagePalette, 2, &entries);
        PALETTEENTRY pe[256];
        UINT used = std::min<UINT>({entries, n, 256});
        GetPaletteEntries(ImagePalette, 0, used, pe);
        const auto* table = reinterpret_cast<const RGBQUAD*>(block + h->biSize);
        same = entries > 0;
        for (UINT i = 0; same && i < used; ++i)
            same = table[i].rgbRed == pe[i].peRed && table[i].rgbGreen == pe[i].peGreen &&
                   table[i].rgbBlue == pe[i].peBlue;
    }
    GlobalUnlock(dib);
    return same;
}

}  // namespace

HGLOBAL CaptureDibFromBitmap(HBITMAP bitmap, DWORD compression, WORD bits, HPALETTE palette) {
    if (!bitmap) return HGLOBAL();
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm)) return HGLOBAL();
    if (bits == 0) bits = WORD(bm.bmPlanes * bm.bmBitsPixel);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = compression;

    ScreenWithPalette screen(palette);
    const DWORD infoBytes = 40 + ColorTableBytes(&header);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, infoBytes);
    auto* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block) GlobalFree(block);
        return HGLOBAL();
    }
    std::memcpy(p, &header, sizeof header);
    // The first call completes the header and fills the colour table.
    bool ok = GetDIBits(screen.dc(), bitmap, 0, UINT(bm.bmHeight), nullptr, reinterpret_cast<BITMAPINFO*>(p),
                        DIB_RGB_COLORS) != 0;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    if (h->biSizeImage == 0) {
        h->biSizeImage = RowStride(DWORD(bm.bmWidth), bits) * DWORD(bm.bmHeight);
        // Runs can take more room than plain rows.
        if (compression != BI_RGB) h->biSizeImage = (3 * h->biSizeImage) / 2;
    }
    const DWORD total = infoBytes + h->biSizeImage;
    GlobalUnlock(block);
    if (ok) {
        HGLOBAL grown = GlobalReAlloc(block, total, 0);
        ok = grown != HGLOBAL();
        if (ok) block = grown;
    }
    p = ok ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (p) {
        ok = GetDIBits(screen.dc(), bitmap, 0, UINT(bm.bmHeight), p + infoBytes, reinterpret_cast<BITMAPINFO*>(p),
                       DIB_RGB_COLORS) != 0;
        GlobalUnlock(block);
    } else {
        ok = false;
    }
    if (!ok) {
        GlobalFree(block);
        return HGLOBAL();
    }
    return block;
}

HBITMAP CropBitmap(HBITMAP bitmap, const RECT* rect) {
    if (!bitmap || !rect) return HBITMAP();
    HDC screen = GetDC(HWND());
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    int w = rect->right - rect->left;
    int h = rect->bottom - rect->top;
    HBITMAP part = w > 0 && h > 0 ? CreateBitmap(w, h, bm.bmPlanes, bm.bmBitsPixel, nullptr) : HBITMAP();
    if (part) {
        HBITMAP oldFrom = SelectObject(from, bitmap);
        HBITMAP oldTo = SelectObject(to, part);
        BitBlt(to, 0, 0, w, h, from, rect->left, rect->top, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    ReleaseDC(HWND(), screen);
    DeleteDC(from);
    DeleteDC(to);
    return part;
}

HBITMAP CopyBitmap(HBITMAP bitmap) {
    if (!bitmap) return HBITMAP();
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    RECT whole{0, 0, bm.bmWidth, bm.bmHeight};
    return CropBitmap(bitmap, &whole);
}

HBITMAP WholePictureBitmap() {
    if (DisplayBitmap) return CopyBitmap(DisplayBitmap);
    if (!ImageDib) ImageDib = PictureFromFile();
    return ImageDib ? MakeDisplayBitmap(ImageDib, ImagePalette, HGLOBAL()) : HBITMAP();
}

HGLOBAL RecaptureImageDib(DWORD compression, WORD bits) {
    if (!ImageLoaded) return HGLOBAL();
    const bool same = DisplayInfo == ImageDib;
    // The picture's own form: its pixels' header, else the display header, which reads 4 bits for an 8-bit
    // picture while it is quick-dithered.
    BITMAPINFOHEADER form{};
    bool known = ImageDib ? GetDibHeader(ImageDib, &form) : DisplayInfo && GetDibHeader(DisplayInfo, &form);
    if (!ImageDib && QuickDitherTable) form.biBitCount = 8;
    if (known && form.biCompression == compression && form.biBitCount == bits) {
        if (!ImageDib) ImageDib = DisplayBitmap ? CaptureDibFromBitmap(DisplayBitmap, 0, 0, ImagePalette)
                                                : PictureFromFile();
        return ImageDib;
    }
    // A selection never narrows the capture: the new ImageDib always holds the whole picture, as
    // DisplayInfo says it does.
    bool madeHere = false;
    if (!DisplayBitmap) {
        if (!ImageDib) ImageDib = PictureFromFile();
        if (ImageDib) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, HGLOBAL());
        madeHere = DisplayBitmap != HBITMAP();
    }
    if (!DisplayBitmap) return ImageDib;

    BITMAPINFOHEADER former{};
    const bool hadPicture = ImageDib && GetDibHeader(ImageDib, &former);
    HGLOBAL captured = CaptureDibFromBitmap(DisplayBitmap, compression, bits, ImagePalette);
    // A bitmap the document may not keep goes again once it has served.
    if (madeHere && !keepDisplayBitmaps()) DeleteDocumentBitmap(DisplayBitmap);
    if (!captured) return HGLOBAL();

    FreeDocumentBlock(ImageDib);
    ImageDib = captured;
    if (same) {
        DisplayInfo = ImageDib;
    } else if (auto* d = DisplayInfo ? static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo)) : nullptr) {
        d->biCompression = compression;
        d->biBitCount = bits;
        GlobalUnlock(DisplayInfo);
    }
    ImageDibCompressed = compression != BI_RGB ? 1 : 0;
    if (!hadPicture || !displayDescribes(ImageDib, former.biBitCount)) {
        // The colours the saved table was taken from are gone with the former picture.
        FreeDocumentBlock(SavedColorTable);
        AdoptImageDibColors();
    }
    return ImageDib;
}
