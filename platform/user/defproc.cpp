// DefWindowProc: what a window does with the messages its procedure passes on; the frame's mouse handling
// (moving, sizing, the boxes), the system keys, and the palette notifications from GDI.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "shellapi.h"
#include "wm_internal.h"

namespace wm {

namespace {

// Shared between TrackMoveSize and moveSizeFilter through the ctx pointer. Each step rebuilds the
// rectangle from original plus the total pointer offset last minus start. Steps therefore do not
// add up errors, and Escape can put back original.
struct MoveSizeState {
    Window* w = nullptr;
    // The handle is kept because the window can be destroyed during the loop. The filter looks up
    // w again for each message.
    HWND handle;
    int hit = 0;
    POINT start{};
    RECT original{};
    POINT last{};
    bool done = false;
    bool cancelled = false;
};

// Declared ahead because moveSizeFilter calls it.
void applyMoveSize(MoveSizeState& st);

// Ends the drag when the window is gone, on Escape (marked cancelled), on Enter, or on the left
// button's release. A true return means the filter used the message; other messages get false.
bool moveSizeFilter(MSG& m, void* ctx) {
    auto& st = *static_cast<MoveSizeState*>(ctx);
    if (!(st.w = Win(st.handle))) {
        st.done = true;
        return true;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        if (m.wParam == VK_ESCAPE) {
            st.cancelled = true;
            st.done = true;
        } else if (m.wParam == VK_RETURN) {
            st.done = true;
        } else if (m.wParam >= VK_LEFT && m.wParam <= VK_DOWN) {
            // The arrows move the window in steps, and the mouse along with it.
            int dx = m.wParam == VK_LEFT ? -8 : m.wParam == VK_RIGHT ? 8 : 0;
            int dy = m.wParam == VK_UP ? -8 : m.wParam == VK_DOWN ? 8 : 0;
            // For example, the pointer at (100,100) and Left gives (92,100). The real cursor is
            // moved too, so later mouse messages start from the same place.
            st.last = POINT{int16_t(st.last.x + dx), int16_t(st.last.y + dy)};
            SetCursorPos(st.last.x, st.last.y);
            applyMoveSize(st);
        }
        return true;
    }
    // Characters and key releases are swallowed, so typing during the drag does not reach the
    // window.
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR || m.message == WM_KEYUP || m.message == WM_SYSKEYUP) return true;
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
    st.last = m.pt;
    applyMoveSize(st);
    if (m.message == WM_LBUTTONUP) st.done = true;
    return true;
}

// For example, with hit HTLEFT, original left 100 and right 300, and the pointer moved from x=100
// to x=150, left becomes 150. Moving the pointer to x=290 would leave a width of 10. If that is
// under minW, left is set to 300 - minW, so the right edge stays put.
void applyMoveSize(MoveSizeState& st) {
    int dx = st.last.x - st.start.x, dy = st.last.y - st.start.y;
    RECT r = st.original;
    switch (st.hit) {
        case HTCAPTION: r = Offset(r, dx, dy); break;
        case HTLEFT: r.left = int16_t(r.left + dx); break;
        case HTRIGHT: r.right = int16_t(r.right + dx); break;
        case HTTOP: r.top = int16_t(r.top + dy); break;
        case HTBOTTOM: r.bottom = int16_t(r.bottom + dy); break;
        case HTTOPLEFT: r.left = int16_t(r.left + dx), r.top = int16_t(r.top + dy); break;
        case HTTOPRIGHT: r.right = int16_t(r.right + dx), r.top = int16_t(r.top + dy); break;
        case HTBOTTOMLEFT: r.left = int16_t(r.left + dx), r.bottom = int16_t(r.bottom + dy); break;
        case HTBOTTOMRIGHT: r.right = int16_t(r.right + dx), r.bottom = int16_t(r.bottom + dy); break;
        // Any other hit code leaves the original rectangle, so the window does not move.
        default: break;
    }
    // Sizing from the left or top keeps the opposite edge where it is, also at the minimum size.
    int minW = Metric(SM_CXMINTRACK), minH = Metric(SM_CYMINTRACK);
    if (st.hit != HTCAPTION) {
        if (r.right - r.left < minW) {
            if (st.hit == HTLEFT || st.hit == HTTOPLEFT || st.hit == HTBOTTOMLEFT)
                r.left = int16_t(r.right - minW);
            else
                r.right = int16_t(r.left + minW);
        }
        if (r.bottom - r.top < minH) {
            if (st.hit == HTTOP || st.hit == HTTOPLEFT || st.hit == HTTOPRIGHT)
                r.top = int16_t(r.bottom - minH);
            else
                r.bottom = int16_t(r.top + minH);
        }
    }
    SetWindowPos(st.handle, HWND(), r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Presses a caption box: true when the button was released over it.
struct BoxState {
    Window* w = nullptr;
    HWND handle;
    int hit = 0;
    bool inside = true;
    bool done = false;
};

// Key messages are swallowed while the box is held. Other non-mouse messages get false. A
// destroyed window ends the press as released outside.
bool boxFilter(MSG& m, void* ctx) {
    auto& st = *static_cast<BoxState*>(ctx);
    if (!(st.w = Win(st.handle))) {
        st.done = true;
        st.inside = false;
        return true;
    }
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) return true;
        return false;
    }
    // The hit test is redone on each mouse message, so sliding off the box and releasing there
    // cancels the press.
    st.inside = HitTest(*st.w, m.pt) == st.hit;
    if (m.message == WM_LBUTTONUP) st.done = true;
    return true;
}

// Capture keeps the mouse messages coming to this window even when the pointer leaves it. The loop
// also stops if ModalStep returns false. Capture is released only if it is still this window's. A
// true result also needs the window to still exist.
bool trackBox(Window& w, int hit) {
    BoxState st;
    st.w = &w;
    st.handle = H(&w);
    st.hit = hit;
    HWND h = H(&w);
    SetCapture(h);
    while (!st.done)
        if (!ModalStep(boxFilter, &st, HWND(), MSGF_MOVE)) break;
    if (GetCapture() == h) ReleaseCapture();
    return st.done && st.inside && Win(h);
}

// Opposite edges share a two-way cursor, as do opposite corners. Other hit codes get the arrow.
HCURSOR cursorForHit(int hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT: return LoadCursor(HINSTANCE(), IDC_SIZEWE);
        case HTTOP:
        case HTBOTTOM: return LoadCursor(HINSTANCE(), IDC_SIZENS);
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return LoadCursor(HINSTANCE(), IDC_SIZENWSE);
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return LoadCursor(HINSTANCE(), IDC_SIZENESW);
        default: return LoadCursor(HINSTANCE(), IDC_ARROW);
    }
}

// Works on a copy of the top-level list because SendMessage can create or destroy windows. Windows
// already being destroyed are skipped. The window realizing the palette goes in wParam.
void broadcastPalette(UINT message, HWND realizing) {
    std::vector<uint16_t> tops = S().topLevel;
    for (uint16_t h : tops)
        if (Window* w = Win(h); w && !w->destroying) SendMessage(H(w), message, realizing.value, 0);
}

}  // namespace

// Blocks until the drag ends. MSGF_MOVE or MSGF_SIZE tells ModalStep which kind of loop is
// running.
void TrackMoveSize(Window& w, int hit, POINT start) {
    MoveSizeState st;
    st.w = &w;
    st.handle = H(&w);
    st.hit = hit;
    st.start = start;
    st.last = start;
    st.original = w.rect;
    HWND h = H(&w);
    SetCapture(h);
    SetCursor(hit == HTCAPTION ? LoadCursor(HINSTANCE(), IDC_ARROW) : cursorForHit(hit));
    while (!st.done)
        if (!ModalStep(moveSizeFilter, &st, HWND(), hit == HTCAPTION ? MSGF_MOVE : MSGF_SIZE)) break;
    if (GetCapture() == h) ReleaseCapture();
    // Escape restores the starting rectangle, if the window still exists.
    if (st.cancelled && Win(h)) {
        const RECT& r = st.original;
        SetWindowPos(h, HWND(), r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Registers the callbacks GDI uses for palette changes. The foreground query answers a null window
// with whether no window is active. For any other window it checks whether its top-level window is
// the active one.
void InstallPaletteHooks() {
    GdiSetPaletteChangedHook([](HWND w) { broadcastPalette(WM_PALETTECHANGED, w); });
    GdiSetPaletteChangingHook([](HWND w) { broadcastPalette(WM_PALETTEISCHANGING, w); });
    GdiSetForegroundQuery([](HWND w) {
        State& s = S();
        if (!w) return s.active == 0;
        Window* win = Win(w);
        Window* top = TopLevelOf(win);
        return top && top->handle == s.active;
    });
}

}  // namespace wm

using namespace wm;

// An unknown handle, and any message not handled below, returns 0.
LRESULT DefWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    Window* w = Win(h);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_NCHITTEST: {
            // lParam packs x in the low word and y in the high word. Both are read as signed
            // 16-bit, so points left of or above the origin come out negative.
            POINT p{int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam)))};
            return HitTest(*w, p);
        }
        case WM_SETTEXT: {
            const char* t = LParamToPtr<const char>(lParam);
            w->text = t ? t : "";
            InvalidateFrame(*w);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = LParamToPtr<char>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam is the buffer size including the terminator. For example, "Hello" with wParam
            // 4 copies "Hel" and returns 3. wParam 0 writes nothing.
            size_t n = std::min<size_t>(w->text.size(), size_t(wParam) - 1);
            std::memcpy(out, w->text.data(), n);
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : HBRUSH();
            if (!brush) return 0;
            // A brush value this small may be a colour index plus 1. If GetObject does not
            // recognise it as a real brush, value-1 picks the system brush. For example, 6 gives
            // SysBrush(5).
            if (brush.value <= COLOR_ENDCOLORS + 1) {
                LOGBRUSH lb{};
                if (GetObject(HGDIOBJ(brush), sizeof lb, &lb) == 0) brush = SysBrush(brush.value - 1);
            }
            RECT r;
            GetClientRect(h, &r);
            FillRect(HDC(wParam), &r, brush);
            // A nonzero result tells the caller the background was erased.
            return 1;
        }
        case WM_ICONERASEBKGND: return 1;
        case WM_CLOSE: DestroyWindow(h); return 0;
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN: return TRUE;
        case WM_NCACTIVATE: InvalidateFrame(*w); return TRUE;
        case WM_MOUSEACTIVATE: return 1;
        case WM_CANCELMODE:
            if (s.capture == h.value) ReleaseCapture();
            return 0;
        case WM_SETCURSOR: {
            // A child first asks its parent. A nonzero answer means the parent has set the cursor.
            if (w->style & WS_CHILD)
                if (Window* p = Win(w->parent); p && SendMessage(H(p), WM_SETCURSOR, wParam, lParam)) return TRUE;
            // The hit code is in the low word, sign-extended so negative codes stay negative.
            int hit = int16_t(LOWORD(DWORD(lParam)));
            if (hit == HTCLIENT) {
                if (w->cls && w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
                return TRUE;
            }
            // Sizing cursors appear only on a window that can be resized and is neither maximized
            // nor minimized.
            if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
                SetCursor(cursorForHit(hit));
            else
                SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
            return TRUE;
        }
        case WM_NCLBUTTONDOWN: {
            POINT p{int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam)))};
            Window* top = TopLevelOf(w);
            // Activation can run other code, so the window is looked up again before tracking
            // starts.
            if (top && s.active != top->handle && !(top->exStyle & kTopmost)) Activate(top, WA_CLICKACTIVE);
            if (!(w = Win(h))) return 0;
            switch (int(wParam)) {
                case HTCAPTION:
                    if (!(w->style & WS_MAXIMIZE)) TrackMoveSize(*w, HTCAPTION, p);
                    return 0;
                case HTSYSMENU:
                case HTMENU:
                    // The low bit added to SC_MOUSEMENU marks the system menu. The SC_MOUSEMENU
                    // case reads it back from the low nibble.
                    SendMessage(h, WM_SYSCOMMAND, SC_MOUSEMENU + (wParam == HTSYSMENU ? 1 : 0), lParam);
                    return 0;
                case HTREDUCE:
                    // Acts only if the button was released over the same box.
                    if (trackBox(*w, HTREDUCE)) SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
                    return 0;
                case HTZOOM:
                    if (trackBox(*w, HTZOOM))
                        SendMessage(h, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
                    return 0;
                case HTVSCROLL:
                case HTHSCROLL: TrackScrollBar(*w, wParam == HTHSCROLL, p); return 0;
                case HTLEFT:
                case HTRIGHT:
                case HTTOP:
                case HTBOTTOM:
                case HTTOPLEFT:
                case HTTOPRIGHT:
                case HTBOTTOMLEFT:
                case HTBOTTOMRIGHT:
                    if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
                        TrackMoveSize(*w, int(wParam), p);
                    return 0;
                default: return 0;
            }
        }
        case WM_DROPFILES:
            // Files no one took: their block is freed.
            DragFinish(HDROP(wParam));
            return 0;
        // On a minimized window any double click restores it. On the caption it toggles maximize,
        // and on the system menu box it closes.
        case WM_NCLBUTTONDBLCLK:
            if (w->style & WS_MINIMIZE) {
                SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, lParam);
            } else if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX)) {
                SendMessage(h, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            } else if (wParam == HTSYSMENU) {
                SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, lParam);
            } else {
                // Elsewhere the second click of a double click is a click like the first.
                return DefWindowProc(h, WM_NCLBUTTONDOWN, wParam, lParam);
            }
            return 0;
        case WM_SYSCOMMAND: {
            // The low four bits are masked off, so SC_MOUSEMENU+1 still reaches the SC_MOUSEMENU
            // case.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // A class with CS_NOCLOSE ignores the close command.
                    if (w->cls && (w->cls->wc.style & CS_NOCLOSE)) return 0;
                    SendMessage(h, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MOVE:
                case SC_SIZE: {
                    // From the keyboard: the mouse goes to the caption or the lower right corner, and the arrows
                    // move it until Enter.
                    if (w->style & WS_MAXIMIZE) return 0;
                    bool move = (wParam & 0xFFF0) == SC_MOVE;
                    // Moving is allowed while minimized. Sizing needs a thick frame and a window
                    // that is not minimized.
                    if (!move && (!(w->style & WS_THICKFRAME) || (w->style & WS_MINIMIZE))) return 0;
                    RECT r = ScreenRect(*w);
                    // For example, with r = (100,50,300,250), sizing starts at (299,249), and the
                    // arrows then move the lower right corner.
                    POINT p{int16_t(move ? (r.left + r.right) / 2 : r.right - 1),
                            int16_t(move ? r.top + Metric(SM_CYFRAME) + 4 : r.bottom - 1)};
                    SetCursorPos(p.x, p.y);
                    // The window is looked up again before tracking because it may be gone by now.
                    if ((w = Win(h))) TrackMoveSize(*w, move ? HTCAPTION : HTBOTTOMRIGHT, p);
                    return 0;
                }
                case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); return 0;
                case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
                case SC_MOUSEMENU: {
                    POINT p{int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam)))};
                    RunMenuLoop(*w, (wParam & 0x000F) != 0, 0, true, p);
                    return 0;
                }
                case SC_KEYMENU: {
                    Window* top = TopLevelOf(w);
                    // The low word of lParam is the character. A space opens the system menu.
                    if (top) RunMenuLoop(*top, LOWORD(DWORD(lParam)) == ' ', LOWORD(DWORD(lParam)), false, POINT{});
                    return 0;
                }
                default: return 0;
            }
        }
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam is set when Alt is down. Alt+F4 posts SC_CLOSE to the top-level
            // window, and it clears the pending menu key.
            if (wParam == VK_F4 && (DWORD(lParam) & (1u << 29))) {
                PostMessage(HWND(TopLevelOf(w)->handle), WM_SYSCOMMAND, SC_CLOSE, 0);
                s.menuKeyAlone = 0;
                return 0;
            }
            // Alt or F10 released with no other key between opens the menu.
            if ((wParam == VK_MENU || wParam == VK_F10) && !(DWORD(lParam) & (1u << 30))) s.menuKeyAlone = wParam;
            return 0;
        case WM_SYSKEYUP:
            // Releasing the armed key sends SC_KEYMENU with lParam 0. Any release then disarms the
            // key.
            if ((wParam == VK_MENU || wParam == VK_F10) && s.menuKeyAlone == int(wParam)) {
                s.menuKeyAlone = 0;
                Window* top = TopLevelOf(w);
                if (top && Enabled(*top)) SendMessage(H(top), WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            s.menuKeyAlone = 0;
            return 0;
        case WM_SYSCHAR:
            // A character typed with Alt goes to the menu as SC_KEYMENU. Alt+Space on a window
            // without a system menu beeps. Without Alt, any character but Escape (27) beeps.
            if (DWORD(lParam) & (1u << 29)) {
                Window* top = TopLevelOf(w);
                if (top && Enabled(*top)) {
                    if (wParam == ' ' && !(top->style & WS_SYSMENU))
                        MessageBeep(0);
                    else
                        SendMessage(H(top), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(BYTE(wParam)));
                }
            } else if (wParam != 27) {
                MessageBeep(0);
            }
            return 0;
        // The structure is left exactly as the caller filled it.
        case WM_GETMINMAXINFO: return 0;
        case WM_ACTIVATE:
            // On activation, focus moves to this window unless it is already in a window whose
            // top-level window is this one.
            if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
                Window* f = Win(s.focus);
                if (!f || TopLevelOf(f) != w) SetFocusTo(w);
            }
            return 0;
        default: return 0;
    }
}
