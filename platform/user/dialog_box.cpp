// Dialog boxes from templates: the window and its controls in dialog units, the modal loop, EndDialog.
// A dialog sits where its template puts it, in dialog units from the owner's client area (from the
// screen with DS_ABSALIGN or without an owner), moved onto the screen when it would leave it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "dialog_internal.h"

namespace {

using namespace wm;

bool sameClass(LPCSTR a, const char* b) {
    if (!a) return false;
    size_t n = std::strlen(b);
    if (std::strlen(a) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Styles a control has even when its template does not say so: Tab reaches edits, list boxes and buttons
// other than group boxes, and a static starts a group so that arrows stop at it.
DWORD defaultStyle(const DialogItemTemplate& item) {
    if (sameClass(item.className, "EDIT") || sameClass(item.className, "LISTBOX")) return WS_TABSTOP;
    if (sameClass(item.className, "BUTTON")) return (item.style & 0x0F) != BS_GROUPBOX ? WS_TABSTOP : 0;
    return sameClass(item.className, "STATIC") ? WS_GROUP : 0;
}

// Group boxes and static frames enclose other controls, which must lie in front of them.
bool framesOthers(const DialogItemTemplate& item) {
    const DWORD kind = item.style & 0x0F;
    if (sameClass(item.className, "BUTTON")) return kind == BS_GROUPBOX;
    return sameClass(item.className, "STATIC") && (kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME);
}

HWND createDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    const DialogTemplate* t = name ? FindDialogResource(ResourceKey(name)) : nullptr;
    if (!t) return HWND();
    if (owner && !Win(owner)) owner = HWND();
    // The template's font in bold at its point size on the display, which decides the dialog's units.
    HFONT font;
    if ((t->style & DS_SETFONT) && t->fontName)
        font = CreateFont(-(t->fontSize * 96 + 36) / 72, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, t->fontName);
    DWORD units = font ? FontBaseUnits(font) : GetDialogBaseUnits();
    auto toPixels = [&](int x, int y, int cx, int cy) {
        int ux = LOWORD(units), uy = HIWORD(units);
        return MakeRect(x * ux / 4, y * uy / 8, (x + cx) * ux / 4, (y + cy) * uy / 8);
    };
    RECT r = toPixels(t->x, t->y, t->cx, t->cy);
    DWORD style = (t->style & ~WS_VISIBLE) | ((t->style & WS_CHILD) ? 0 : WS_POPUP);
    bool modalFrame = (t->style & DS_MODALFRAME) != 0;
    if (modalFrame) style |= WS_DLGFRAME;
    HWND h = CreateWindow("#DIALOG", t->caption ? t->caption : "", style, 0, 0, r.right - r.left,
                          r.bottom - r.top, owner, HMENU(), instance, nullptr);
    Window* w = Win(h);
    if (!w) {
        if (font) DeleteObject(font);
        return HWND();
    }
    auto d = std::make_shared<Dialog>();
    d->proc = proc;
    d->font = d->ownFont = font;
    d->unitX = LOWORD(units);
    d->unitY = HIWORD(units);
    w->internal = d;
    if (modalFrame) {
        RECT oldClient = ClientScreenRect(*w);
        w->exStyle |= kModalFrame;
        FrameChanged(*w, oldClient);
    }
    // The window grows by its frame so that the client area is the template's size.
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    int width = (r.right - r.left) + (wr.right - wr.left) - cr.right;
    int height = (r.bottom - r.top) + (wr.bottom - wr.top) - cr.bottom;
    POINT at{r.left, r.top};
    if (owner && !(t->style & DS_ABSALIGN) && !(style & WS_CHILD)) ClientToScreen(owner, &at);
    int x = std::clamp<int>(at.x, 0, std::max(0, Metric(SM_CXSCREEN) - width));
    int y = std::clamp<int>(at.y, 0, std::max(0, Metric(SM_CYSCREEN) - height));
    SetWindowPos(h, HWND(), x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    HWND first;
    std::vector<HWND> frames;
    for (int i = 0; i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        RECT ir = toPixels(item.x, item.y, item.cx, item.cy);
        DWORD cs = item.style | WS_CHILD | WS_VISIBLE | defaultStyle(item);
        HWND c = CreateWindow(item.className, item.text ? item.text : "", cs, ir.left, ir.top, ir.right - ir.left,
                              ir.bottom - ir.top, h, HMENU(uint16_t(item.id)), instance, nullptr);
        if (!c) continue;
        if (font) SendMessage(c, WM_SETFONT, font.value, FALSE);
        d->order.push_back(c.value);
        if (framesOthers(item)) frames.push_back(c);
        if (sameClass(item.className, "BUTTON") && (item.style & 0x0F) == BS_DEFPUSHBUTTON && !d->defId)
            d->defId = item.id;
    }
    // Group boxes and frames lie behind the controls they enclose.
    for (HWND c : frames) SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    first = GetNextDlgTabItem(h, HWND(), FALSE);
    d->focus = first.value;
    if (proc && proc(h, WM_INITDIALOG, first.value, param) && Win(h)) {
        Dialog* still = DialogOf(h);
        if (still && first && Win(first)) still->focus = first.value;
    } else if (Dialog* still = DialogOf(h)) {
        // The procedure placed the focus itself.
        still->focus = 0;
    }
    if (!Win(h)) return HWND();
    if (modal || (t->style & WS_VISIBLE)) {
        ShowWindow(h, SW_SHOWNORMAL);
        Dialog* still = DialogOf(h);
        if (still && still->focus && Win(still->focus) && IsChild(h, HWND(still->focus)))
            FocusControl(h, HWND(still->focus));
    }
    return h;
}

bool dialogFilter(MSG& m, void* context) { return IsDialogMessage(*static_cast<HWND*>(context), &m); }

}  // namespace

namespace wm {

Dialog* DialogOf(HWND h) {
    Window* w = Win(h);
    if (!w || !w->cls || w->cls->name != "#DIALOG") return nullptr;
    return static_cast<Dialog*>(w->internal.get());
}

std::vector<HWND> DialogControls(HWND dialog) {
    std::vector<HWND> out;
    if (Dialog* d = DialogOf(dialog))
        for (uint16_t c : d->order)
            if (Win(c) && GetParent(HWND(c)) == dialog) out.push_back(HWND(c));
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}


DWORD FontBaseUnits(HFONT font) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(HWND());
    HFONT old;
    if (font) old = SelectObject(dc, font);
    int width = LOWORD(GetTextExtent(dc, kLetters, 52));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(HWND(), dc);
    return MAKELONG(WORD((width + 26) / 52), WORD(tm.tmHeight));
}

}  // namespace wm

DWORD GetDialogBaseUnits() { return FontBaseUnits(HFONT()); }

void MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect) return;
    Dialog* d = DialogOf(dialog);
    DWORD units = d && d->unitX ? MAKELONG(WORD(d->unitX), WORD(d->unitY)) : GetDialogBaseUnits();
    int bx = LOWORD(units), by = HIWORD(units);
    rect->left = int16_t(rect->left * bx / 4);
    rect->right = int16_t(rect->right * bx / 4);
    rect->top = int16_t(rect->top * by / 8);
    rect->bottom = int16_t(rect->bottom * by / 8);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    return createDialog(instance, templateName, owner, proc, initParam, false);
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    if (owner && !Win(owner)) owner = HWND();
    if (!FindDialogResource(ResourceKey(templateName))) return -1;
    std::vector<uint16_t> disabled = ModalDisable(owner);
    HWND h = createDialog(instance, templateName, owner, proc, initParam, true);
    int result = -1;
    if (h) {
        while (Win(h)) {
            Dialog* d = DialogOf(h);
            if (!d || d->ended) break;
            if (!ModalStep(dialogFilter, &h, owner, MSGF_DIALOGBOX)) break;
        }
        // A dialog its procedure did not end (the loop met a quit) gives 0: no choice was made.
        if (Dialog* d = DialogOf(h)) result = d->ended ? d->result : 0;
        if (Win(h)) DestroyWindow(h);
    }
    ModalRestore(disabled);
    if (owner && Win(owner)) {
        Window* top = TopLevelOf(Win(owner));
        if (top && Visible(*top)) SetActiveWindow(H(top));
    }
    return result;
}

void EndDialog(HWND dialog, int result) {
    Dialog* d = DialogOf(dialog);
    if (!d) return;
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
    PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
}
