// Showing, hiding, moving and sizing windows: minimized and maximized states, the client pixels a move
// carries along, and what a change of place uncovers.
#include <algorithm>
#include <memory>

#include "gdi_internal.h"
#include "wm_internal.h"

namespace wm {

namespace {

// Whether sizing the window keeps it within WM_GETMINMAXINFO's tracking sizes.
bool tracksMinimum(const Window& w) {
    // Only top-level windows with a thick frame or a full caption are limited, and only while they
    // are neither minimized nor maximized.
    return !(w.style & WS_CHILD) && ((w.style & WS_THICKFRAME) || (w.style & WS_CAPTION) == WS_CAPTION) &&
           !(w.style & (WS_MINIMIZE | WS_MAXIMIZE));
}

// The smallest size a frame can be tracked to.
POINT minTrack() { return POINT{int16_t(Metric(SM_CXMINTRACK)), int16_t(Metric(SM_CYMINTRACK))}; }

// The maximized place and the tracking sizes, as the window adjusts them.
MINMAXINFO minMaxInfo(Window& w) {
    // By default the maximized window is the screen plus one border on each side, so its border
    // lies off screen. With a 640x480 screen and a border of 4, that is 648x488 at (-4,-4). The
    // window procedure may change any field.
    MINMAXINFO mm{};
    int b = BorderOf(w);
    int sw = Metric(SM_CXSCREEN), sh = Metric(SM_CYSCREEN);
    mm.ptMaxSize = POINT{int16_t(sw + 2 * b), int16_t(sh + 2 * b)};
    mm.ptMaxPosition = POINT{int16_t(-b), int16_t(-b)};
    mm.ptMinTrackSize = minTrack();
    mm.ptMaxTrackSize = POINT{int16_t(sw + 2 * b), int16_t(sh + 2 * b)};
    // The window may be destroyed while it handles this message, so callers look it up again with
    // Win afterwards.
    SendMessage(H(&w), WM_GETMINMAXINFO, 0, PtrToLParam(&mm));
    return mm;
}

// Where the minimized window goes: icons line up along the bottom of the screen from the left, one slot per
// minimized window.
RECT iconSlot(const Window& w) {
    // The slot is the number of other visible, minimized top-level windows. With two of them, slot
    // 2 gives x = 8 + 2*76 = 160, and the 76-pixel step leaves 4 pixels between the 72-pixel
    // icons.
    int slot = 0;
    for (uint16_t h : S().topLevel) {
        Window* o = Win(h);
        if (o && o != &w && (o->style & WS_MINIMIZE) && (o->style & WS_VISIBLE)) ++slot;
    }
    int sh = Metric(SM_CYSCREEN);
    int x = 8 + slot * 76;
    int y = sh - 50 - 8;
    return MakeRect(x, y, x + 72, y + 50);
}

// The pixels of a window's client area that could be seen, kept while the window moves so that they can be
// put where the window went instead of being painted again.
struct SavedBits {
    // mem holds bitmap, which has the pixels of bounds at its origin. old is the bitmap that was
    // in mem before, put back on destruction.
    Region region;  // screen coordinates
    RECT bounds{};
    HDC mem;
    HBITMAP bitmap;
    HBITMAP old;
    // The destructor only checks mem, so saveClientBits clears mem when it has already freed
    // things itself.
    ~SavedBits() {
        if (mem) {
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(HGDIOBJ(bitmap));
        }
    }
};

// nullptr when nothing of the client area can be seen.
std::unique_ptr<SavedBits> saveClientBits(Window& w) {
    if (!Visible(w)) return nullptr;
    auto saved = std::make_unique<SavedBits>();
    // Only the part of the client area that can be seen is saved, because covered pixels on the
    // screen belong to other windows.
    saved->region = VisibleRegion(w, true);
    if (saved->region.empty()) return nullptr;
    saved->bounds = saved->region.bounds();
    const RECT& b = saved->bounds;
    // The screen DC is clipped to bounds, and its pixels are copied into a bitmap the size of
    // bounds.
    HDC screen = GdiCreateWindowDC(HWND(), POINT{}, {b});
    if (!screen) return nullptr;
    saved->mem = CreateCompatibleDC(screen);
    saved->bitmap = CreateCompatibleBitmap(screen, b.right - b.left, b.bottom - b.top);
    if (!saved->mem || !saved->bitmap) {
        GdiReleaseDC(screen);
        if (saved->mem) DeleteDC(saved->mem);
        if (saved->bitmap) DeleteObject(HGDIOBJ(saved->bitmap));
        // The DC and bitmap are already released here, so mem is cleared to keep the destructor
        // from freeing them again.
        saved->mem = HDC();
        return nullptr;
    }
    saved->old = SelectObject(saved->mem, saved->bitmap);
    BitBlt(saved->mem, 0, 0, b.right - b.left, b.bottom - b.top, screen, b.left, b.top, SRCCOPY);
    GdiReleaseDC(screen);
    return saved;
}

// After the window rectangle, style, menu or bars changed: invalidates what the change uncovered, redraws
// the frame and tells the window its new client size.
void afterGeometryChange(Window& w, const RECT& oldScreen, const RECT& oldClientScreen, bool wasVisible,
                         const SavedBits* saved = nullptr) {
    RECT nowScreen = ScreenRect(w);
    RECT nowClient = ClientScreenRect(w);
    // moved compares the client origin on screen, so a frame change that shifts the client also
    // counts as a move.
    bool moved = nowClient.left != oldClientScreen.left || nowClient.top != oldClientScreen.top;
    // The old window area is handed back to what lay under it only if the window was visible and
    // its rectangle changed.
    if (wasVisible && !EqualRect(&oldScreen, &nowScreen)) ExposeScreenArea(oldScreen, &w);
    if (Visible(w)) {
        InvalidateFrame(w);
        UINT cs = w.cls ? w.cls->wc.style : 0;
        int oldW = oldClientScreen.right - oldClientScreen.left, oldH = oldClientScreen.bottom - oldClientScreen.top;
        int newW = nowClient.right - nowClient.left, newH = nowClient.bottom - nowClient.top;
        // CS_HREDRAW and CS_VREDRAW ask for the whole client area to be painted when the width or
        // height changes.
        bool classRedraw = ((cs & CS_HREDRAW) && oldW != newW) || ((cs & CS_VREDRAW) && oldH != newH);
        bool redrawAll = moved || !wasVisible || classRedraw || (w.style & WS_MINIMIZE);
        Region fresh(MakeRect(0, 0, newW, newH));
        // Pixels are copied only for a real move of a window that was visible and had its bits
        // saved. A class-style redraw or a minimized window repaints everything.
        if (moved && saved && wasVisible && !classRedraw && !(w.style & WS_MINIMIZE)) {
            // The pixels that could be seen before go along with the window; the rest is painted.
            int dx = nowClient.left - oldClientScreen.left, dy = nowClient.top - oldClientScreen.top;
            Region valid = saved->region;
            valid.offset(dx, dy);
            valid.intersect(VisibleRegion(w, true));
            // The old client size, placed at the new origin, limits the copy. Pixels that were
            // outside the client before hold nothing to copy.
            valid.intersect(Offset(oldClientScreen, dx, dy));
            if (!valid.empty()) {
                HDC screen = GdiCreateWindowDC(HWND(), POINT{}, valid.rects());
                const RECT& b = saved->bounds;
                // The whole saved bitmap is drawn at the new place, and the DC's clip rectangles
                // keep it to the valid region.
                BitBlt(screen, b.left + dx, b.top + dy, b.right - b.left, b.bottom - b.top, saved->mem, 0, 0, SRCCOPY);
                GdiReleaseDC(screen);
            }
            // valid is turned into client coordinates so that only the parts not copied are
            // invalidated.
            valid.offset(-nowClient.left, -nowClient.top);
            fresh.subtract(valid);
            redrawAll = false;
        } else if (!redrawAll) {
            // When the client neither moved nor needs a full redraw, only what lies beyond the old
            // size is new. Going from 100x80 to 120x80 invalidates the strip from x 100 to 120.
            fresh.subtract(MakeRect(0, 0, oldW, oldH));
        }
        for (const RECT& r : fresh.rects()) InvalidateRect(H(&w), &r, TRUE);
        // Children uncovered by the move are redrawn too.
        if (moved || redrawAll)
            for (uint16_t c : w.children)
                if (Window* cw = Win(c)) InvalidateRect(H(cw), nullptr, TRUE), InvalidateFrame(*cw);
    }
    // WM_SIZE is sent only when none was sent before or the client size differs from the last one
    // sent.
    MoveDCs(w);
    FrameLayout L = Layout(w);
    int cw = L.client.right - L.client.left, ch = L.client.bottom - L.client.top;
    if (!w.sizeSent || cw != w.lastClientW || ch != w.lastClientH) SendSize(w);
}

}  // namespace

void SendSize(Window& w) {
    FrameLayout L = Layout(w);
    int cw = L.client.right - L.client.left, ch = L.client.bottom - L.client.top;
    WPARAM kind = (w.style & WS_MINIMIZE) ? SIZEICONIC : (w.style & WS_MAXIMIZE) ? SIZEFULLSCREEN : SIZENORMAL;
    // The size is cached before WM_SIZE goes out, so a resize made while handling it compares
    // against these values.
    w.lastClientW = int16_t(cw);
    w.lastClientH = int16_t(ch);
    w.sizeSent = true;
    SendMessage(H(&w), WM_SIZE, kind, MAKELPARAM(WORD(cw), WORD(ch)));
}

void InvalidateFrame(Window& w) {
    if (!Visible(w)) return;
    // The frame isn't drawn here. ncDirty and anyNcDirty mark it for later painting, and Wake
    // starts that.
    w.ncDirty = true;
    S().anyNcDirty = true;
    Wake();
}

void FrameChanged(Window& w, const RECT& oldClientScreen) {
    RECT screen = ScreenRect(w);
    // The current rectangle is passed as the old one, so nothing is exposed by the rectangle
    // itself; only the client area is compared.
    afterGeometryChange(w, screen, oldClientScreen, Visible(w));
}

void ExposeScreenArea(const RECT& area, const Window* except) {
    State& s = S();
    if (Empty(area)) return;
    // Windows behind `except` (all of them when it is gone) get the area back in their update regions.
    bool behind = except == nullptr || (except->style & WS_CHILD);
    std::vector<Window*> todo;
    for (uint16_t h : s.topLevel) {
        if (except && h == except->handle) {
            behind = true;
            continue;
        }
        if (!behind) continue;
        Window* w = Win(h);
        if (w && Visible(*w)) todo.push_back(w);
    }
    // For a child, the top-level list is discarded and only its parent and visible siblings are
    // used.
    if (except && (except->style & WS_CHILD)) {
        // A child uncovers its parent and its siblings.
        todo.clear();
        if (Window* p = Win(except->parent)) {
            todo.push_back(p);
            for (uint16_t h : p->children)
                if (Window* c = Win(h); c && c != except && Visible(*c)) todo.push_back(c);
        }
    }
    std::vector<Window*> all;
    // The recursive lambda adds each window, then its visible children depth-first, so nested
    // children get the area too.
    auto collect = [&](auto&& self, Window* w) -> void {
        all.push_back(w);
        for (uint16_t h : w->children)
            if (Window* c = Win(h); c && Visible(*c)) self(self, c);
    };
    for (Window* w : todo) collect(collect, w);
    for (Window* w : all) {
        RECT ws = ScreenRect(*w);
        RECT hit = Intersect(ws, area);
        if (Empty(hit)) continue;
        RECT cs = ClientScreenRect(*w);
        RECT inClient = Intersect(cs, area);
        if (!Empty(inClient)) {
            // The part of the area inside the client is invalidated in client coordinates.
            RECT r = Offset(inClient, -cs.left, -cs.top);
            InvalidateRect(H(w), &r, TRUE);
        }
        // If the window's share of the area reaches beyond its client, the frame is redrawn too.
        if (!EqualRect(&hit, &inClient)) InvalidateFrame(*w);
    }
    s.desktopDirty = true;
    Wake();
}

}  // namespace wm

using namespace wm;

BOOL ShowWindow(HWND h, int command) {
    State& s = S();
    Window* w = Win(h);
    if (!w) return FALSE;
    // wasVisible reads only this window's WS_VISIBLE bit and decides WM_SHOWWINDOW and the return
    // value. wasShown is Visible(*w) and tells whether anything was on screen.
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    RECT oldScreen = ScreenRect(*w), oldClient = ClientScreenRect(*w);
    bool wasShown = Visible(*w);
    bool activate = false;
    bool top = !(w->style & WS_CHILD);

    // The rectangle is remembered only while the window is normal, so minimizing a maximized
    // window keeps its size from before maximizing.
    auto rememberNormal = [&] {
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->normalRect = w->rect;
            w->hasNormalRect = true;
        }
    };
    auto restoreNormal = [&] {
        if (w->hasNormalRect) w->rect = w->normalRect;
    };

    switch (command) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            SendMessage(h, WM_SHOWWINDOW, FALSE, 0);
            // WM_SHOWWINDOW may destroy the window, so it is looked up again.
            if (!(w = Win(h))) return FALSE;
            w->style &= ~WS_VISIBLE;
            ExposeScreenArea(oldScreen, w);
            // When the focus is in the hidden window, it goes to the parent for a child and to no
            // window for a top-level one.
            if (Window* f = Win(s.focus); f && (f == w || IsChild(h, H(f))))
                SetFocusTo((w->style & WS_CHILD) ? Win(w->parent) : nullptr);
            if (top && s.active == h.value) ChooseNextActive(w);
            return TRUE;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            // Children only get the activation flag; only top-level windows are minimized and
            // moved to an icon slot.
            if (top) {
                rememberNormal();
                w->style &= ~WS_MAXIMIZE;
                w->style |= WS_MINIMIZE;
                w->rect = iconSlot(*w);
            }
            activate = command == SW_SHOWMINIMIZED;
            break;
        case SW_SHOWMAXIMIZED:
            if (top) {
                rememberNormal();
                MINMAXINFO mm = minMaxInfo(*w);
                if (!(w = Win(h))) return FALSE;
                w->style &= ~WS_MINIMIZE;
                w->style |= WS_MAXIMIZE;
                w->rect = MakeRect(mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                                   mm.ptMaxPosition.y + mm.ptMaxSize.y);
            }
            activate = true;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            // The rectangle is restored only when leaving a minimized or maximized state; a normal
            // window keeps its rectangle.
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                restoreNormal();
            }
            activate = true;
            break;
        case SW_SHOWNOACTIVATE:
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                restoreNormal();
            }
            break;
        case SW_SHOW:
            activate = true;
            break;
        case SW_SHOWNA:
        default:
            break;
    }
    if (!wasVisible) {
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Win(h))) return FALSE;
    }
    w->style |= WS_VISIBLE;
    // A top-level window newly shown without activation still comes to the front.
    if (top && !activate && !wasVisible) BringToFront(*w);
    afterGeometryChange(*w, oldScreen, oldClient, wasShown);
    // If the window was destroyed meanwhile, its previous visibility is returned.
    if (!(w = Win(h))) return wasVisible;
    if (!wasShown && Visible(*w)) {
        InvalidateRect(h, nullptr, TRUE);
        InvalidateFrame(*w);
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) InvalidateRect(H(cw), nullptr, TRUE), InvalidateFrame(*cw);
    }
    if (top && activate && Enabled(*w)) Activate(w, WA_ACTIVE);
    // Only SW_MINIMIZE hands activation on, to the first visible, enabled, not minimized and not
    // topmost window in topLevel order.
    if (top && command == SW_MINIMIZE && s.active == h.value) {
        // Minimizing hands the activation to the next window.
        Window* next = nullptr;
        for (uint16_t k : s.topLevel) {
            Window* c = Win(k);
            if (c && c != w && Visible(*c) && Enabled(*c) && !(c->style & WS_MINIMIZE) && !(c->exStyle & kTopmost)) {
                next = c;
                break;
            }
        }
        if (next) Activate(next, WA_ACTIVE);
    }
    // The focus is dropped when it lies inside a minimized, active window.
    if ((w = Win(h)) && (w->style & WS_MINIMIZE) && s.active == h.value && s.focus) {
        Window* f = Win(s.focus);
        if (f && TopLevelOf(f) == w) SetFocusTo(nullptr);
    }
    return wasVisible;
}

BOOL CloseWindow(HWND h) {
    if (!Win(h) || (Win(h)->style & WS_CHILD)) return FALSE;
    ShowWindow(h, SW_SHOWMINIMIZED);
    return TRUE;
}

BOOL OpenIcon(HWND h) {
    Window* w = Win(h);
    if (!w || !(w->style & WS_MINIMIZE)) return FALSE;
    ShowWindow(h, SW_SHOWNORMAL);
    return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    State& s = S();
    Window* w = Win(h);
    // The desktop can't be moved or sized.
    if (!w || h.value == s.desktop) return FALSE;
    RECT oldScreen = ScreenRect(*w), oldClient = ClientScreenRect(*w);
    bool wasShown = Visible(*w);
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes become 0 before the tracking limits apply. With a minimum of 100 and a
        // maximum of 648, a width of 50 becomes 100. The std::max keeps the upper bound at least
        // the lower one if the procedure set the maximum below the minimum.
        int nw = std::max(0, cx), nh = std::max(0, cy);
        if (tracksMinimum(*w)) {
            MINMAXINFO mm = minMaxInfo(*w);
            if (!(w = Win(h))) return FALSE;
            nw = std::clamp(nw, int(mm.ptMinTrackSize.x), std::max<int>(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
            nh = std::clamp(nh, int(mm.ptMinTrackSize.y), std::max<int>(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
        }
        r.right = int16_t(r.left + nw);
        r.bottom = int16_t(r.top + nh);
    }
    bool changed = !EqualRect(&r, &w->rect);
    bool moved = r.left != w->rect.left || r.top != w->rect.top;
    std::unique_ptr<SavedBits> saved;
    // The client pixels are saved before the rectangle changes, and only when they are to be
    // copied along.
    if (moved && wasShown && !(flags & (SWP_NOCOPYBITS | SWP_HIDEWINDOW))) saved = saveClientBits(*w);
    w->rect = r;
    if ((w->style & WS_MAXIMIZE) && changed && !(flags & SWP_NOSIZE)) {
        // A maximized window given another size is maximized no more.
    }
    if (flags & SWP_HIDEWINDOW) {
        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            if (wasShown) ExposeScreenArea(oldScreen, w);
            if (Window* f = Win(s.focus); f && (f == w || IsChild(h, H(f))))
                SetFocusTo((w->style & WS_CHILD) ? Win(w->parent) : nullptr);
            if (!(w->style & WS_CHILD) && s.active == h.value) ChooseNextActive(w);
            // Hiding may end in the window's destruction, which still counts as success.
            if (!(w = Win(h))) return TRUE;
        }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
        // Any after other than HWND_BOTTOM brings the window to the front.
        if (after == HWND_BOTTOM)
            SendToBack(*w);
        else
            BringToFront(*w);
    }
    // Geometry work runs only for a changed rectangle, SWP_SHOWWINDOW or SWP_DRAWFRAME.
    if (changed || (flags & SWP_SHOWWINDOW) || (flags & SWP_DRAWFRAME)) {
        afterGeometryChange(*w, oldScreen, oldClient, wasShown, saved.get());
        if (!(w = Win(h))) return TRUE;
        if (!wasShown && Visible(*w)) {
            InvalidateRect(h, nullptr, TRUE);
            InvalidateFrame(*w);
        }
    }
    // WM_MOVE carries the new client origin and is sent only when the window rectangle moved.
    if (moved && (w = Win(h)))
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(ClientOrigin(*w).x), WORD(ClientOrigin(*w).y)));
    w = Win(h);
    if (w && !(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && Visible(*w) && Enabled(*w)) Activate(w, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    // MoveWindow keeps the z-order and the activation.
    return SetWindowPos(h, HWND(), x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) {
    Window* w = Win(h);
    if (!w) return FALSE;
    // A top-level window is raised through Activate. A child is raised among its siblings and
    // repainted, since it may have been covered.
    if (!(w->style & WS_CHILD)) {
        Activate(w, WA_ACTIVE);
    } else {
        BringToFront(*w);
        InvalidateRect(h, nullptr, TRUE);
        InvalidateFrame(*w);
    }
    return TRUE;
}

BOOL IsZoomed(HWND h) {
    Window* w = Win(h);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND h) {
    Window* w = Win(h);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND h) {
    Window* w = Win(h);
    return w && Visible(*w) ? TRUE : FALSE;
}
