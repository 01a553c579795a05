// The dialog box's own behaviour: DefDlgProc, the default button, and the keyboard interface of
// IsDialogMessage (Tab, arrows in a group, Enter, Escape, mnemonics).
#include <cctype>
#include <string>
#include <vector>

#include "dialog_internal.h"

namespace {

using namespace wm;

// DM_GETDEFID answers 0 when no default is set, so an answer that carries an id is told apart by
// this marker in its high word; pressDefault falls back to IDOK when the marker is absent.
constexpr WORD kHasDefId = 0x534B;  // high word of a DM_GETDEFID answer that holds an id

DWORD styleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
bool usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }
// A null control answers 0, so every DLGC_ test on it fails and callers need not check for null
// first.
LRESULT codeOf(HWND h) { return h ? SendMessage(h, WM_GETDLGCODE, 0, 0) : 0; }

std::string textOf(HWND h) {
    char buf[256] = {};
    // Text past 255 characters is cut, and the zeroed buffer leaves an empty string when the
    // window gives no text.
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// The control whose text carries `c` as mnemonic; a static gives way to the control after it, which is then
// only focused.
HWND mnemonicTarget(HWND dialog, char c, bool& viaLabel) {
    viaLabel = false;
    std::vector<HWND> all = DialogControls(dialog);
    for (size_t i = 0; i < all.size(); ++i) {
        HWND h = all[i];
        LRESULT code = codeOf(h);
        // A static with SS_NOPREFIX shows its '&' literally and so has no mnemonic; a control that
        // also answers DLGC_BUTTON is still considered.
        if ((code & DLGC_STATIC) && (styleOf(h) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
        if (!IsWindowVisible(h) || MnemonicOf(textOf(h)) != c) continue;
        // A label passes the mnemonic to the next visible, enabled control that is not itself a
        // static, in DialogControls order; with none, nothing is hit and the caller beeps.
        if (code & DLGC_STATIC) {
            viaLabel = true;
            for (size_t j = i + 1; j < all.size(); ++j)
                if (usable(all[j]) && !(codeOf(all[j]) & DLGC_STATIC)) return all[j];
            return HWND();
        }
        // A disabled match does not end the search, so a later control with the same mnemonic can
        // still get it.
        if (IsWindowEnabled(h)) return h;
    }
    return HWND();
}

void pressDefault(HWND dialog, HWND focus) {
    LRESULT code = codeOf(focus);
    int id;
    HWND button;
    // A focused push button, default or not, is pressed itself; Enter anywhere else goes to the
    // dialog's default id, or IDOK when DM_GETDEFID reports none.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        button = focus;
        id = GetDlgCtrlID(focus);
    } else {
        DWORD def = DWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
        id = HIWORD(def) == kHasDefId ? LOWORD(def) : IDOK;
        button = GetDlgItem(dialog, id);
    }
    // A missing button still lets WM_COMMAND go out with the id and a null handle, so a dialog
    // without an OK button still hears IDOK; only a disabled button beeps instead.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, WPARAM(id), LPARAM(MAKELONG(button.value, WORD(BN_CLICKED))));
}

void useMnemonic(HWND dialog, char c) {
    bool viaLabel = false;
    HWND target = mnemonicTarget(dialog, c, viaLabel);
    if (!target) {
        MessageBeep(0);
        return;
    }
    FocusControl(dialog, target);
    // A button reached by its own mnemonic is clicked as well, while one reached through a label
    // is only focused.
    if (!viaLabel && (codeOf(target) & DLGC_BUTTON)) ClickButton(target);
}

LRESULT dialogWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    // The #DIALOG class procedure forwards everything here, so the dialog procedure always gets
    // the first look.
    return DefDlgProc(h, message, wParam, lParam);
}

// The default button gets its thick border and the one before it loses it.
void setDefault(HWND dialog, Dialog& d, int id) {
    HWND old = d.defId ? GetDlgItem(dialog, d.defId) : HWND();
    // Only a button answering DLGC_DEFPUSHBUTTON loses the style and only one answering
    // DLGC_UNDEFPUSHBUTTON gains it, so an id naming a non-button is still recorded in defId
    // without restyling anything; id 0 clears the default.
    if (old && (codeOf(old) & DLGC_DEFPUSHBUTTON)) SendMessage(old, BM_SETSTYLE, WPARAM(BS_PUSHBUTTON), TRUE);
    d.defId = id;
    HWND now = id ? GetDlgItem(dialog, id) : HWND();
    if (now && (codeOf(now) & DLGC_UNDEFPUSHBUTTON)) SendMessage(now, BM_SETSTYLE, WPARAM(BS_DEFPUSHBUTTON), TRUE);
}

}  // namespace

namespace wm {

char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            // "&&" is a literal ampersand and is skipped as a pair, and a lone '&' at the end has
            // no letter after it; "Save && &Quit" gives 'q'.
            if (text[i + 1] != '&') return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
            ++i;
        }
    return 0;
}

void FocusControl(HWND dialog, HWND control) {
    if (!control) return;
    // Recording the control before SetFocus lets WM_SETFOCUS on the dialog return to it later.
    if (Dialog* d = DialogOf(dialog)) d->focus = control.value;
    SetFocus(control);
    // Selecting 0 to 0xFFFF covers an edit's whole text, as Tab does.
    if (codeOf(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void RegisterDialogClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = dialogWindowProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.hbrBackground = HBRUSH(uint16_t(COLOR_WINDOW + 1));
    wc.lpszClassName = "#DIALOG";
    RegisterClass(&wc);
}

}  // namespace wm

LRESULT DefDlgProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = DialogOf(h);
    // WM_INITDIALOG is left out because createDialog sends it to the procedure directly; a nonzero
    // answer is returned as is.
    if (d && d->proc && message != WM_INITDIALOG) {
        if (BOOL r = d->proc(h, message, wParam, lParam)) return r;
        // The record is looked up again because the procedure may have destroyed the dialog.
        d = DialogOf(h);
    }
    if (!d) return DefWindowProc(h, message, wParam, lParam);
    switch (message) {
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(h, IDCANCEL);
            // Closing acts as a Cancel click, posted rather than sent; a disabled Cancel button
            // blocks it, while a dialog without one still receives IDCANCEL with a null handle.
            if (cancel && !IsWindowEnabled(cancel)) return 0;
            PostMessage(h, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(MAKELONG(cancel.value, WORD(BN_CLICKED))));
            return 0;
        }
        case WM_ACTIVATE:
            // The control holding the focus is remembered on deactivation so that WM_SETFOCUS can
            // bring it back on reactivation.
            if (wParam == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(h, f)) d->focus = f.value;
            }
            return DefWindowProc(h, message, wParam, lParam);
        case WM_SETFOCUS: {
            // A remembered control that was destroyed or is no longer a child gives way to the
            // first tab stop.
            HWND target = d->focus && Win(d->focus) && IsChild(h, HWND(d->focus)) ? HWND(d->focus)
                                                                                   : GetNextDlgTabItem(h, HWND(), FALSE);
            if (target) FocusControl(h, target);
            return 0;
        }
        case DM_GETDEFID: return d->defId ? LRESULT(MAKELONG(WORD(d->defId), kHasDefId)) : 0;
        case DM_SETDEFID: setDefault(h, *d, int(wParam)); return TRUE;
        case WM_NEXTDLGCTL: {
            // With lParam set, wParam is the control itself; otherwise a nonzero wParam moves to
            // the previous tab stop and zero to the next, starting from the focus.
            HWND target = lParam ? HWND(uint16_t(wParam)) : GetNextDlgTabItem(h, GetFocus(), wParam != 0);
            if (target && IsChild(h, target)) FocusControl(h, target);
            return 0;
        }
        case WM_GETDLGCODE: return 0;
        // Only the handle is kept; a font set here is not deleted with the dialog, only ownFont
        // is.
        case WM_SETFONT: d->font = HFONT(uint16_t(wParam)); return 0;
        case WM_GETFONT: return d->font.value;
        case WM_DESTROY:
            // Both handles are cleared after the delete, so a later WM_GETFONT answers 0.
            if (d->ownFont) DeleteObject(d->ownFont);
            d->font = d->ownFont = HFONT();
            return DefWindowProc(h, message, wParam, lParam);
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = DialogControls(dialog);
    if (all.empty()) return HWND();
    int n = int(all.size()), at = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)] == control) at = i;
    if (at < 0) at = previous ? 0 : n - 1;  // from nowhere: the first (or last) tab stop
    for (int k = 1; k <= n; ++k) {
        // Stepping wraps at both ends: with n = 5, at = 0 and previous, k = 1 gives ((0 - 1) % 5 +
        // 5) % 5 = 4, the last control.
        HWND c = all[size_t(((at + (previous ? -k : k)) % n + n) % n)];
        if ((styleOf(c) & WS_TABSTOP) && usable(c)) return c;
    }
    // When no visible, enabled control has WS_TABSTOP, the given control comes back unchanged.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = DialogControls(dialog);
    int n = int(all.size()), at = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)] == control) at = i;
    // A control that is not among the dialog's controls has no group.
    if (at < 0) return HWND();
    // The group runs from a control with WS_GROUP up to the next one.
    int first = at;
    while (first > 0 && !(styleOf(all[size_t(first)]) & WS_GROUP)) --first;
    int last = at;
    while (last + 1 < n && !(styleOf(all[size_t(last + 1)]) & WS_GROUP)) ++last;
    int size = last - first + 1;
    for (int k = 1; k < size; ++k) {
        // The scan wraps inside the group alone: with first = 3, last = 6 (size 4) and at = 6, the
        // next step gives 3 + ((3 + 1) % 4 + 4) % 4 = 3, the group's first control.
        int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
        if (usable(all[size_t(i)])) return all[size_t(i)];
    }
    // A group of one, or one whose other members are hidden or disabled, gives back the control
    // itself.
    return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !DialogOf(dialog)) return FALSE;
    // Messages for windows outside the dialog are left for the caller to dispatch.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND focus = msg->hwnd;
    LRESULT code = codeOf(focus);
    if (code & DLGC_WANTMESSAGE) {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    }
    switch (msg->message) {
        case WM_KEYDOWN:
            switch (msg->wParam) {
                case VK_TAB:
                    // A control that takes Tab, or the arrows below, breaks out so that the key
                    // reaches it through the dispatch at the end.
                    if (code & DLGC_WANTTAB) break;
                    // GetKeyState is negative while Shift is held, which moves backward.
                    FocusControl(dialog, GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                    if (!next || next == focus) return TRUE;
                    FocusControl(dialog, next);
                    // Only auto radio buttons are checked by arriving at them; other controls are
                    // only focused.
                    if ((codeOf(next) & DLGC_RADIOBUTTON) && (styleOf(next) & 0x0F) == BS_AUTORADIOBUTTON)
                        ClickButton(next);
                    return TRUE;
                }
                case VK_RETURN: pressDefault(dialog, focus); return TRUE;
                case VK_ESCAPE: {
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    // Escape sends IDCANCEL at once, with no look at the Cancel button's state,
                    // unlike WM_CLOSE which posts it.
                    SendMessage(dialog, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(MAKELONG(cancel.value, WORD(BN_CLICKED))));
                    return TRUE;
                }
                default: break;
            }
            break;
        case WM_CHAR:
            // Tab, Enter and Escape were taken at their key; a plain letter is a mnemonic where no text is typed.
            if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27) return TRUE;
            // Requiring wParam above ' ' leaves space and control characters alone, so Space still
            // reaches a focused button.
            if (!(code & DLGC_WANTCHARS) && msg->wParam > ' ') {
                useMnemonic(dialog, char(std::tolower(int(msg->wParam))));
                return TRUE;
            }
            break;
        case WM_SYSCHAR:
            // Alt with a character is taken as a mnemonic even in a control that wants characters;
            // Alt+Space goes on to normal dispatch.
            if (msg->wParam != ' ') {
                useMnemonic(dialog, char(std::tolower(int(msg->wParam))));
                return TRUE;
            }
            break;
        default: break;
    }
    // Every message not taken above is dispatched here and reported handled, so the caller's loop
    // must not dispatch it again.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
