// Enabling, activation and the keyboard focus: which top-level window is active, where the focus goes when
// windows come and go.
#include "wm_internal.h"

namespace wm {

// A window counts as enabled exactly when its WS_DISABLED style bit is clear.
bool Enabled(const Window& w) { return !(w.style & WS_DISABLED); }

// Runs only when the leaving window is the active one, or when no window is given. The leaving
// window's owner is tried first if it is visible, enabled and not being destroyed; otherwise the
// first such non-topmost window in s.topLevel other than the leaving one. When none qualifies,
// Activate(nullptr) clears both the active window and the focus.
void ChooseNextActive(const Window* leaving) {
    State& s = S();
    if (leaving && s.active != leaving->handle) return;
    Window* next = nullptr;
    if (leaving) {
        Window* o = Win(leaving->owner);
        if (o && Visible(*o) && Enabled(*o) && !o->destroying) next = o;
    }
    if (!next)
        for (uint16_t h : s.topLevel) {
            Window* c = Win(h);
            if (c && c != leaving && !c->destroying && Visible(*c) && Enabled(*c) && !(c->exStyle & kTopmost)) {
                next = c;
                break;
            }
        }
    Activate(next, WA_ACTIVE);
}

// s.focus is set before either message is sent, so a WM_KILLFOCUS handler already sees the new
// focus.
void SetFocusTo(Window* w) {
    State& s = S();
    uint16_t old = s.focus;
    uint16_t now = w ? w->handle : 0;
    if (old == now) return;
    s.focus = now;
    if (Window* o = Win(old)) SendMessage(H(o), WM_KILLFOCUS, now, 0);
    // WM_SETFOCUS is skipped if the new window is gone or the WM_KILLFOCUS handler moved the focus
    // elsewhere.
    if (Win(now) && s.focus == now) SendMessage(HWND(now), WM_SETFOCUS, old, 0);
}

// Child windows resolve to their top-level window. s.active is changed before any message goes
// out, and after each SendMessage the window is looked up again and s.active rechecked, because a
// handler may destroy a window or activate another one.
void Activate(Window* w, WPARAM how) {
    State& s = S();
    if (w) w = TopLevelOf(w);
    uint16_t old = s.active;
    uint16_t now = w ? w->handle : 0;
    if (old == now) {
        if (w) {
            BringToFront(*w);
            // A window restored from its icon takes the focus back.
            Window* f = Win(s.focus);
            if (!(w->style & WS_MINIMIZE) && (!f || TopLevelOf(f) != w)) {
                Window* last = Win(w->lastFocus);
                SetFocusTo(last && TopLevelOf(last) == w && Visible(*last) ? last : w);
            }
        }
        return;
    }
    Window* o = Win(old);
    if (o) {
        Window* f = Win(s.focus);
        // The old window keeps a note of which of its descendants held the focus, so that focus
        // can return there on reactivation.
        if (f && TopLevelOf(f) == o) o->lastFocus = s.focus;
    }
    s.active = now;
    if (w) {
        BringToFront(*w);
        InvalidateFrame(*w);
    }
    if (o && !o->destroying) {
        InvalidateFrame(*o);
        SendMessage(HWND(old), WM_NCACTIVATE, FALSE, 0);
        // Looked up again because the WM_NCACTIVATE handler may have destroyed the old window.
        if ((o = Win(old)))
            SendMessage(HWND(old), WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(now, (o->style & WS_MINIMIZE) ? 1 : 0));
    }
    w = Win(now);
    // Nothing activated clears the focus; a handler that activated another window during the old
    // one's messages ends this call.
    if (!w || s.active != now) {
        if (!w) SetFocusTo(nullptr);
        return;
    }
    SendMessage(HWND(now), WM_NCACTIVATE, TRUE, 0);
    if (!(w = Win(now))) return;
    SendMessage(HWND(now), WM_ACTIVATE, how, MAKELPARAM(old, (w->style & WS_MINIMIZE) ? 1 : 0));
    if (s.active != now || !Win(now)) return;
    SendMessage(HWND(now), WM_QUERYNEWPALETTE, 0, 0);
    if (s.active != now || !(w = Win(now))) return;
    // The window procedure may have placed the focus; otherwise it goes back where it was, or to the window.
    Window* f = Win(s.focus);
    // A minimized window takes no focus.
    if (w->style & WS_MINIMIZE) {
        SetFocusTo(nullptr);
    } else if (!f || TopLevelOf(f) != w) {
        Window* last = Win(w->lastFocus);
        SetFocusTo(last && TopLevelOf(last) == w && Visible(*last) ? last : w);
    }
}

}  // namespace wm

using namespace wm;

// Returns the state before the call, TRUE if it was disabled. Disabling clears the focus when it
// sits on the window or one of its children, and releases the mouse capture, before WM_ENABLE goes
// out.
BOOL EnableWindow(HWND h, BOOL enable) {
    State& s = S();
    Window* w = Win(h);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(h, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        Window* f = Win(s.focus);
        if (f && (f == w || IsChild(h, H(f)))) SetFocusTo(nullptr);
        if (s.capture == h.value) ReleaseCapture();
        SendMessage(h, WM_ENABLE, FALSE, 0);
    }
    // A child window repaints along with its background whenever this is called, changed or not.
    if ((w = Win(h)) && (w->style & WS_CHILD)) InvalidateRect(h, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    Window* w = Win(h);
    return w && Enabled(*w) ? TRUE : FALSE;
}

// A nonzero handle naming no window returns 0 and changes nothing; a null handle clears the focus.
// The window's top-level window is activated first, which may put the focus on its remembered
// window, and then the focus moves to the one asked for. The focus from before the call is
// returned.
HWND SetFocus(HWND h) {
    State& s = S();
    uint16_t old = s.focus;
    Window* w = Win(h);
    if (h && !w) return HWND();
    if (w) {
        Window* top = TopLevelOf(w);
        if (top && s.active != top->handle) Activate(top, WA_ACTIVE);
    }
    SetFocusTo(w);
    return HWND(old);
}

HWND GetFocus() { return HWND(S().focus); }

HWND SetActiveWindow(HWND h) {
    uint16_t old = S().active;
    Window* w = Win(h);
    // Only visible top-level windows can be activated this way; otherwise the call changes nothing
    // but still returns the active window.
    if (w && !(w->style & WS_CHILD) && Visible(*w)) Activate(w, WA_ACTIVE);
    return HWND(old);
}

HWND GetActiveWindow() { return HWND(S().active); }
