// Palette adjustments. Only the colour table changes, never the pixels; the display is then rebuilt from it.
#include "palette_adjust.h"

#include <algorithm>
#include <cstring>

#include "dialogs/settings.h"
#include "image/gamma_map.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "shell/document.h"
#include "shell/gdi_objects.h"

float PaletteGamma = 2.2f;

namespace {

// A locked dib whose colour table may be adjusted: a 40-byte header and at least one colour, all inside
// the block.
class ColorTable {
public:
    explicit ColorTable(HGLOBAL dib) : dib_(dib) {
        block_ = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
        if (!block_) return;
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block_);
        UINT n = GlobalSize(dib) >= 40 && h->biSize == 40 ? ColorCount(h) : 0;
        if (n == 0 || GlobalSize(dib) < 40 + DWORD(n) * 4) {
            unlock();
            return;
        }
        count_ = n;
    }
    ~ColorTable() { unlock(); }
    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;

    bool usable() const { return block_ != nullptr; }
    const void* header() const { return block_; }
    RGBQUAD* colors() const { return reinterpret_cast<RGBQUAD*>(block_ + 40); }
    UINT count() const { return count_; }

    // The new palette and display bitmap for the adjusted colours; the window repaints without erasing.
    void rebuildDisplay(HWND window) {
        DeleteDocumentBitmap(DisplayBitmap);
        DeleteDocumentPalette(ImagePalette);
        ImagePalette = BuildImagePalette(block_);
        unlock();
        if (UseDisplayBitmaps && !DIBOnly) DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
        InvalidateRect(window, nullptr, FALSE);
    }

private:
    void unlock() {
        if (block_) GlobalUnlock(dib_);
        block_ = nullptr;
    }
    HGLOBAL dib_;
    BYTE* block_ = nullptr;
    UINT count_ = 0;
};

BYTE clamp(int32_t v) { return BYTE(std::clamp<int32_t>(v, 0, 255)); }

// Applies `change` to the components that `mask` selects: bit 0 blue, bit 1 green, bit 2 red.
template <typename Change>
void forChannels(RGBQUAD& c, int16_t mask, Change change) {
    if (mask & 1) c.rgbBlue = change(c.rgbBlue);
    if (mask & 2) c.rgbGreen = change(c.rgbGreen);
    if (mask & 4) c.rgbRed = change(c.rgbRed);
}

BYTE grayLevel(const RGBQUAD& c, int16_t levels) {
    int32_t v = 5 * c.rgbRed + 7 * c.rgbGreen + 3 * c.rgbBlue;
    int32_t g = (v * 256) / 3826;
    if (levels < 256) g = (((g * levels) / 256) * 255) / (levels - 1);
    return BYTE(g);
}

}  // namespace

bool SaveColorTableOnce(HGLOBAL dib) {
    if (SavedColorTable || !dib) return true;
    auto* block = static_cast<const BYTE*>(GlobalLock(dib));
    if (!block) return true;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block);
    bool kept = true;
    if (GlobalSize(dib) >= 40 && h->biSize == 40 && ColorCount(h) != 0) {
        DWORD bytes = h->biSize + ColorTableBytes(h);
        if (bytes <= GlobalSize(dib)) {
            HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
            if (void* to = copy ? GlobalLock(copy) : nullptr) {
                std::memcpy(to, block, bytes);
                GlobalUnlock(copy);
                SavedColorTable = copy;
            } else {
                if (copy) GlobalFree(copy);
                kept = false;
            }
        }
    }
    GlobalUnlock(dib);
    if (!kept) NoMemoryAlert();
    return kept;
}

void DiscardSavedColors() {
    if (SavedColorTable) GlobalFree(SavedColorTable);
    SavedColorTable = 0;
}

void RestorePalette(HWND window, HGLOBAL dib) {
    if (!SavedColorTable) return;
    auto* saved = static_cast<const BYTE*>(GlobalLock(SavedColorTable));
    if (!saved) return;
    ColorTable table(dib);
    if (!table.usable()) {
        GlobalUnlock(SavedColorTable);
        return;
    }
    // The picture's table may have grown since it was saved (an RLE picture expanded through the display);
    // only what both tables hold is copied, so nothing beyond the picture's own table is written.
    UINT savedBytes = ColorTableBytes(saved);
    std::memcpy(table.colors(), saved + 40, std::min<size_t>(savedBytes, size_t(table.count()) * 4));
    GlobalUnlock(SavedColorTable);
    FreeDocumentBlock(SavedColorTable);
    table.rebuildDisplay(window);
}

void GrayPalette(HWND window, HGLOBAL dib, int16_t levels) {
    AdjustChannels = 7;
    if (!SaveColorTableOnce(dib)) return;
    ColorTable table(dib);
    if (!table.usable() || levels < 2) return;
    for (UINT i = 0; i < table.count(); ++i) {
        RGBQUAD& c = table.colors()[i];
        c.rgbRed = c.rgbGreen = c.rgbBlue = grayLevel(c, levels);
    }
    table.rebuildDisplay(window);
}

void BrightnessStep(HWND window, HGLOBAL dib, int16_t delta, int16_t mask) {
    if (!SaveColorTableOnce(dib)) return;
    ColorTable table(dib);
    if (!table.usable()) return;
    for (UINT i = 0; i < table.count(); ++i)
        forChannels(table.colors()[i], mask, [delta](BYTE c) { return clamp(c + delta); });
    table.rebuildDisplay(window);
}

void ContrastStep(HWND window, HGLOBAL dib, int16_t step, int16_t mask) {
    if (!SaveColorTableOnce(dib)) return;
    ColorTable table(dib);
    if (!table.usable()) return;
    float k = float(int32_t(step) * step * 0.01);
    if (k > 127.0f) k = 127.0f;
    const float f = k + 1.0f;
    // Raising stretches the components around o / k; lowering squeezes them towards it.
    const int16_t o = step > 0 ? int16_t(k * 128.0) : int16_t(k * 128.0 / f);
    for (UINT i = 0; i < table.count(); ++i) {
        forChannels(table.colors()[i], mask, [&](BYTE component) {
            float c = component;
            return clamp(step > 0 ? int32_t(c * f - o) : int32_t(c / f + o));
        });
    }
    table.rebuildDisplay(window);
}

void GammaPalette(HWND window, HGLOBAL dib, float gamma, int16_t mask) {
    if (!SaveColorTableOnce(dib)) return;
    ColorTable table(dib);
    if (!table.usable()) return;
    GammaMapColors(int(table.count()), gamma, mask, table.colors(), table.colors());
    table.rebuildDisplay(window);
}
