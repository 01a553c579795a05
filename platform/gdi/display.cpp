// The display device and its palette manager: system palette, logical palettes, realization, colour matching.
#include <algorithm>
#include <cstring>

#include "gdi_core.h"
#include "platform_control.h"

namespace gdi {

void ClearObjects();
void MakeStockObjects(Display& d);

// The 16 colours of the VGA device, numbered so that inverting the 4 bits inverts the colour.
const std::array<RGBQUAD, 16> kVgaColors = {{
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
}};

// The static colours of the palette device: entries 0-9 and 246-255. Entry i and entry 255 - i are
// complementary, so that inverting an index inverts the colour: the VGA colours 0-7 at the low end, 8-15 at
// the high end, and two extra pairs of our own in between.
const std::array<PALETTEENTRY, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {64, 64, 64, 0},    {0, 64, 128, 0},
    {255, 191, 127, 0}, {191, 191, 191, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

namespace {

enum : uint8_t { kFree = 0, kStatic = 1, kForeground = 2, kBackground = 3 };

// Puts the 20 static colours at indices 0-9 and 246-255 (StaticIndex maps k = 10 to 246 and k = 19
// to 255). Under SYSPAL_NOSTATIC only black at 0 and white at 255 stay static.
void setStatics(Display& d) {
    for (int k = 0; k < 20; ++k) {
        int i = StaticIndex(k);
        bool keep = d.use == SYSPAL_STATIC || i == 0 || i == 255;
        if (keep) {
            d.sys[size_t(i)] = kStaticColors[size_t(k)];
            d.sys[size_t(i)].peFlags = 0;
            d.owner[size_t(i)] = kStatic;
        } else if (d.owner[size_t(i)] == kStatic) {
            d.owner[size_t(i)] = kFree;
        }
    }
}

// Display bits of 4 give the fixed 16-colour VGA device; any other value gives the 256-entry
// palette device. Each screen side is at least 1 pixel. MakeStockObjects runs last, after the
// palette state it may read has been set.
void initDisplay(Display& d) {
    const PlatformSettings& cfg = PlatformConfig();
    ClearObjects();
    d.palettized = cfg.displayBits != 4;
    d.screen.allocate(std::max(1, cfg.displayWidth), std::max(1, cfg.displayHeight), d.palettized ? 8 : 4);
    d.use = SYSPAL_STATIC;
    d.sys.fill(PALETTEENTRY{0, 0, 0, 0});
    d.owner.fill(kFree);
    setStatics(d);
    d.epoch = 1;
    d.beforeValid = false;
    d.updatedSinceBefore = false;
    d.drawnSinceBefore = false;
    d.foreground = 0;
    // The generation is incremented, not reset, so a reset still shows up as a change to anyone
    // comparing GdiScreenGeneration.
    ++d.generation;
    MakeStockObjects(d);
}

Display& displayStorage() {
    static Display d;
    return d;
}

// This flag is kept apart from the Display so that GdiResetDisplay can run initDisplay itself
// without Dsp running it a second time.
bool& initialised() {
    static bool done = false;
    return done;
}

// Remembers the colours the screen shows before the system palette changes, for UpdateColors.
void noteChange(Display& d) {
    // Pixels drawn or remapped since the last snapshot show the colours as they are now.
    if (!d.beforeValid || d.updatedSinceBefore || d.drawnSinceBefore) {
        // The caller must call this while d.sys still holds the old colours. If a snapshot is
        // still valid and nothing was drawn or remapped since, the older snapshot is kept. That
        // way several changes in a row are undone by one UpdateColors against the colours the
        // pixels really hold.
        d.before = d.sys;
        d.beforeValid = true;
        d.updatedSinceBefore = false;
        d.drawnSinceBefore = false;
    }
}

// Searches the 256 system entries that `accept` lets through and uses squared RGB distance. Ties
// go to the lowest index, and an exact match ends the search. If no entry is accepted, the answer
// is 0.
uint8_t nearestIn(const Display& d, uint8_t r, uint8_t g, uint8_t b, bool (*accept)(const Display&, int)) {
    uint32_t best = UINT32_MAX;
    int bestIndex = 0;
    for (int i = 0; i < 256; ++i) {
        if (!accept(d, i)) continue;
        const PALETTEENTRY& e = d.sys[size_t(i)];
        uint32_t dist = Dist2(r, g, b, e.peRed, e.peGreen, e.peBlue);
        if (dist < best) {
            best = dist;
            bestIndex = i;
            if (dist == 0) break;
        }
    }
    return uint8_t(bestIndex);
}

}  // namespace

// The flag is set before initDisplay runs, so any call to Dsp made during initialisation gets the
// partly built display rather than starting over.
Display& Dsp() {
    Display& d = displayStorage();
    if (!initialised()) {
        initialised() = true;
        initDisplay(d);
    }
    return d;
}

// Goes through displayStorage, not Dsp, so touching the screen never triggers initialisation.
void TouchScreen() { ++displayStorage().generation; }

// Serials start at 1 and increase by one per palette created.
uint32_t NextPaletteSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// Squared distance over the 16 VGA colours, with ties going to the lower number. For example,
// (200,200,200) is 3×8² = 192 from entry 7 (192,192,192) and much further from white, so the
// answer is 7.
uint8_t NearestVga(uint8_t r, uint8_t g, uint8_t b) {
    uint32_t best = UINT32_MAX;
    int bestIndex = 0;
    for (int i = 0; i < 16; ++i) {
        const RGBQUAD& q = kVgaColors[size_t(i)];
        uint32_t dist = Dist2(r, g, b, q.rgbRed, q.rgbGreen, q.rgbBlue);
        if (dist < best) {
            best = dist;
            bestIndex = i;
        }
    }
    return uint8_t(bestIndex);
}

// With staticOnly, only entries owned as static count. Under SYSPAL_NOSTATIC that leaves just
// black at 0 and white at 255.
uint8_t NearestSystem(uint8_t r, uint8_t g, uint8_t b, bool staticOnly) {
    Display& d = Dsp();
    if (staticOnly) return nearestIn(d, r, g, b, [](const Display& dd, int i) { return dd.owner[size_t(i)] == kStatic; });
    return nearestIn(d, r, g, b, [](const Display&, int) { return true; });
}

// The table has 2^18 = 64³ cells. cellsVersion starts at 0 against a version of 1, so the first
// call allocates it, and every SetPaletteEntries (which bumps version) makes the next call clear
// it.
void EnsureCells(PaletteObj& p) {
    if (p.cellsVersion != p.version) {
        p.cells.assign(size_t(1) << 18, kCellUnknown);
        p.cellsVersion = p.version;
    }
}

uint16_t NearestPaletteEntry(PaletteObj& p, uint8_t r, uint8_t g, uint8_t b) {
    // An empty palette answers 0.
    if (p.entries.empty()) return 0;
    // A 6-6-6 cell table, filled on demand. A cell that holds no entry answers with the entry nearest to
    // its centre; a cell with an entry inside is searched exactly each time, so a colour that the palette
    // holds is always found exactly and colours near it get their true nearest.
    constexpr uint16_t kUnknown = kCellUnknown, kOccupied = kCellOccupied;
    EnsureCells(p);
    // The top 6 bits of each channel pick the cell. For example, r=200, g=100, b=7 gives 50<<12 |
    // 25<<6 | 1 = 206401.
    size_t cell = (size_t(r >> 2) << 12) | (size_t(g >> 2) << 6) | size_t(b >> 2);
    uint16_t c = p.cells[cell];
    // A value below kOccupied is a cached entry index. CreatePalette allows at most 0xF000
    // entries, so an index can never equal either marker.
    if (c < kOccupied) return c;
    // Linear search over the palette's entries; the first minimum wins and an exact match stops
    // the search.
    auto nearest = [&](int rr, int gg, int bb) {
        uint32_t best = UINT32_MAX;
        uint16_t bestIndex = 0;
        for (size_t i = 0; i < p.entries.size(); ++i) {
            const PALETTEENTRY& e = p.entries[i];
            uint32_t dist = Dist2(rr, gg, bb, e.peRed, e.peGreen, e.peBlue);
            if (dist < best) {
                best = dist;
                bestIndex = uint16_t(i);
                if (dist == 0) break;
            }
        }
        return bestIndex;
    };
    // First visit to a cell: check whether any entry falls inside it before deciding how the cell
    // answers.
    if (c == kUnknown) {
        bool occupied = false;
        for (const PALETTEENTRY& e : p.entries)
            if ((e.peRed >> 2) == (r >> 2) && (e.peGreen >> 2) == (g >> 2) && (e.peBlue >> 2) == (b >> 2)) {
                occupied = true;
                break;
            }
        if (!occupied) {
            // Caches the entry nearest the cell's centre. For example, r=201 becomes (200)+2 =
            // 202. Every later colour in this cell gets the same cached answer.
            uint16_t n = nearest((r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2);
            p.cells[cell] = n;
            return n;
        }
        // Marks the cell so later lookups skip the occupancy scan and search exactly straight
        // away.
        p.cells[cell] = kOccupied;
    }
    return nearest(r, g, b);
}

void EnsureXlat(PaletteObj& p) {
    Display& d = Dsp();
    // For the default palette, entry i maps to static index i on the palette device (entries 10-19
    // to 246-255), or to the nearest VGA colour on the 16-colour device. This mapping is rebuilt
    // on every call.
    if (p.isDefault) {
        p.xlat.resize(p.entries.size());
        for (size_t i = 0; i < p.entries.size(); ++i) {
            if (d.palettized) p.xlat[i] = uint8_t(StaticIndex(int(i)));
            else {
                const PALETTEENTRY& e = p.entries[i];
                p.xlat[i] = NearestVga(e.peRed, e.peGreen, e.peBlue);
            }
        }
        return;
    }
    // A realized palette keeps the map the last RealizePalette built.
    if (p.realized && p.xlat.size() == p.entries.size()) return;
    // Never realized: map to the nearest colours the device shows now, taking nothing.
    p.xlat.resize(p.entries.size());
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const PALETTEENTRY& e = p.entries[i];
        p.xlat[i] = d.palettized ? NearestSystem(e.peRed, e.peGreen, e.peBlue, false)
                                 : NearestVga(e.peRed, e.peGreen, e.peBlue);
    }
}

// An index outside the palette falls back to entry 0. The 1-, 4- and 24-bit cases are computed
// directly from the colour; only the 8-bit case goes through the palette's xlat.
uint32_t PaletteEntryPixel(PaletteObj& p, int index, int bits) {
    if (p.entries.empty()) return 0;
    if (index < 0 || size_t(index) >= p.entries.size()) index = 0;
    const PALETTEENTRY& e = p.entries[size_t(index)];
    switch (bits) {
        case 24: return RGB(e.peRed, e.peGreen, e.peBlue);
        // The weighted sum of 30r+59g+11b is compared with 12800, that is, luminance ≥ 128.
        // (128,128,128) gives exactly 12800 and counts as white.
        case 1: return IsWhiteish(e.peRed, e.peGreen, e.peBlue) ? 1 : 0;
        case 4: return NearestVga(e.peRed, e.peGreen, e.peBlue);
        default: {
            EnsureXlat(p);
            Display& d = Dsp();
            if (!d.palettized) return NearestSystem(e.peRed, e.peGreen, e.peBlue, false);
            return p.xlat[size_t(index)];
        }
    }
}

// Falls back to the stock default palette when the context holds none or a stale handle. The stock
// default must exist, since the result is dereferenced.
PaletteObj& DcPalette(DcObj& dc) {
    PaletteObj* p = FindPalette(HPALETTE(dc.st.palette));
    if (!p) p = FindPalette(HPALETTE(Dsp().stockDefaultPalette));
    return *p;
}

uint32_t ColorToPixel(DcObj& dc, COLORREF color, int bits) {
    uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    // The top byte selects the form: 1 is a palette index in the low 16 bits, and 2 is an RGB
    // matched to the selected palette. Any other top byte is treated as a plain RGB colour.
    BYTE form = BYTE(color >> 24);
    if (form == 1 || form == 2) {
        PaletteObj& p = DcPalette(dc);
        int index = form == 1 ? int(color & 0xFFFF) : NearestPaletteEntry(p, r, g, b);
        // An index past the end falls back to entry 0. For example, 0x01000005 with a 3-entry
        // palette uses entry 0.
        if (index >= int(p.entries.size())) index = 0;
        return PaletteEntryPixel(p, index, bits);
    }
    switch (bits) {
        case 24: return RGB(r, g, b);
        case 1: return IsWhiteish(r, g, b) ? 1 : 0;
        case 4: return NearestVga(r, g, b);
        // On 8 bits, plain RGB colours match static entries only, so they never land on entries a
        // palette owns.
        default: return Dsp().palettized ? NearestSystem(r, g, b, true) : NearestVga(r, g, b);
    }
}

COLORREF PixelToColor(uint32_t pixel, int bits) {
    switch (bits) {
        // 24-bit pixels are already in COLORREF order.
        case 24: return pixel & 0xFFFFFF;
        case 1: return pixel & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        case 4: {
            const RGBQUAD& q = kVgaColors[pixel & 15];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        default: {
            Display& d = Dsp();
            if (!d.palettized) {
                const RGBQUAD& q = kVgaColors[pixel & 15];
                return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
            // Reads the current system palette, so the answer follows later palette changes, not
            // the colour at the time the pixel was drawn.
            const PALETTEENTRY& e = d.sys[pixel & 255];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
    }
}

}  // namespace gdi

using namespace gdi;

void GdiResetDisplay() {
    Display& d = displayStorage();
    // The three hooks are moved aside and restored, so they survive the reset.
    auto changed = std::move(d.changedHook);
    auto changing = std::move(d.changingHook);
    auto fg = std::move(d.foregroundQuery);
    // Setting the flag first stops a later Dsp call from initialising a second time.
    initialised() = true;
    initDisplay(d);
    d.changedHook = std::move(changed);
    d.changingHook = std::move(changing);
    d.foregroundQuery = std::move(fg);
}

GdiScreenInfo GdiScreen() {
    Display& d = Dsp();
    GdiScreenInfo s;
    s.width = d.screen.width;
    s.height = d.screen.height;
    s.bitsPerPixel = d.palettized ? 8 : 4;
    s.pixels = d.screen.data.data();
    // Both screen depths use one byte per pixel, so the stride equals the width.
    s.stride = d.screen.width;
    return s;
}

std::vector<RGBQUAD> GdiSystemColors() {
    Display& d = Dsp();
    std::vector<RGBQUAD> out;
    if (!d.palettized) return std::vector<RGBQUAD>(kVgaColors.begin(), kVgaColors.end());
    out.reserve(256);
    // Converts to RGBQUAD's blue-green-red order.
    for (const PALETTEENTRY& e : d.sys) out.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    return out;
}

uint64_t GdiScreenGeneration() { return Dsp().generation; }

void GdiSetPaletteChangedHook(std::function<void(HWND)> hook) { Dsp().changedHook = std::move(hook); }
void GdiSetPaletteChangingHook(std::function<void(HWND)> hook) { Dsp().changingHook = std::move(hook); }
void GdiSetForegroundQuery(std::function<bool(HWND)> query) { Dsp().foregroundQuery = std::move(query); }

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // Makes sure the display and its stock objects exist before the new palette takes a handle.
    Dsp();
    // The 0xF000 cap keeps entry indices below the cell-table markers 0xFFFE and 0xFFFF.
    if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 0xF000 || lp->palVersion != kLogPaletteVersion)
        return HPALETTE();
    auto p = std::make_unique<PaletteObj>();
    p->kind = Kind::Palette;
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    p->serial = NextPaletteSerial();
    return HPALETTE(AddObject(std::move(p)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObj* p = FindPalette(palette);
    if (!p || start >= p->entries.size()) return 0;
    // The count is clamped to what remains. For example, with 10 entries, start 8 and count 5, the
    // result is 2. A null `out` still returns the count.
    UINT n = UINT(std::min<size_t>(count, p->entries.size() - start));
    if (out) std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    PaletteObj* p = FindPalette(palette);
    // Stock palettes cannot be changed.
    if (!p || p->stock || !entries || start >= p->entries.size()) return 0;
    UINT n = UINT(std::min<size_t>(count, p->entries.size() - start));
    std::copy_n(entries, n, p->entries.begin() + start);
    // The new version invalidates the cell table, and clearing realized makes EnsureXlat remap.
    // The system palette itself only changes at the next RealizePalette.
    ++p->version;
    p->realized = false;
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    PaletteObj* p = FindPalette(palette);
    if (!p) return 0;
    return NearestPaletteEntry(*p, GetRValue(color), GetGValue(color), GetBValue(color));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
    DcObj* d = FindDc(dc);
    PaletteObj* p = FindPalette(palette);
    if (!d || !p) return HPALETTE();
    // Returns the previous palette, or the stock default when none was selected. Selecting a
    // palette realizes nothing.
    HPALETTE old(d->st.palette ? d->st.palette : Dsp().stockDefaultPalette);
    if (PaletteObj* o = FindPalette(HPALETTE(d->st.palette))) --o->selections;
    ++p->selections;
    d->st.palette = palette.value;
    d->st.paletteBackground = background != 0;
    return old;
}

UINT RealizePalette(HDC dc) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    Display& disp = Dsp();
    PaletteObj& p = DcPalette(*d);
    if (d->printer) return 0;  // a page takes the palette's colours as they are
    // The default palette, or any palette on the VGA device, claims no system entries. realized is
    // cleared first so EnsureXlat recomputes the map, and only a non-default palette is then
    // marked realized.
    if (p.isDefault || !disp.palettized) {
        p.realized = false;
        EnsureXlat(p);
        p.realized = !p.isDefault;
        return 0;
    }
    bool foreground = !d->st.paletteBackground;
    // A foreground request becomes background when the host says the window is not in front. A
    // background request always stays background.
    if (foreground && disp.foregroundQuery && d->window) foreground = disp.foregroundQuery(d->window);
    // Works on copies; the result is committed only after both passes.
    auto next = disp.sys;
    auto owner = disp.owner;
    uint8_t mine = foreground ? kForeground : kBackground;
    // A foreground palette releases every non-static entry, including other palettes' entries.
    // Their colours stay in place until overwritten.
    if (foreground) {
        for (int i = 0; i < 256; ++i)
            if (owner[size_t(i)] != kStatic) owner[size_t(i)] = kFree;
    }
    size_t n = p.entries.size();
    std::vector<int> map(n, -1);
    auto same = [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
    };
    // First pass: colours already on the device, or free entries that still hold exactly the colour.
    std::vector<bool> claimedNow(256, false);
    for (size_t i = 0; i < n; ++i) {
        const PALETTEENTRY& e = p.entries[i];
        if (e.peFlags & PC_EXPLICIT) {
            // For PC_EXPLICIT, only the low byte of the entry's colour word is used, which is its
            // red value. For example, red 12 selects system entry 12.
            map[i] = (e.peRed | (e.peGreen << 8)) & 255;
            continue;
        }
        // PC_RESERVED and PC_NOCOLLAPSE entries never share an entry; they go straight to the
        // second pass.
        if (e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) continue;
        int found = -1;
        // Static and owned entries of the same colour are shared without claiming them.
        for (int s = 0; s < 256 && found < 0; ++s)
            if (owner[size_t(s)] != kFree && same(next[size_t(s)], e)) found = s;
        // A free entry that still holds exactly the colour is claimed without counting as a
        // change.
        for (int s = 0; s < 256 && found < 0; ++s)
            if (owner[size_t(s)] == kFree && same(next[size_t(s)], e)) {
                found = s;
                owner[size_t(s)] = mine;
                claimedNow[size_t(s)] = true;
            }
        map[i] = found;
    }
    // Second pass: new colours take free entries; when none is left, the nearest colour shown.
    int changed = 0;
    int freeCursor = 0;
    for (size_t i = 0; i < n; ++i) {
        if (map[i] >= 0) continue;
        const PALETTEENTRY& e = p.entries[i];
        bool noCollapse = e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE);
        if (!noCollapse) {
            // An earlier entry of this palette may have brought the colour in the meantime.
            for (int s = 0; s < 256 && map[i] < 0; ++s)
                if (claimedNow[size_t(s)] && same(next[size_t(s)], e)) map[i] = s;
            if (map[i] >= 0) continue;
        }
        while (freeCursor < 256 && owner[size_t(freeCursor)] != kFree) ++freeCursor;
        if (freeCursor < 256) {
            int s = freeCursor;
            owner[size_t(s)] = mine;
            claimedNow[size_t(s)] = true;
            // Only entries whose colour actually differs count toward the result and the
            // notifications.
            if (!same(next[size_t(s)], e)) ++changed;
            next[size_t(s)] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            map[i] = s;
            continue;
        }
        // When no free entry is left, the nearest non-free entry is used, which includes entries
        // claimed earlier in this call.
        uint32_t best = UINT32_MAX;
        for (int s = 0; s < 256; ++s) {
            if (owner[size_t(s)] == kFree) continue;
            uint32_t dist = Dist2(e.peRed, e.peGreen, e.peBlue, next[size_t(s)].peRed, next[size_t(s)].peGreen,
                                  next[size_t(s)].peBlue);
            if (dist < best) {
                best = dist;
                map[i] = s;
            }
        }
        // If nothing at all is non-free, entry 0 is used.
        if (map[i] < 0) map[i] = 0;
    }
    // Order matters here: the changing hook and the snapshot both see the old colours, and the
    // changed hook runs last, after xlat is rebuilt.
    if (changed && disp.changingHook) disp.changingHook(d->window);
    if (changed) noteChange(disp);
    disp.sys = next;
    disp.owner = owner;
    if (foreground) {
        // A different palette that was in the foreground lost its entries above. Marking it
        // unrealized makes EnsureXlat remap it to the nearest colours.
        if (disp.foreground && disp.foreground != d->st.palette) {
            if (PaletteObj* old = FindPalette(HPALETTE(disp.foreground))) old->realized = false;
        }
        disp.foreground = d->st.palette;
    }
    if (changed) {
        ++disp.epoch;
        TouchScreen();
    }
    p.xlat.resize(n);
    for (size_t i = 0; i < n; ++i) p.xlat[i] = uint8_t(map[i]);
    p.realized = true;
    if (changed && disp.changedHook) disp.changedHook(d->window);
    // Returns the number of system entries whose colour changed.
    return UINT(changed);
}

BOOL UnrealizeObject(HGDIOBJ object) {
    if (PaletteObj* p = FindPalette(HPALETTE(object.value))) {
        // The default palette stays realized. Brushes return TRUE; any other kind returns FALSE.
        p->realized = p->isDefault;
        return TRUE;
    }
    return KindOf(object.value) == Kind::Brush;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
    if (!FindDc(dc)) return 0;
    Display& d = Dsp();
    if (!d.palettized) {
        // The VGA device reports its 16 fixed colours as the system palette. With a null `out`,
        // only the count is returned.
        if (start >= 16) return 0;
        UINT n = std::min<UINT>(count, UINT(16 - start));
        for (UINT i = 0; i < n && out; ++i) {
            const RGBQUAD& q = kVgaColors[start + i];
            out[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        return n;
    }
    if (start >= 256) return 0;
    UINT n = std::min<UINT>(count, UINT(256 - start));
    if (out) std::copy_n(d.sys.begin() + start, n, out);
    return n;
}

UINT SetSystemPaletteUse(HDC dc, UINT use) {
    if (!FindDc(dc)) return SYSPAL_ERROR;
    Display& d = Dsp();
    // Fails on the VGA device and for any use other than the two modes. Asking for the current
    // mode changes nothing.
    if (!d.palettized || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) return SYSPAL_ERROR;
    UINT old = d.use;
    if (use == old) return old;
    auto prev = d.sys;
    d.use = use;
    if (use == SYSPAL_STATIC) {
        // The static colours come back; palettes that had taken those entries lose them.
        for (int k = 0; k < 20; ++k) d.owner[size_t(StaticIndex(k))] = kFree;
        for (int i = 0; i < 256; ++i)
            if (d.owner[size_t(i)] != kStatic) d.owner[size_t(i)] = kFree;
        // The foreground palette loses its realization, because its entries were just released.
        if (PaletteObj* fg = FindPalette(HPALETTE(d.foreground))) fg->realized = false;
        d.foreground = 0;
    }
    setStatics(d);
    if (std::memcmp(prev.data(), d.sys.data(), sizeof prev) != 0) {
        auto now = d.sys;
        // noteChange snapshots d.sys, so the old colours are swapped back for the snapshot and
        // then restored.
        d.sys = prev;
        noteChange(d);
        d.sys = now;
        ++d.epoch;
        TouchScreen();
    }
    return old;
}

UINT GetSystemPaletteUse(HDC dc) {
    if (!FindDc(dc)) return SYSPAL_ERROR;
    return Dsp().palettized ? Dsp().use : SYSPAL_ERROR;
}

int UpdateColors(HDC dc) {
    DcObj* d = FindDc(dc);
    if (!d) return 0;
    Display& disp = Dsp();
    // Only screen and window contexts on the palette device are remapped. Without a snapshot there
    // is nothing to undo, and the call still reports success.
    if (!disp.palettized || (d->type != DcObj::Type::Screen && d->type != DcObj::Type::Window)) return 0;
    if (!disp.beforeValid) return 1;
    std::array<uint8_t, 256> remap{};
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& was = disp.before[size_t(i)];
        const PALETTEENTRY& now = disp.sys[size_t(i)];
        // An entry whose colour has changed maps to the current entry nearest its old colour. For
        // example, if entry 20 was (255,0,0) and is now blue, its pixels go to static red at 249
        // under SYSPAL_STATIC.
        if (was.peRed == now.peRed && was.peGreen == now.peGreen && was.peBlue == now.peBlue) remap[size_t(i)] = uint8_t(i);
        else remap[size_t(i)] = NearestSystem(was.peRed, was.peGreen, was.peBlue, false);
    }
    // Only pixels inside the context's clip are remapped.
    for (const IRect& r : DcClip(*d)) {
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* row = disp.screen.row8(y);
            for (int x = r.left; x < r.right; ++x) row[x] = remap[row[x]];
        }
    }
    // This flag makes the next noteChange take a fresh snapshot, since the remapped pixels now
    // show the current colours.
    disp.updatedSinceBefore = true;
    TouchScreen();
    return 1;
}
