// The BUTTON class: push buttons, check boxes, radio buttons and group boxes, drawn in their font (WM_SETFONT;
// the system font unless set).
#include <cctype>
#include <memory>
#include <string>

#include "dialog_internal.h"

namespace {

using namespace wm;

// With kBoxSize 12 the radio circle has its centre at 5.5 and an outer radius of 6.
constexpr int kBoxSize = 12;  // the square of a check box and the circle of a radio button
constexpr int kTextGap = 4;

// check is 0 unchecked, 1 checked, 2 indeterminate (drawn as a grey square). spaceDown stops key
// repeats from starting a press again; the click comes when the space bar is released.
struct ButtonState {
    UINT check = 0;
    bool highlight = false;  // pressed down by the mouse or the space bar
    bool spaceDown = false;
    HFONT font;  // 0: the system font
};

// The state is created in WM_CREATE, so messages that arrive earlier find none and have to allow
// for null.
ButtonState* stateOf(HWND h) { return InternalOf<ButtonState>(h); }

// The low four bits of the style select the button kind; the other bits are flags such as
// BS_LEFTTEXT.
DWORD kindOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)) & 0x0F; }
bool isRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isCheck(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool isPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    RECT rc = MakeRect(l, t, r, b);
    FillRect(dc, &rc, BrushFor(c));
}

std::string textOf(HWND h) {
    char buf[256] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Radio pixels are tested by squared distance from the centre. For example, pixel (0,5) has d2 =
// 30.25 + 0.25 = 30.5: inside 6² = 36 and beyond 4.9² = 24.01, so it is black ring. Pixel (5,5)
// has d2 = 0.5, within 2.6² = 6.76, so it is dot when checked.
void drawBox(HDC dc, int x, int y, DWORD kind, UINT check, bool pressed) {
    COLORREF black = RGB(0, 0, 0), inside = pressed ? SysColor(COLOR_BTNFACE) : RGB(255, 255, 255);
    if (isRadio(kind)) {
        // A circle from the pixels of its rows: a ring of black, white inside, a dot when checked.
        double c = (kBoxSize - 1) / 2.0;
        for (int j = 0; j < kBoxSize; ++j)
            for (int i = 0; i < kBoxSize; ++i) {
                double dx = i - c, dy = j - c, d2 = dx * dx + dy * dy;
                if (d2 <= (c + 0.5) * (c + 0.5)) {
                    COLORREF px = d2 >= (c - 0.6) * (c - 0.6) ? black : inside;
                    if (check && d2 <= 2.6 * 2.6) px = black;
                    SetPixel(dc, x + i, y + j, px);
                }
            }
        return;
    }
    RECT r = MakeRect(x, y, x + kBoxSize, y + kBoxSize);
    fill(dc, x, y, x + kBoxSize, y + kBoxSize, inside);
    FrameRect(dc, &r, BrushFor(black));
    // Checked draws two diagonals across the inner pixels 1 to 10; the indeterminate state fills
    // the 8 by 8 square inset by 2 pixels.
    if (check == 1) {
        for (int i = 1; i < kBoxSize - 1; ++i) {
            SetPixel(dc, x + i, y + i, black);
            SetPixel(dc, x + kBoxSize - 1 - i, y + i, black);
        }
    } else if (check == 2) {
        fill(dc, x + 2, y + 2, x + kBoxSize - 2, y + kBoxSize - 2, SysColor(COLOR_BTNSHADOW));
    }
}

// EndPaint is reached even when there is no device context or no state, so every BeginPaint is
// matched.
void paintButton(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ButtonState* s = stateOf(h);
    if (dc && s) {
        RECT client;
        GetClientRect(h, &client);
        DWORD style = DWORD(GetWindowLong(h, GWL_STYLE)), kind = style & 0x0F;
        std::string text = textOf(h);
        if (s->font) SelectObject(dc, s->font);
        int textH = FontHeight(dc);
        bool enabled = IsWindowEnabled(h), focused = GetFocus() == h;
        COLORREF textColor = enabled ? SysColor(COLOR_WINDOWTEXT) : SysColor(COLOR_GRAYTEXT);
        SetBkMode(dc, TRANSPARENT);
        if (isPush(kind) || kind == BS_USERBUTTON || kind == BS_OWNERDRAW) {
            DrawPushButton(dc, client, text, kind == BS_DEFPUSHBUTTON, focused, s->highlight, enabled);
        } else if (kind == BS_GROUPBOX) {
            // Only the frame and the title: the controls inside show through.
            int mid = textH / 2;
            RECT frame = MakeRect(client.left, client.top + mid, client.right, client.bottom);
            FrameRect(dc, &frame, BrushFor(SysColor(COLOR_WINDOWFRAME)));
            if (!text.empty()) {
                int tw = TextWidth(text, true, dc);
                // The title's backing is painted from x 6 to 6 + tw + 4 so that the frame line
                // does not cross the text, which starts at x 8.
                fill(dc, 6, 0, 6 + tw + 4, textH, SysColor(COLOR_WINDOW));
                DrawMenuText(dc, 8, 0, text, textColor, true);
            }
        } else {
            FillRect(dc, &client, SysBrush(COLOR_WINDOW));
            bool leftText = style & BS_LEFTTEXT;
            int height = client.bottom - client.top;
            // For a 20-pixel-high client the box sits at y (20 - 12) / 2 = 4. Its text starts at x
            // 16 (12 + 4), or ends 4 pixels left of a box placed against the right edge when
            // BS_LEFTTEXT is set.
            int boxX = leftText ? client.right - kBoxSize : 0, boxY = (height - kBoxSize) / 2;
            drawBox(dc, boxX, boxY, kind, s->check, s->highlight);
            int tw = TextWidth(text, true, dc);
            int tx = leftText ? boxX - kTextGap - tw : kBoxSize + kTextGap, ty = (height - textH) / 2;
            DrawMenuText(dc, tx, ty, text, textColor, true);
            if (focused && !text.empty()) DrawFocusFrame(dc, MakeRect(tx - 2, ty - 1, tx + tw + 2, ty + textH + 1));
        }
    }
    EndPaint(h, &ps);
}

// The parent gets WM_COMMAND with the control id in wParam, and in lParam the button's handle in
// the low word and the notification code in the high word.
void notify(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (parent) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), LPARAM(MAKELONG(h.value, WORD(code))));
}

// Repaints only when the highlight actually changes.
void setHighlight(HWND h, bool on) {
    ButtonState* s = stateOf(h);
    if (!s || s->highlight == on) return;
    s->highlight = on;
    InvalidateRect(h, nullptr, FALSE);
}

// Only a live child window whose kind is a push button counts; a null or dead handle does not.
bool isPushButton(HWND h) { return h && Win(h) && (GetWindowLong(h, GWL_STYLE) & WS_CHILD) && isPush(kindOf(h)); }

// BM_SETSTYLE goes out only on a real change, with a redraw requested.
void setPushStyle(HWND h, DWORD kind) {
    if (kindOf(h) != kind) SendMessage(h, BM_SETSTYLE, WPARAM(kind), TRUE);
}

// In a dialog the push button with the focus wears the default border; when the focus moves on to a control
// that is no push button, the dialog's default button takes it back.
void followFocus(HWND button, bool gotFocus, HWND other) {
    HWND dialog = GetParent(button);
    Dialog* d = DialogOf(dialog);
    if (!d) return;
    HWND defButton = d->defId ? GetDlgItem(dialog, d->defId) : HWND();
    if (gotFocus) {
        for (HWND c : DialogControls(dialog))
            if (c != button && isPushButton(c)) setPushStyle(c, BS_PUSHBUTTON);
        setPushStyle(button, BS_DEFPUSHBUTTON);
        return;
    }
    // If the focus leaves the dialog or lands on another push button, nothing changes here: that
    // button takes the default border itself when it gets the focus.
    if (!other || GetParent(other) != dialog || isPushButton(other)) return;
    if (button != defButton) setPushStyle(button, BS_PUSHBUTTON);
    if (isPushButton(defButton)) setPushStyle(defButton, BS_DEFPUSHBUTTON);
}

// s is fetched before the switch, so it is null for WM_CREATE itself and for anything sent before
// it.
LRESULT buttonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = stateOf(h);
    switch (message) {
        case WM_CREATE:
            if (Window* w = Win(h)) w->internal = std::make_shared<ButtonState>();
            return 0;
        case WM_PAINT: paintButton(h); return 0;
        // Background erasing is refused: painting fills what it needs, and a group box leaves its
        // inside untouched.
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: {
            DWORD kind = kindOf(h);
            if (kind == BS_GROUPBOX) return DLGC_STATIC;
            if (isRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        }
        case BM_GETCHECK: return s ? LRESULT(s->check) : 0;
        case BM_SETCHECK:
            // Only check boxes and radio buttons hold a check; push buttons and other kinds ignore
            // this.
            if (s && (isCheck(kindOf(h)) || isRadio(kindOf(h))) && s->check != wParam) {
                s->check = wParam;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case BM_GETSTATE:
            // The check value sits in the low bits, 0x0004 marks the pressed look and 0x0008 the
            // focus.
            return s ? LRESULT(s->check | (s->highlight ? 0x0004 : 0) | (GetFocus() == h ? 0x0008 : 0)) : 0;
        case BM_SETSTATE: setHighlight(h, wParam != 0); return 0;
        case BM_SETSTYLE: {
            LONG style = GetWindowLong(h, GWL_STYLE);
            // Only the low byte of the style is replaced, so the window style bits above it are
            // kept.
            SetWindowLong(h, GWL_STYLE, (style & ~LONG(0xFF)) | LONG(wParam & 0xFF));
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        // Radio and user buttons report a double click; other kinds take it as a second press.
        case WM_LBUTTONDBLCLK:
            if (isRadio(kindOf(h)) || kindOf(h) == BS_USERBUTTON) {
                notify(h, BN_DOUBLECLICKED);
                return 0;
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (kindOf(h) == BS_GROUPBOX) return 0;
            if (GetFocus() != h) SetFocus(h);
            // The capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming here while the pointer is
            // outside the button.
            SetCapture(h);
            setHighlight(h, true);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == h) {
                RECT r;
                GetClientRect(h, &r);
                // Coordinates are read as signed 16-bit values, so a point left of or above the
                // button is negative and falls outside.
                setHighlight(h, Contains(r, int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam)))));
            }
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == h) {
                ReleaseCapture();
                RECT r;
                GetClientRect(h, &r);
                bool inside = Contains(r, int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam))));
                setHighlight(h, false);
                // A release outside the button only cancels the press.
                if (inside) ClickButton(h);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && s && !s->spaceDown) {
                s->spaceDown = true;
                setHighlight(h, true);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && s && s->spaceDown) {
                s->spaceDown = false;
                setHighlight(h, false);
                ClickButton(h);
            }
            return 0;
        case WM_SETFOCUS:
            if (isPush(kindOf(h))) followFocus(h, true, HWND(uint16_t(wParam)));
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            if (isPush(kindOf(h))) followFocus(h, false, HWND(uint16_t(wParam)));
            // Clearing spaceDown here keeps a space released after the focus has moved from
            // clicking this button.
            if (s) s->spaceDown = false;
            if (GetCapture() == h) ReleaseCapture();
            setHighlight(h, false);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
        case WM_SETFONT:
            // The handle comes from wParam; a nonzero lParam asks for a repaint.
            if (s) s->font = HFONT(uint16_t(wParam));
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT: return s ? s->font.value : 0;
        case WM_SETTEXT: {
            LRESULT r = DefWindowProc(h, message, wParam, lParam);
            InvalidateRect(h, nullptr, FALSE);
            return r;
        }
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace

namespace wm {

// Every second pixel is set; the side edges are drawn one pixel outside r, at left - 1 and at
// right.
void DrawFocusFrame(HDC dc, const RECT& r) {
    COLORREF black = RGB(0, 0, 0);
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, black);
        SetPixel(dc, x, r.bottom - 1, black);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left - 1, y, black);
        SetPixel(dc, r.right, y, black);
    }
}

void DrawPushButton(HDC dc, const RECT& r, const std::string& text, bool isDefault, bool focused, bool pressed,
                    bool enabled) {
    COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), shadow = SysColor(COLOR_BTNSHADOW);
    fill(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, SysColor(COLOR_BTNFACE));
    // The outline with its corners left out, as push buttons are drawn.
    fill(dc, r.left + 1, r.top, r.right - 1, r.top + 1, black);
    fill(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom, black);
    fill(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, black);
    fill(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, black);
    // in is how far the bevel sits inside the outline; a default button's second black frame moves
    // the bevel in by one more pixel.
    int in = 1;
    if (isDefault) {
        RECT d = MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        FrameRect(dc, &d, BrushFor(black));
        in = 2;
    }
    // A raised button has 1-pixel white top and left edges and 2-pixel shadow bottom and right
    // edges; a pressed one has only shadow on top and left, and its text moves one pixel down and
    // right.
    if (!pressed) {
        fill(dc, r.left + in, r.top + in, r.right - in, r.top + in + 1, white);
        fill(dc, r.left + in, r.top + in, r.left + in + 1, r.bottom - in, white);
        fill(dc, r.left + in, r.bottom - in - 2, r.right - in, r.bottom - in, shadow);
        fill(dc, r.right - in - 2, r.top + in, r.right - in, r.bottom - in, shadow);
    } else {
        fill(dc, r.left + in, r.top + in, r.right - in, r.top + in + 1, shadow);
        fill(dc, r.left + in, r.top + in, r.left + in + 1, r.bottom - in, shadow);
    }
    int tw = TextWidth(text, true, dc), th = FontHeight(dc);
    int tx = (r.left + r.right - tw) / 2 + (pressed ? 1 : 0), ty = (r.top + r.bottom - th) / 2 + (pressed ? 1 : 0);
    DrawMenuText(dc, tx, ty, text, enabled ? black : SysColor(COLOR_GRAYTEXT), true);
    // The focus shows as a dotted rectangle around the text.
    if (focused) DrawFocusFrame(dc, MakeRect(tx - 2, ty - 1, tx + tw + 2, ty + th + 1));
}

// The automatic kinds change their check through BM_SETCHECK, so the new state is repainted;
// BS_AUTO3STATE cycles 0 to 1 to 2 to 0. Every kind then notifies the parent with BN_CLICKED.
void ClickButton(HWND h) {
    ButtonState* s = stateOf(h);
    if (!s) return;
    DWORD kind = kindOf(h);
    if (kind == BS_AUTOCHECKBOX) {
        SendMessage(h, BM_SETCHECK, s->check ? 0 : 1, 0);
    } else if (kind == BS_AUTO3STATE) {
        SendMessage(h, BM_SETCHECK, WPARAM((s->check + 1) % 3), 0);
    } else if (kind == BS_AUTORADIOBUTTON) {
        // The other radio buttons of its group lose their check.
        HWND dialog = GetParent(h);
        HWND other = h;
        // The walk through the group stops once it comes back to this button or finds no next
        // item.
        while ((other = GetNextDlgGroupItem(dialog, other, FALSE)) && other != h)
            if (isRadio(kindOf(other))) SendMessage(other, BM_SETCHECK, 0, 0);
        SendMessage(h, BM_SETCHECK, 1, 0);
    }
    notify(h, BN_CLICKED);
}

void RegisterButtonClass() {
    WNDCLASS wc;
    // CS_DBLCLKS makes a second quick click arrive as WM_LBUTTONDBLCLK, which buttonProc handles.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = buttonProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = "BUTTON";
    RegisterClass(&wc);
}

}  // namespace wm
