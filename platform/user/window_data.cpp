// What a window and its class hold for the program: styles, extra words and longs, the class's values,
// the window text and the child id.
#include <algorithm>
#include <cstring>

#include "wm_internal.h"

using namespace wm;

// ---- Long and word values ----------------------------------------------------------------------------

LONG GetWindowLong(HWND h, int index) {
    // Every index other than GWL_STYLE and GWL_EXSTYLE reads four extra bytes, low byte first, and
    // the index must leave all four inside extra. With 8 extra bytes, index 4 reads bytes 4 to 7,
    // while index 5 or any negative index returns 0.
    Window* w = Win(h);
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    if (index == GWL_EXSTYLE) return LONG(w->exStyle);
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        DWORD v = 0;
        // The loop runs from the highest byte down, so the bytes 01 02 03 04 at the index give
        // 0x04030201.
        for (int i = 3; i >= 0; --i) v = (v << 8) | w->extra[size_t(index + i)];
        return LONG(v);
    }
    return 0;
}

LONG SetWindowLong(HWND h, int index, LONG value) {
    Window* w = Win(h);
    if (!w) return 0;
    // The old value is read through GetWindowLong, so the same index rules decide what is
    // returned.
    LONG old = GetWindowLong(h, index);
    if (index == GWL_STYLE) {
        // WS_VISIBLE and WS_CHILD can't be changed here; the current bits are kept. The old client
        // rectangle is taken before the style changes so that FrameChanged can compare it with the
        // new one.
        DWORD keep = w->style & (WS_VISIBLE | WS_CHILD);
        RECT oldClient = ClientScreenRect(*w);
        w->style = (DWORD(value) & ~(WS_VISIBLE | WS_CHILD)) | keep;
        FrameChanged(*w, oldClient);
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = DWORD(value);
    } else if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        // The long is stored low byte first, the order GetWindowLong reads it back in.
        for (int i = 0; i < 4; ++i) w->extra[size_t(index + i)] = BYTE(DWORD(value) >> (8 * i));
    }
    return old;
}

WORD GetWindowWord(HWND h, int index) {
    Window* w = Win(h);
    if (!w) return 0;
    switch (index) {
        case GWW_HINSTANCE: return w->instance.value;
        // A child answers with its parent, and any other window answers with its owner.
        case GWW_HWNDPARENT: return (w->style & WS_CHILD) ? w->parent : w->owner;
        case GWW_ID: return WORD(w->id);
        default:
            if (index >= 0 && size_t(index) + 2 <= w->extra.size())
                return WORD(w->extra[size_t(index)] | (w->extra[size_t(index) + 1] << 8));
            return 0;
    }
}

WORD SetWindowWord(HWND h, int index, WORD value) {
    Window* w = Win(h);
    if (!w) return 0;
    // Only the id and the extra words are written. GWW_HINSTANCE and GWW_HWNDPARENT just return
    // their current value.
    WORD old = GetWindowWord(h, index);
    if (index == GWW_ID) {
        w->id = value;
    } else if (index >= 0 && size_t(index) + 2 <= w->extra.size()) {
        w->extra[size_t(index)] = BYTE(value);
        w->extra[size_t(index) + 1] = BYTE(value >> 8);
    }
    return old;
}

WORD GetClassWord(HWND h, int index) {
    Window* w = Win(h);
    // The values come from the window's class, so a change through SetClassWord is seen by every
    // window of that class.
    if (!w || !w->cls) return 0;
    const WNDCLASS& wc = w->cls->wc;
    switch (index) {
        case GCW_HBRBACKGROUND: return wc.hbrBackground.value;
        case GCW_HCURSOR: return wc.hCursor.value;
        case GCW_HICON: return wc.hIcon.value;
        case GCW_HMODULE: return wc.hInstance.value;
        case GCW_CBWNDEXTRA: return WORD(wc.cbWndExtra);
        case GCW_CBCLSEXTRA: return WORD(wc.cbClsExtra);
        case GCW_STYLE: return wc.style;
        default:
            if (index >= 0 && size_t(index) + 2 <= w->cls->extra.size())
                return WORD(w->cls->extra[size_t(index)] | (w->cls->extra[size_t(index) + 1] << 8));
            return 0;
    }
}

WORD SetClassWord(HWND h, int index, WORD value) {
    Window* w = Win(h);
    if (!w || !w->cls) return 0;
    WORD old = GetClassWord(h, index);
    WNDCLASS& wc = w->cls->wc;
    // GCW_HMODULE, GCW_CBWNDEXTRA and GCW_CBCLSEXTRA fall to the extra-bytes path, so they return
    // their old value without being changed.
    switch (index) {
        case GCW_HBRBACKGROUND: wc.hbrBackground = HBRUSH(value); break;
        case GCW_HCURSOR: wc.hCursor = HCURSOR(value); break;
        case GCW_HICON: wc.hIcon = HICON(value); break;
        case GCW_STYLE: wc.style = value; break;
        default:
            if (index >= 0 && size_t(index) + 2 <= w->cls->extra.size()) {
                w->cls->extra[size_t(index)] = BYTE(value);
                w->cls->extra[size_t(index) + 1] = BYTE(value >> 8);
            }
    }
    return old;
}

int GetClassName(HWND h, LPSTR out, int size) {
    Window* w = Win(h);
    if (!w || !w->cls || !out || size <= 0) return 0;
    // The name is cut to size - 1 characters and always ends with 0. The count copied is returned,
    // so a 10-character name with size 4 gives 3.
    int n = std::min<int>(int(w->cls->name.size()), size - 1);
    std::memcpy(out, w->cls->name.data(), size_t(n));
    out[n] = 0;
    return n;
}

// ---- Text --------------------------------------------------------------------------------------------

void SetWindowText(HWND h, LPCSTR text) {
    if (!Win(h)) return;
    // The text goes through the window procedure as WM_SETTEXT, and a null text is sent as an
    // empty string.
    SendMessage(h, WM_SETTEXT, 0, PtrToLParam(text ? text : ""));
}

int GetWindowText(HWND h, LPSTR out, int size) {
    if (!Win(h) || !out || size <= 0) return 0;
    // out is cleared first, so a procedure that answers WM_GETTEXT without writing still leaves an
    // empty string. The size passed on is capped at 0xFFFF.
    out[0] = 0;
    return int(SendMessage(h, WM_GETTEXT, WPARAM(std::min(size, 0xFFFF)), PtrToLParam(out)));
}

int GetWindowTextLength(HWND h) {
    if (!Win(h)) return 0;
    return int(SendMessage(h, WM_GETTEXTLENGTH, 0, 0));
}

int GetDlgCtrlID(HWND h) {
    Window* w = Win(h);
    // A top-level window returns 0 even when it has an id.
    return w && (w->style & WS_CHILD) ? w->id : 0;
}
