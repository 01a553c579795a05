// The EDIT class: a single-line field with a caret, a selection, the clipboard keys and its notifications.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kernel.h"
#include "wm_internal.h"

namespace {

using namespace wm;

// Starting text limit for every control, and the value EM_LIMITTEXT restores when it is given 0.
constexpr int kDefaultLimit = 30000;
constexpr int kMargin = 1;  // pixels between the client edge and the text

// Per-control state, created at WM_NCCREATE and reached through editOf. anchor and caret are
// character indices into text from 0 to text.size(), and setSelection keeps them in that range.
// Either end may be the larger, so code that needs the selected range takes their min and max.
struct Edit {
    std::string text;
    int anchor = 0;  // the fixed end of the selection
    int caret = 0;   // the moving end, where the caret stands
    int limit = kDefaultLimit;
    int firstVisible = 0;  // first character shown at the left edge
    bool modified = false;
    bool focused = false;
    bool dragging = false;
    HFONT font;  // 0: the system font
};

// editProc passes messages to DefWindowProc whenever this yields null.
Edit* editOf(HWND h) { return InternalOf<Edit>(h); }

DWORD styleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

// Sends WM_COMMAND with the control ID in wParam, and with the control handle in the low word and
// the notification code in the high word of lParam. A control with no parent sends nothing.
void notify(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (parent) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELONG(h.value, WORD(code)));
}

// Measures the characters [from, to) of s with the control's font selected into a fresh DC and
// returns the width, which is the low word of the extent. An empty or reversed range returns 0
// without taking a DC.
int textPixels(HWND h, const std::string& s, int from, int to) {
    if (to <= from) return 0;
    HDC dc = GetDC(h);
    if (Edit* e = editOf(h); e && e->font) SelectObject(dc, e->font);
    int px = LOWORD(GetTextExtent(dc, s.data() + from, to - from));
    ReleaseDC(h, dc);
    return px;
}

int clientWidth(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return r.right - r.left;
}

// Scrolls so that the caret can be seen; without ES_AUTOHSCROLL the text always starts at the left edge.
void showCaretPosition(HWND h, Edit& e) {
    if (!(styleOf(h) & ES_AUTOHSCROLL)) {
        e.firstVisible = 0;
        return;
    }
    // room is the client width less both margins and one pixel for the caret, and never less than
    // 1. For example, a client 100 pixels wide gives 100 - 2 - 1 = 97.
    int room = std::max(1, clientWidth(h) - 2 * kMargin - 1);
    // A caret left of the view becomes the first visible character. A caret too far right advances
    // firstVisible one character at a time, measuring again after each step, until the text from
    // firstVisible to the caret fits in room.
    if (e.caret < e.firstVisible) e.firstVisible = e.caret;
    while (e.firstVisible < e.caret && textPixels(h, e.text, e.firstVisible, e.caret) > room) ++e.firstVisible;
}

// Maps a client x to an insertion index. Widths add up from the margin, and the result is the
// first character whose midpoint lies right of x. With 6-pixel characters from index 0, x = 3
// gives 0 (3 < 1 + 3), while x = 5 passes that midpoint and gives 1 (5 < 7 + 3). An x at or left
// of the margin gives firstVisible, and an x past the last character gives text.size().
int charAt(HWND h, const Edit& e, int x) {
    int n = int(e.text.size());
    int left = kMargin;
    for (int i = e.firstVisible; i < n; ++i) {
        int w = textPixels(h, e.text, i, i + 1);
        if (x < left + w / 2) return i;
        left += w;
    }
    return n;
}

// Invalidates the whole client area and asks for it to be erased.
void redraw(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// Clamps both ends to [0, text.size()], so callers may pass -1 or a position past the end. It then
// scrolls to the caret and repaints. It sends no notification.
void setSelection(HWND h, Edit& e, int anchor, int caret) {
    int n = int(e.text.size());
    e.anchor = std::clamp(anchor, 0, n);
    e.caret = std::clamp(caret, 0, n);
    showCaretPosition(h, e);
    redraw(h);
}

// Folds only the ASCII letters. When both styles are set, every letter ends up lowercase, because
// the lowercase test runs after the uppercase one on the same character.
std::string caseOf(HWND h, std::string s) {
    DWORD style = styleOf(h);
    for (char& c : s) {
        if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

// Replaces the selection with `in`, cut to what the limit (and, without ES_AUTOHSCROLL, the width) allows.
// A cut insertion beeps and reports EN_MAXTEXT; any change reports EN_UPDATE then EN_CHANGE.
void replaceSelection(HWND h, Edit& e, const std::string& typed) {
    std::string in = caseOf(h, typed);
    int lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
    // rest is the text with the selection taken out, and lo is where the insertion goes in rest.
    std::string rest = e.text.substr(0, size_t(lo)) + e.text.substr(size_t(hi));
    // room is 0 when rest already reaches the limit. With a limit of 10, 8 characters and 2 of
    // them selected, rest holds 6 and room is 4, so typing "hello" inserts "hell" and sets full.
    size_t room = e.limit > int(rest.size()) ? size_t(e.limit) - rest.size() : 0;
    bool full = in.size() > room;
    if (full) in.resize(room);
    // Without horizontal scrolling, characters are dropped from the end of the insertion until the
    // whole resulting line fits inside the margins. Each trial measures the full line.
    if (!(styleOf(h) & ES_AUTOHSCROLL)) {
        int width = clientWidth(h) - 2 * kMargin;
        while (!in.empty()) {
            std::string trial = rest.substr(0, size_t(lo)) + in + rest.substr(size_t(lo));
            if (textPixels(h, trial, 0, int(trial.size())) <= width) break;
            in.pop_back();
            full = true;
        }
    }
    if (full) {
        MessageBeep(0);
        notify(h, EN_MAXTEXT);
    }
    // When the insertion was cut to nothing and no selection was deleted, the text stays as it was
    // and no EN_UPDATE or EN_CHANGE is sent. The beep and EN_MAXTEXT above have already gone out.
    if (in.empty() && lo == hi) return;
    e.text = rest.substr(0, size_t(lo)) + in + rest.substr(size_t(lo));
    // Copies the text into the window record, so that text kept for the window outside this
    // control matches.
    if (Window* w = Win(h)) w->text = e.text;
    // Any edit sets the flag. Only WM_SETTEXT and EM_SETMODIFY clear it.
    e.modified = true;
    int at = lo + int(in.size());
    // Collapses the selection to just after the inserted text, which also scrolls and repaints
    // before the notifications go out.
    setSelection(h, e, at, at);
    notify(h, EN_UPDATE);
    notify(h, EN_CHANGE);
}

// Returns false when the selection is empty or the clipboard cannot be opened, and true otherwise.
// cut relies on this result to decide whether to delete.
bool copySelection(HWND h, const Edit& e) {
    int lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
    if (lo == hi || !OpenClipboard(h)) return false;
    EmptyClipboard();
    // One byte more than the selection, for the terminating zero that CF_TEXT text carries.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, DWORD(hi - lo + 1));
    if (char* p = static_cast<char*>(GlobalLock(mem))) {
        std::memcpy(p, e.text.data() + lo, size_t(hi - lo));
        p[hi - lo] = 0;
        GlobalUnlock(mem);
        SetClipboardData(CF_TEXT, mem.value);
    }
    CloseClipboard();
    return true;
}

void paste(HWND h, Edit& e) {
    if (!OpenClipboard(h)) return;
    std::string in;
    HGLOBAL mem(GetClipboardData(CF_TEXT));
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
        // Reads up to the first zero byte but never past the block's size. When the lock yields
        // nothing, in stays empty.
        size_t n = strnlen(p, GlobalSize(mem));
        in.assign(p, n);
        GlobalUnlock(mem);
    }
    CloseClipboard();
    // A single line keeps what comes before the first line break.
    in = in.substr(0, in.find_first_of("\r\n"));
    // Empty clipboard text, or text that starts with a line break, leaves the selection untouched.
    if (!in.empty()) replaceSelection(h, e, in);
}

// Deletes only when the copy reported success, so an empty selection or a clipboard that will not
// open leaves the text unchanged.
void cut(HWND h, Edit& e) {
    if (copySelection(h, e)) replaceSelection(h, e, "");
}

// Draws only from firstVisible on, in up to three colored runs, and draws the caret as an inverted
// bar one pixel wide.
void paint(HWND h, Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (e.font) SelectObject(dc, e.font);
    RECT r;
    GetClientRect(h, &r);
    int lineH = HIWORD(GetTextExtent(dc, "M", 1));
    // Centers one line of text vertically, using the height of "M" as the line height, and never
    // starts above the top edge.
    int y = std::max(0, (r.bottom - lineH) / 2);
    bool enabled = IsWindowEnabled(h);
    // Shows the selection highlight only while focused, unless ES_NOHIDESEL keeps it shown at all
    // times.
    bool showSel = e.focused || (styleOf(h) & ES_NOHIDESEL);
    int lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
    int n = int(e.text.size());
    SetBkMode(dc, OPAQUE);
    int x = kMargin;
    // Three runs: before, inside and after the selection.
    const int bounds[4] = {e.firstVisible, std::max(lo, e.firstVisible), std::max(hi, e.firstVisible), n};
    // Every bound is at least firstVisible, so any part of the selection scrolled off the left
    // edge is dropped. With firstVisible 5 and a selection of 2..8, the bounds are {5, 5, 8, n}:
    // the first run is empty and the highlight covers 5..8.
    for (int part = 0; part < 3; ++part) {
        int from = bounds[part], to = bounds[part + 1];
        if (to <= from) continue;
        bool selected = part == 1 && showSel;
        SetBkColor(dc, SysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(dc, SysColor(selected ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        TextOut(dc, x, y, e.text.data() + from, to - from);
        x += LOWORD(GetTextExtent(dc, e.text.data() + from, to - from));
    }
    // The caret x is measured from firstVisible with the same DC font used for the text, so it
    // lines up with the drawn characters.
    if (e.focused && e.caret >= e.firstVisible) {
        int cx = kMargin + LOWORD(GetTextExtent(dc, e.text.data() + e.firstVisible, e.caret - e.firstVisible));
        RECT caret = MakeRect(cx, y, cx + 1, y + lineH);
        InvertRect(dc, &caret);
    }
    EndPaint(h, &ps);
}

// A navigation key computes a target position. With Shift the anchor stays and the selection
// grows; without it the selection collapses to the target. Ctrl does not change Home or End.
void key(HWND h, Edit& e, int vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int n = int(e.text.size());
    int lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
    int to = -1;
    switch (vk) {
        // Without Shift, an existing selection collapses to its nearer end and goes no further.
        // For a selection of 3..7, Left gives 3 and Right gives 7.
        case VK_LEFT: to = shift || lo == hi ? std::max(0, e.caret - 1) : lo; break;
        case VK_RIGHT: to = shift || lo == hi ? std::min(n, e.caret + 1) : hi; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n; break;
        // Shift+Delete cuts. Plain Delete removes the selection, or with no selection selects the
        // next character and removes it. At the end of the text, plain Delete does nothing.
        case VK_DELETE:
            if (shift) {
                cut(h, e);
            } else if (lo == hi) {
                if (lo < n) {
                    setSelection(h, e, lo, lo + 1);
                    replaceSelection(h, e, "");
                }
            } else {
                replaceSelection(h, e, "");
            }
            return;
        // Ctrl+Insert copies and Shift+Insert pastes, and neither moves the caret through the code
        // below.
        case VK_INSERT:
            if (ctrl) copySelection(h, e);
            else if (shift) paste(h, e);
            return;
        default: return;
    }
    // With Shift the anchor stays where it was and only the caret moves.
    setSelection(h, e, shift ? e.anchor : to, to);
}

// Handles character codes: 0x03, 0x16 and 0x18 run the clipboard commands. Other codes below 0x20,
// such as tab and Enter, are ignored. Every byte from 0x20 up, including those above 0x7F, is
// inserted.
void typeChar(HWND h, Edit& e, unsigned char c) {
    switch (c) {
        case 0x03: copySelection(h, e); return;  // Ctrl+C
        case 0x16: paste(h, e); return;          // Ctrl+V
        case 0x18: cut(h, e); return;            // Ctrl+X
        // With no selection, Backspace first selects the previous character so that
        // replaceSelection removes it. At position 0 it does nothing.
        case '\b':
            if (e.anchor == e.caret) {
                if (e.caret == 0) return;
                setSelection(h, e, e.caret - 1, e.caret);
            }
            replaceSelection(h, e, "");
            return;
        default:
            if (c >= 0x20) replaceSelection(h, e, std::string(1, char(c)));
    }
}

LRESULT editProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(h);
    if (!w) return 0;
    // The Edit must exist before any later message reaches the code below, which relies on editOf.
    if (message == WM_NCCREATE) {
        w->internal = std::make_shared<Edit>();
        return DefWindowProc(h, message, wParam, lParam);
    }
    Edit* ep = editOf(h);
    if (!ep) return DefWindowProc(h, message, wParam, lParam);
    Edit& e = *ep;
    switch (message) {
        case WM_CREATE: {
            auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
            // The window name becomes the initial text after case folding. It is not cut to the
            // limit, and no notification is sent.
            e.text = caseOf(h, cs && cs->lpszName ? cs->lpszName : "");
            w->text = e.text;
            return 0;
        }
        // Asks the dialog manager to pass characters and arrow keys through, and reports that the
        // control supports selection.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETFONT:
            // The font handle comes from the low 16 bits of wParam. A nonzero lParam asks for an
            // immediate repaint.
            e.font = HFONT(uint16_t(wParam));
            showCaretPosition(h, e);
            if (lParam) redraw(h);
            return 0;
        case WM_GETFONT: return e.font.value;
        // Replaces the text without applying the limit, clears the modified flag, returns the view
        // and the caret to 0, and always sends EN_UPDATE and EN_CHANGE, even when the text is
        // unchanged.
        case WM_SETTEXT: {
            const char* t = LParamToPtr<const char>(lParam);
            e.text = caseOf(h, t ? t : "");
            w->text = e.text;
            e.modified = false;
            e.firstVisible = 0;
            setSelection(h, e, 0, 0);
            notify(h, EN_UPDATE);
            notify(h, EN_CHANGE);
            return TRUE;
        }
        // Copies at most wParam - 1 characters plus a zero and returns the count without the zero.
        // With "hello" and wParam 4, the buffer gets "hel" and the result is 3.
        case WM_GETTEXT: {
            char* out = LParamToPtr<char>(lParam);
            if (!out || wParam == 0) return 0;
            size_t n = std::min<size_t>(e.text.size(), size_t(wParam) - 1);
            std::memcpy(out, e.text.data(), n);
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(e.text.size());
        case WM_PAINT: paint(h, e); return 0;
        case WM_SETFOCUS:
            e.focused = true;
            redraw(h);
            notify(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e.focused = false;
            redraw(h);
            notify(h, EN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN: key(h, e, int(wParam)); return 0;
        case WM_CHAR: typeChar(h, e, static_cast<unsigned char>(wParam)); return 0;
        // Takes the focus, then places the caret under the mouse; Shift extends from the existing
        // anchor. Capture keeps the mouse moves coming while the button is held outside the
        // control.
        case WM_LBUTTONDOWN: {
            if (GetFocus() != h) SetFocus(h);
            // The low word is read as signed, so a negative x under capture stays negative.
            int at = charAt(h, e, int16_t(LOWORD(DWORD(lParam))));
            setSelection(h, e, (wParam & MK_SHIFT) ? e.anchor : at, at);
            e.dragging = true;
            SetCapture(h);
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            // A double click selects the word under the mouse.
            int at = charAt(h, e, int16_t(LOWORD(DWORD(lParam))));
            // Words are bounded only by spaces. A click between two spaces selects nothing. Double
            // clicks arrive because the class is registered with CS_DBLCLKS.
            int lo = at, hi = at;
            while (lo > 0 && e.text[size_t(lo - 1)] != ' ') --lo;
            while (hi < int(e.text.size()) && e.text[size_t(hi)] != ' ') ++hi;
            setSelection(h, e, lo, hi);
            return 0;
        }
        // Moves only the caret end while the anchor stays. Because setSelection keeps the caret
        // visible, dragging past the right edge scrolls forward.
        case WM_MOUSEMOVE:
            if (e.dragging) {
                int x = int16_t(LOWORD(DWORD(lParam)));
                int at = charAt(h, e, x);
                // Dragging past the left edge scrolls back a character at a time.
                if (x < 0 && e.firstVisible > 0) at = e.firstVisible - 1;
                setSelection(h, e, e.anchor, at);
            }
            return 0;
        case WM_LBUTTONUP:
            if (e.dragging) {
                e.dragging = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CUT: cut(h, e); return 0;
        case WM_COPY: copySelection(h, e); return 0;
        case WM_PASTE: paste(h, e); return 0;
        case WM_CLEAR: replaceSelection(h, e, ""); return 0;
        // Returns the ordered range, with the start in the low word and the end in the high word.
        case EM_GETSEL: return MAKELONG(WORD(std::min(e.anchor, e.caret)), WORD(std::max(e.anchor, e.caret)));
        // Both positions are signed 16-bit values, and a negative one means the end of the text.
        // from becomes the anchor and to the caret, so from > to places the caret at the start of
        // the range. A value of -1 for both puts an empty selection at the end.
        case EM_SETSEL: {
            int from = int16_t(LOWORD(DWORD(lParam)));
            int to = int16_t(HIWORD(DWORD(lParam)));
            int n = int(e.text.size());
            if (from < 0) from = n;
            if (to < 0) to = n;
            setSelection(h, e, from, to);
            return 0;
        }
        case EM_REPLACESEL: {
            const char* t = LParamToPtr<const char>(lParam);
            replaceSelection(h, e, t ? t : "");
            return 0;
        }
        // Lowering the limit does not shorten the current text. It only makes the room for later
        // insertions 0 until the text is shorter than the limit.
        case EM_LIMITTEXT: e.limit = wParam == 0 ? kDefaultLimit : int(wParam); return 0;
        case EM_GETMODIFY: return e.modified;
        case EM_SETMODIFY: e.modified = wParam != 0; return 0;
        // Releases the mouse capture when the window is destroyed in the middle of a drag.
        case WM_DESTROY:
            if (e.dragging) ReleaseCapture();
            return 0;
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace

namespace wm {

// CS_DBLCLKS is what lets WM_LBUTTONDBLCLK reach editProc. The background brush uses the usual
// convention of a system color index plus one.
void RegisterEditClass() {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = editProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_IBEAM);
    wc.hbrBackground = HBRUSH(uint16_t(COLOR_WINDOW + 1));
    wc.lpszClassName = "EDIT";
    RegisterClass(&wc);
}

}  // namespace wm
