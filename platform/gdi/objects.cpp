// The GDI object table, stock objects, brushes and pens, DeleteObject and GetObject.
#include <algorithm>
#include <cstring>

#include "handle_table.h"
#include "gdi_core.h"

namespace gdi {
namespace {

// Bundles the handle table, which owns every object through its unique_ptr, with a count of the
// stock entries in it. AddObject, RemoveObject and ClearObjects keep that count in step with the
// table so GdiLiveObjects can subtract it.
struct Objects {
    common::HandleTable<std::unique_ptr<Object>> table;
    int stock = 0;  // stock objects in the table, which the live count leaves out
};

// The one table of every GDI object, stock objects and contexts included.
Objects& objects() {
    // A function-local static, built on the first call and shared by every function in this file.
    static Objects o;
    return o;
}

}  // namespace

// Yields null both for an unknown handle and for a handle of another kind, so asking for a brush
// with a pen's handle gives null.
Object* Find(uint16_t handle, Kind kind) {
    Dsp();
    std::unique_ptr<Object>* o = objects().table.find(handle);
    return o && (*o)->kind == kind ? o->get() : nullptr;
}

Kind KindOf(uint16_t handle) {
    Dsp();
    std::unique_ptr<Object>* o = objects().table.find(handle);
    return o ? (*o)->kind : Kind::None;
}

// The stock flag is read before the move, because the object is empty afterwards; a zero handle
// from add is not counted.
uint16_t AddObject(std::unique_ptr<Object> object) {
    Objects& all = objects();
    bool stock = object->stock;
    uint16_t handle = all.table.add(std::move(object));
    if (handle && stock) ++all.stock;
    return handle;
}

// The stock count drops while the entry still exists, before the table removes it.
bool RemoveObject(uint16_t handle) {
    Objects& all = objects();
    std::unique_ptr<Object>* o = all.table.find(handle);
    if (!o) return false;
    if ((*o)->stock) --all.stock;
    return all.table.remove(handle);
}

// The count is reset with the table so the live count cannot go below zero.
void ClearObjects() {
    Objects& all = objects();
    all.table.clear();
    all.stock = 0;
}

// Every object made here passes through add, which marks it stock. DeleteObject then refuses it
// and GdiLiveObjects leaves it out.
void MakeStockObjects(Display& d) {
    auto add = [](std::unique_ptr<Object> o) {
        o->stock = true;
        return AddObject(std::move(o));
    };
    auto brush = [&](UINT style, COLORREF c) {
        auto b = std::make_unique<BrushObj>();
        b->kind = Kind::Brush;
        b->style = style;
        b->color = c;
        return add(std::move(b));
    };
    auto pen = [&](UINT style, COLORREF c) {
        auto p = std::make_unique<PenObj>();
        p->kind = Kind::Pen;
        p->style = style;
        p->color = c;
        return add(std::move(p));
    };
    // Indices that are never assigned below stay 0, and GetStockObject hands back that zero
    // handle.
    d.stock.fill(0);
    d.stock[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
    d.stock[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
    d.stock[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
    d.stock[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
    d.stock[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
    d.stock[NULL_BRUSH] = brush(BS_NULL, 0);
    d.stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    d.stock[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    d.stock[NULL_PEN] = pen(PS_NULL, 0);
    auto font = [&](const BitmapFont& face) {
        auto f = std::make_unique<FontObj>();
        f->kind = Kind::Font;
        f->face = &face;
        f->log = DescribeFont(face);
        return add(std::move(f));
    };
    uint16_t system = font(kSystemFont), fixed = font(FixedFont());
    // Several indices share one object: SYSTEM_FONT and DEVICE_DEFAULT_FONT get the same handle.
    d.stock[SYSTEM_FONT] = d.stock[DEVICE_DEFAULT_FONT] = system;
    d.stock[OEM_FIXED_FONT] = d.stock[ANSI_FIXED_FONT] = d.stock[SYSTEM_FIXED_FONT] = fixed;
    d.stock[ANSI_VAR_FONT] = font(kHelv8);
    auto pal = std::make_unique<PaletteObj>();
    pal->kind = Kind::Palette;
    pal->isDefault = true;
    pal->entries.assign(kStaticColors.begin(), kStaticColors.end());
    pal->serial = NextPaletteSerial();
    d.stock[DEFAULT_PALETTE] = add(std::move(pal));
    d.stockDefaultPalette = d.stock[DEFAULT_PALETTE];
    auto bm = std::make_unique<BitmapObj>();
    bm->kind = Kind::Bitmap;
    // A 1×1, 1-bit bitmap held only in stockBitmap, outside the stock array, so GetStockObject
    // never returns it.
    bm->surface.allocate(1, 1, 1);
    d.stockBitmap = add(std::move(bm));
}

}  // namespace gdi

using namespace gdi;

// Contexts live in the same table, so they count as live. After MakeStockObjects adds its 14
// objects and one CreatePen runs, this is 15 − 14 = 1.
int GdiLiveObjects() {
    Dsp();
    return objects().table.size() - objects().stock;
}

// An index outside the array yields the zero handle, just as an unassigned slot does.
HGDIOBJ GetStockObject(int which) {
    Display& d = Dsp();
    if (which < 0 || which >= int(d.stock.size())) return HGDIOBJ();
    return HGDIOBJ(d.stock[size_t(which)]);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Dsp();
    auto b = std::make_unique<BrushObj>();
    b->kind = Kind::Brush;
    b->color = color;
    return HBRUSH(AddObject(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return HBRUSH();
    // A null brush is the shared stock object, not a new one, so DeleteObject on it returns FALSE.
    // Every other style becomes a solid brush of lbColor.
    if (brush->lbStyle == BS_NULL) return HBRUSH(GetStockObject(NULL_BRUSH));
    return CreateSolidBrush(brush->lbColor);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    Dsp();
    auto p = std::make_unique<PenObj>();
    p->kind = Kind::Pen;
    // Any style but PS_NULL is drawn solid, and a width below 1 becomes 1; width 0 gives 1.
    p->style = style == int(PS_NULL) ? PS_NULL : PS_SOLID;
    p->width = std::max(1, width);
    p->color = color;
    return HPEN(AddObject(std::move(p)));
}

LOGFONT gdi::DescribeFont(const BitmapFont& face) {
    LOGFONT lf{};
    lf.lfHeight = int16_t(face.height);
    lf.lfWidth = int16_t(face.aveCharWidth);
    lf.lfWeight = int16_t(face.weight);
    lf.lfPitchAndFamily = face.fixedPitch ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    // At most LF_FACESIZE − 1 characters are copied into the zeroed record, so the last byte stays
    // 0.
    std::strncpy(lf.lfFaceName, face.face, LF_FACESIZE - 1);
    return lf;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return HFONT();
    Dsp();
    auto f = std::make_unique<FontObj>();
    f->kind = Kind::Font;
    f->log = *font;
    // The caller's name may fill every byte, so the last one is forced to 0 before MatchFont reads
    // it.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    // Only the low two pitch bits decide fixed pitch.
    f->face = &MatchFont(f->log.lfFaceName, font->lfHeight, font->lfWeight, (font->lfPitchAndFamily & 3) == FIXED_PITCH);
    return HFONT(AddObject(std::move(f)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR face) {
    // Fields follow LOGFONT order and each int is truncated to int16_t; the trailing {} zeroes the
    // face name.
    LOGFONT lf{int16_t(height), int16_t(width), int16_t(escapement), int16_t(orientation), int16_t(weight), italic,
               underline, strikeOut, charSet, outputPrecision, clipPrecision, quality, pitchAndFamily, {}};
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL DeleteObject(HGDIOBJ object) {
    Dsp();
    Kind k = KindOf(object.value);
    // KindOf rejects unknown handles first, so Find below cannot return null.
    if (k == Kind::None || k == Kind::Dc) return FALSE;
    Object* o = Find(object.value, k);
    // A palette may go while a context still holds it (the context falls back to the default palette),
    // as when the old palette is deleted right after UpdateColors; other objects must be deselected first.
    if (o->stock || (o->selections > 0 && k != Kind::Palette)) return FALSE;
    Display& d = Dsp();
    // Clears the foreground entry so it does not name the removed handle.
    if (d.foreground == object.value) d.foreground = 0;
    RemoveObject(object.value);
    return TRUE;
}

int GetObject(HGDIOBJ object, int count, void* out) {
    if (!out || count <= 0) return 0;
    Kind k = KindOf(object.value);
    auto copy = [&](const void* rec, size_t size) {
        // At most count bytes are copied, and that number is returned; a count of 4 on a LOGBRUSH
        // copies its first 4 bytes.
        size_t n = std::min(size, size_t(count));
        std::memcpy(out, rec, n);
        return int(n);
    };
    switch (k) {
        case Kind::Bitmap: {
            auto* b = FindAs<BitmapObj>(object.value, k);
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = int16_t(b->surface.width);
            bm.bmHeight = int16_t(b->surface.height);
            int rowBits = b->surface.width * b->bitsPixel;
            // Rows round up to a whole 16-bit word. Width 10 at 1 bit gives (10 + 15) / 16 × 2 = 2
            // bytes, and width 20 at 8 bits gives 20.
            bm.bmWidthBytes = int16_t(((rowBits + 15) / 16) * 2);
            bm.bmPlanes = BYTE(b->planes);
            bm.bmBitsPixel = BYTE(b->bitsPixel);
            bm.bmBits = 0;
            return copy(&bm, sizeof bm);
        }
        case Kind::Palette: {
            auto* p = FindAs<PaletteObj>(object.value, k);
            WORD n = WORD(p->entries.size());
            // A palette reports only its entry count, as a WORD.
            return copy(&n, sizeof n);
        }
        case Kind::Brush: {
            auto* b = FindAs<BrushObj>(object.value, k);
            LOGBRUSH lb{b->style, b->color, 0};
            return copy(&lb, sizeof lb);
        }
        case Kind::Pen: {
            auto* p = FindAs<PenObj>(object.value, k);
            // The pen width goes in the point's x, with y left 0.
            LOGPEN lp{p->style, POINT{int16_t(p->width), 0}, p->color};
            return copy(&lp, sizeof lp);
        }
        case Kind::Font: return copy(&FindAs<FontObj>(object.value, k)->log, sizeof(LOGFONT));
        default: return 0;
    }
}
