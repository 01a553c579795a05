// The LISTBOX class: a scrolling column of strings with single, multiple or extended selection.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "wm_internal.h"

namespace {

using namespace wm;

constexpr int kTextLeft = 2;

// `selected` is used only by the multiple and extended selection styles; single selection uses
// ListBox::current.
struct Item {
    std::string text;
    bool selected = false;
};

// Per-window state, created at WM_NCCREATE and reached through the window's internal pointer.
struct ListBox {
    std::vector<Item> items;
    int current = -1;  // the selection of a single-selection box
    int caret = 0;     // the item with the focus rectangle
    int anchor = 0;    // where a Shift range starts (extended selection)
    // Index of the item shown in the first row.
    int top = 0;
    // While false, no invalidation or scroll-bar update happens; WM_SETREDRAW catches up when it
    // is turned back on.
    bool redraw = true;
    bool scrollBar = false;  // created with WS_VSCROLL, which the style loses while the bar is hidden
    bool focused = false;
    // Set while a single-selection box holds capture for a drag started by a left click.
    bool tracking = false;
    HFONT font;  // 0: the system font
    int itemHeight = kSystemFontHeight;
};

ListBox* boxOf(HWND h) { return InternalOf<ListBox>(h); }

DWORD styleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
bool isMulti(HWND h) { return (styleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Sent only with LBS_NOTIFY. WM_COMMAND carries the control ID in wParam, the box handle in the
// low word of lParam and the code in the high word.
void notify(HWND h, UINT code) {
    if (!(styleOf(h) & LBS_NOTIFY)) return;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELONG(h.value, WORD(code)));
}

int itemHeight(HWND h) {
    ListBox* b = boxOf(h);
    return b ? b->itemHeight : kSystemFontHeight;
}

// Counts whole rows only, at least 1. For example, a 50-pixel client with 16-pixel rows shows 3.
int visible(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, (r.bottom - r.top) / itemHeight(h));
}

// The largest top that still fills the box. For example, 10 items with 3 visible gives 7; fewer
// items than rows gives 0.
int maxTop(HWND h, const ListBox& b) { return std::max(0, int(b.items.size()) - visible(h)); }

void updateScrollBar(HWND h, ListBox& b) {
    if (!b.redraw || !b.scrollBar) return;
    SetScrollRange(h, SB_VERT, 0, maxTop(h, b), TRUE);
    SetScrollPos(h, SB_VERT, b.top, TRUE);
}

// Invalidates the rows from `index` to the bottom of the box, where they can be seen.
void invalidateFrom(HWND h, const ListBox& b, int index) {
    if (!b.redraw) return;
    int row = std::max(0, index - b.top);
    if (row >= visible(h) + 1) return;
    RECT r;
    GetClientRect(h, &r);
    r.top = int16_t(row * itemHeight(h));
    InvalidateRect(h, &r, TRUE);
}

void invalidateItem(HWND h, const ListBox& b, int index) {
    // Rows up to top+visible are accepted, which includes a partly shown last row.
    if (!b.redraw || index < b.top || index > b.top + visible(h)) return;
    RECT r;
    GetClientRect(h, &r);
    r.top = int16_t((index - b.top) * itemHeight(h));
    r.bottom = int16_t(r.top + itemHeight(h));
    InvalidateRect(h, &r, TRUE);
}

// Every row moves, so the whole client area is invalidated.
void setTop(HWND h, ListBox& b, int top) {
    top = std::clamp(top, 0, maxTop(h, b));
    if (top == b.top) return;
    b.top = top;
    if (!b.redraw) return;
    SetScrollPos(h, SB_VERT, top, TRUE);
    InvalidateRect(h, nullptr, TRUE);
}

// An item below the box becomes the last visible row. For example, top 0, 3 visible and index 5
// give top 3.
void scrollIntoView(HWND h, ListBox& b, int index) {
    if (index < b.top) setTop(h, b, index);
    else if (index >= b.top + visible(h)) setTop(h, b, index - visible(h) + 1);
}

// Compares uppercased bytes. When one string is a prefix of the other, the shorter sorts first.
int compareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a[i])), cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// An empty prefix matches every item.
bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && compareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The first item after `start` (wrapping round) that begins with `prefix`; -1 starts at the top.
int find(const ListBox& b, int start, const std::string& prefix) {
    int n = int(b.items.size());
    if (n == 0) return LB_ERR;
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (hasPrefix(b.items[size_t(i)].text, prefix)) return i;
    }
    return LB_ERR;
}

// Out-of-range indexes append. Caret and anchor shift only if items existed before, so the first
// item keeps caret 0. Returns the index where the text went.
int insert(HWND h, ListBox& b, int index, const std::string& text) {
    int n = int(b.items.size());
    if (index < 0 || index > n) index = n;
    b.items.insert(b.items.begin() + index, Item{text, false});
    if (b.current >= index) ++b.current;
    if (b.caret >= index && n > 0) ++b.caret;
    if (b.anchor >= index && n > 0) ++b.anchor;
    invalidateFrom(h, b, index);
    updateScrollBar(h, b);
    return index;
}

// Sorting puts the "[dir]" entries of a directory listing after the names, and its "[-c-]" drives last.
int sortRank(const std::string& s) {
    // A bracketed 5-character name with '-' at positions 1 and 3 ranks 2; any other bracketed name
    // ranks 1; everything else ranks 0.
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return 0;
    return s.size() == 5 && s[1] == '-' && s[3] == '-' ? 2 : 1;
}

bool sortsBefore(const std::string& a, const std::string& b) {
    int ra = sortRank(a), rb = sortRank(b);
    return ra != rb ? ra < rb : compareNoCase(a, b) < 0;
}

int add(HWND h, ListBox& b, const std::string& text) {
    if (!(styleOf(h) & LBS_SORT)) return insert(h, b, -1, text);
    // upper_bound places a string after any equal ones already present, so equal entries keep the
    // order they were added in.
    auto at = std::upper_bound(b.items.begin(), b.items.end(), text,
                               [](const std::string& t, const Item& it) { return sortsBefore(t, it.text); });
    return insert(h, b, int(at - b.items.begin()), text);
}

// Returns the number of items left. Deleting the single-selection item clears the selection. The
// caret is clamped to the new last index (n-2).
int deleteItem(HWND h, ListBox& b, int index) {
    int n = int(b.items.size());
    if (index < 0 || index >= n) return LB_ERR;
    b.items.erase(b.items.begin() + index);
    if (b.current == index) b.current = -1;
    else if (b.current > index) --b.current;
    if (b.caret > index) --b.caret;
    if (b.anchor > index) --b.anchor;
    b.caret = std::clamp(b.caret, 0, std::max(0, n - 2));
    b.top = std::clamp(b.top, 0, maxTop(h, b));
    invalidateFrom(h, b, index);
    updateScrollBar(h, b);
    return n - 1;
}

void reset(HWND h, ListBox& b) {
    b.items.clear();
    b.current = -1;
    b.caret = b.anchor = b.top = 0;
    if (b.redraw) InvalidateRect(h, nullptr, TRUE);
    updateScrollBar(h, b);
}

// Multi styles read the item flags; single selection compares against `current`.
bool isSelected(const ListBox& b, bool multi, int i) {
    return multi ? b.items[size_t(i)].selected : b.current == i;
}

// Only an actual change repaints the row.
void setItemSelected(HWND h, ListBox& b, int i, bool on) {
    if (b.items[size_t(i)].selected == on) return;
    b.items[size_t(i)].selected = on;
    invalidateItem(h, b, i);
}

// Both the old and new rows are repainted so the focus rectangle moves, and the new row is
// scrolled into view.
void moveCaret(HWND h, ListBox& b, int index) {
    invalidateItem(h, b, b.caret);
    b.caret = index;
    invalidateItem(h, b, b.caret);
    scrollIntoView(h, b, index);
}

// -1 clears the selection. Any other index also becomes the caret.
void selectSingle(HWND h, ListBox& b, int index) {
    if (b.current == index) return;
    if (b.current >= 0) invalidateItem(h, b, b.current);
    b.current = index;
    if (index >= 0) {
        moveCaret(h, b, index);
        invalidateItem(h, b, index);
    }
}

// Selects anchor..index and nothing else (extended selection with Shift).
void selectRange(HWND h, ListBox& b, int index) {
    int lo = std::min(b.anchor, index), hi = std::max(b.anchor, index);
    for (int i = 0; i < int(b.items.size()); ++i) setItemSelected(h, b, i, i >= lo && i <= hi);
}

// The user moved to `index`: selects it the way the box's style wants and tells the parent.
void userChoose(HWND h, ListBox& b, int index, bool shift, bool ctrl, bool toggle) {
    int n = int(b.items.size());
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    DWORD style = styleOf(h);
    if (style & LBS_EXTENDEDSEL) {
        if (shift) {
            selectRange(h, b, index);
        } else if (ctrl) {
            if (toggle) {
                setItemSelected(h, b, index, !b.items[size_t(index)].selected);
                b.anchor = index;
            }
        } else {
            for (int i = 0; i < n; ++i) setItemSelected(h, b, i, i == index);
            b.anchor = index;
        }
        moveCaret(h, b, index);
    } else if (style & LBS_MULTIPLESEL) {
        if (toggle) setItemSelected(h, b, index, !b.items[size_t(index)].selected);
        moveCaret(h, b, index);
    } else {
        if (b.current == index) return;
        selectSingle(h, b, index);
    }
    notify(h, LBN_SELCHANGE);
}

void paint(HWND h, ListBox& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (b.font) SelectObject(dc, b.font);
    RECT client;
    GetClientRect(h, &client);
    bool multi = isMulti(h);
    int ih = itemHeight(h);
    // Only rows crossing the update rectangle are drawn. For example, with 16-pixel rows, top 5
    // and an update area of 20..40, rows 6 and 7 are drawn.
    int first = b.top + std::max(0, int(ps.rcPaint.top) / ih);
    int last = std::min(int(b.items.size()) - 1, b.top + (ps.rcPaint.bottom - 1) / ih);
    SetBkMode(dc, OPAQUE);
    for (int i = first; i <= last; ++i) {
        RECT r = MakeRect(client.left, (i - b.top) * ih, client.right, (i - b.top + 1) * ih);
        bool sel = isSelected(b, multi, i);
        FillRect(dc, &r, SysBrush(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkColor(dc, SysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(dc, SysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& t = b.items[size_t(i)].text;
        ExtTextOut(dc, kTextLeft, r.top, ETO_CLIPPED, &r, t.data(), UINT(t.size()), nullptr);
        if (b.focused && i == b.caret) {
            // A dotted focus rectangle, every other pixel of the edge inverted.
            for (int x = r.left; x < r.right; x += 2) {
                RECT dot = MakeRect(x, r.top, x + 1, r.top + 1);
                InvertRect(dc, &dot);
                dot = MakeRect(x, r.bottom - 1, x + 1, r.bottom);
                InvertRect(dc, &dot);
            }
            // The sides start two pixels down and stop short of the bottom edge, leaving the
            // corners to the top and bottom loops.
            for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
                RECT dot = MakeRect(r.left, y, r.left + 1, y + 1);
                InvertRect(dc, &dot);
                dot = MakeRect(r.right - 1, y, r.right, y + 1);
                InvertRect(dc, &dot);
            }
        }
    }
    EndPaint(h, &ps);
}

void key(HWND h, ListBox& b, int vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int n = int(b.items.size());
    if (n == 0) return;
    bool multi = isMulti(h);
    // Moves start from the caret in multi styles, otherwise from the selection (item 0 if none). A
    // page is one row less than the visible rows, so one row stays in view; userChoose clamps the
    // target.
    int from = multi ? b.caret : std::max(b.current, 0);
    int page = std::max(1, visible(h) - 1);
    int to;
    switch (vk) {
        // With nothing selected in a single-selection box, Up and Down select item 0.
        case VK_UP: to = b.current < 0 && !multi ? 0 : from - 1; break;
        case VK_DOWN: to = b.current < 0 && !multi ? 0 : from + 1; break;
        case VK_PRIOR: to = from - page; break;
        case VK_NEXT: to = from + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
            if (styleOf(h) & LBS_MULTIPLESEL) userChoose(h, b, b.caret, false, false, true);
            else if (styleOf(h) & LBS_EXTENDEDSEL) userChoose(h, b, b.caret, shift, ctrl, true);
            return;
        default: return;
    }
    userChoose(h, b, to, shift, ctrl, false);
}

// y is sign-extended, so a point above the box gives top-1. While dragging that is clamped to a
// real item and scrolled into view. For example, with top 3 and y=-5, item 2 is selected and top
// becomes 2.
int itemAt(HWND h, const ListBox& b, LPARAM lParam) {
    (void)h;
    int y = int16_t(HIWORD(DWORD(lParam)));
    if (y < 0) return b.top - 1;
    return b.top + y / itemHeight(h);
}

LRESULT listBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(h);
    if (!w) return 0;
    // The state exists from WM_NCCREATE on; messages arriving before it, or for a box without
    // state, go to DefWindowProc.
    if (message == WM_NCCREATE) {
        w->internal = std::make_shared<ListBox>();
        return DefWindowProc(h, message, wParam, lParam);
    }
    ListBox* bp = boxOf(h);
    if (!bp) return DefWindowProc(h, message, wParam, lParam);
    ListBox& b = *bp;
    int n = int(b.items.size());
    bool multi = isMulti(h);
    switch (message) {
        case WM_CREATE:
            b.redraw = !(styleOf(h) & LBS_NOREDRAW);
            b.scrollBar = (styleOf(h) & WS_VSCROLL) != 0;
            if (!(styleOf(h) & LBS_NOINTEGRALHEIGHT)) {
                // The box shrinks to whole rows, so that no row is ever cut at the bottom.
                RECT client, outer;
                GetClientRect(h, &client);
                GetWindowRect(h, &outer);
                // Trims the height to whole rows. For example, a 50-pixel client with 16-pixel
                // rows loses 2 pixels. A box no taller than one row is left alone.
                int spare = client.bottom % b.itemHeight;
                if (spare && client.bottom > b.itemHeight)
                    SetWindowPos(h, HWND(), 0, 0, outer.right - outer.left, outer.bottom - outer.top - spare,
                                 SWP_NOMOVE | SWP_NOZORDER);
            }
            updateScrollBar(h, b);
            return 0;
        case WM_SIZE:
            b.top = std::clamp(b.top, 0, maxTop(h, b));
            updateScrollBar(h, b);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT: {
            // The font handle comes from the low 16 bits of wParam. The row height becomes the
            // font's height (at least 1). A nonzero lParam asks for a repaint.
            b.font = HFONT(uint16_t(wParam));
            HDC dc = GetDC(h);
            if (b.font) SelectObject(dc, b.font);
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            ReleaseDC(h, dc);
            b.itemHeight = std::max<int>(1, tm.tmHeight);
            b.top = std::clamp(b.top, 0, maxTop(h, b));
            updateScrollBar(h, b);
            if (lParam && b.redraw) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_GETFONT: return b.font.value;
        case WM_PAINT: paint(h, b); return 0;
        // Turning redraw back on repaints everything and resyncs the scroll bar for the changes
        // that were skipped.
        case WM_SETREDRAW:
            b.redraw = wParam != 0;
            if (b.redraw) {
                b.top = std::clamp(b.top, 0, maxTop(h, b));
                updateScrollBar(h, b);
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            b.focused = message == WM_SETFOCUS;
            invalidateItem(h, b, b.caret);
            notify(h, b.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN: key(h, b, int(wParam)); return 0;
        case WM_CHAR: {
            // Spaces and control characters are ignored. Each letter finds the next item after the
            // current one that starts with it, so repeating a letter cycles through those items.
            char c = char(wParam);
            if (static_cast<unsigned char>(c) <= ' ') return 0;
            int found = find(b, multi ? b.caret : b.current, std::string(1, c));
            if (found >= 0) userChoose(h, b, found, false, false, false);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            // Clicks below the last item still take focus but select nothing.
            if (GetFocus() != h) SetFocus(h);
            int i = itemAt(h, b, lParam);
            if (i < 0 || i >= n) return 0;
            userChoose(h, b, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
            if (!multi) {
                b.tracking = true;
                SetCapture(h);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (b.tracking && n > 0) {
                int i = std::clamp(itemAt(h, b, lParam), 0, n - 1);
                userChoose(h, b, i, false, false, false);
            }
            return 0;
        case WM_LBUTTONUP:
            if (b.tracking) {
                b.tracking = false;
                ReleaseCapture();
            }
            return 0;
        // The first press of the pair already selected the item; here only the parent is told.
        case WM_LBUTTONDBLCLK: {
            int i = itemAt(h, b, lParam);
            if (i >= 0 && i < n) notify(h, LBN_DBLCLK);
            return 0;
        }
        case WM_VSCROLL: {
            int top = b.top;
            switch (wParam) {
                case SB_LINEUP: --top; break;
                case SB_LINEDOWN: ++top; break;
                case SB_PAGEUP: top -= std::max(1, visible(h) - 1); break;
                case SB_PAGEDOWN: top += std::max(1, visible(h) - 1); break;
                case SB_THUMBTRACK:
                // The thumb position is read from the low word of lParam and sign-extended; setTop
                // clamps it.
                case SB_THUMBPOSITION: top = int16_t(LOWORD(DWORD(lParam))); break;
                case SB_TOP: top = 0; break;
                case SB_BOTTOM: top = maxTop(h, b); break;
                default: return 0;
            }
            setTop(h, b, top);
            return 0;
        }
        case LB_ADDSTRING: {
            const char* t = LParamToPtr<const char>(lParam);
            return add(h, b, t ? t : "");
        }
        case LB_INSERTSTRING: {
            const char* t = LParamToPtr<const char>(lParam);
            // A sign-extended -1 appends. The insert position is used as given, without sorting.
            return insert(h, b, int(int16_t(wParam)), t ? t : "");
        }
        case LB_DELETESTRING: return deleteItem(h, b, int(int16_t(wParam)));
        case LB_RESETCONTENT: reset(h, b); return 0;
        case LB_DIR: {
            const char* spec = LParamToPtr<const char>(lParam);
            int last = LB_ERR;
            // Returns the index of the last entry added, or LB_ERR if the listing was empty.
            for (const std::string& entry : DirectoryEntries(spec ? spec : "", UINT(wParam))) last = add(h, b, entry);
            return last;
        }
        case LB_GETCOUNT: return n;
        case LB_GETTEXT: {
            int i = int(int16_t(wParam));
            char* out = LParamToPtr<char>(lParam);
            if (i < 0 || i >= n || !out) return LB_ERR;
            const std::string& t = b.items[size_t(i)].text;
            // Copies the terminator too, so the buffer needs LB_GETTEXTLEN + 1 bytes.
            std::memcpy(out, t.c_str(), t.size() + 1);
            return LRESULT(t.size());
        }
        case LB_GETTEXTLEN: {
            int i = int(int16_t(wParam));
            return i < 0 || i >= n ? LB_ERR : LRESULT(b.items[size_t(i)].text.size());
        }
        // Multi styles report the caret, or LB_ERR when the box is empty.
        case LB_GETCURSEL: return multi ? (n ? b.caret : LB_ERR) : b.current;
        case LB_SETCURSEL: {
            if (multi) return LB_ERR;
            int i = int(int16_t(wParam));
            // Out-of-range indexes, including -1, clear the selection; no notification is sent.
            if (i < 0 || i >= n) {
                selectSingle(h, b, -1);
                return LB_ERR;
            }
            selectSingle(h, b, i);
            return i;
        }
        case LB_GETSEL: {
            int i = int(int16_t(wParam));
            if (i < 0 || i >= n) return LB_ERR;
            return isSelected(b, multi, i) ? 1 : 0;
        }
        case LB_SETSEL: {
            if (!multi) return LB_ERR;
            // The index is in the low word of lParam, and -1 applies the state to every item. Only
            // a single item moves the caret.
            int i = int(int16_t(LOWORD(DWORD(lParam))));
            if (i >= n) return LB_ERR;
            if (i < 0) {
                for (int k = 0; k < n; ++k) setItemSelected(h, b, k, wParam != 0);
            } else {
                setItemSelected(h, b, i, wParam != 0);
                moveCaret(h, b, i);
            }
            return 0;
        }
        case LB_GETSELCOUNT: {
            if (!multi) return LB_ERR;
            return LRESULT(std::count_if(b.items.begin(), b.items.end(), [](const Item& it) { return it.selected; }));
        }
        case LB_GETSELITEMS: {
            if (!multi) return LB_ERR;
            int* out = LParamToPtr<int>(lParam);
            // Writes at most wParam indexes; a null buffer gives 0.
            int room = int(wParam), got = 0;
            for (int i = 0; i < n && got < room && out; ++i)
                if (b.items[size_t(i)].selected) out[got++] = i;
            return got;
        }
        case LB_FINDSTRING:
        case LB_SELECTSTRING: {
            const char* t = LParamToPtr<const char>(lParam);
            int i = find(b, int(int16_t(wParam)), t ? t : "");
            // Multi-style boxes return LB_ERR instead of selecting.
            if (i >= 0 && message == LB_SELECTSTRING) {
                if (multi) return LB_ERR;
                selectSingle(h, b, i);
            }
            return i;
        }
        case LB_GETTOPINDEX: return b.top;
        case LB_GETITEMRECT: {
            int i = int(int16_t(wParam));
            RECT* r = LParamToPtr<RECT>(lParam);
            if (i < 0 || i >= n || !r) return LB_ERR;
            GetClientRect(h, r);
            // The rectangle is relative to the current top, so items above it get a negative top.
            r->top = int16_t((i - b.top) * itemHeight(h));
            r->bottom = int16_t(r->top + itemHeight(h));
            return 0;
        }
        case LB_SETTOPINDEX: {
            int i = int(int16_t(wParam));
            // An empty box still accepts index 0.
            if (i < 0 || i >= std::max(n, 1)) return LB_ERR;
            setTop(h, b, i);
            return 0;
        }
        case WM_DESTROY:
            if (b.tracking) ReleaseCapture();
            return 0;
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace

namespace wm {

void RegisterListBoxClass() {
    WNDCLASS wc;
    // CS_DBLCLKS is what lets the input code turn a second click into WM_LBUTTONDBLCLK for this
    // class.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = listBoxProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    // COLOR_WINDOW+1 follows the convention of naming a system-colour brush by colour index plus
    // one.
    wc.hbrBackground = HBRUSH(uint16_t(COLOR_WINDOW + 1));
    wc.lpszClassName = "LISTBOX";
    RegisterClass(&wc);
}

}  // namespace wm
