// Message boxes: a modal window drawn by the platform, answered by the user, or in headless runs by the
// host's answerer while the box is on the screen. Every box is recorded. MessageBeep goes to the host.
#include <algorithm>
#include <memory>
#include <string>

#include "platform_control.h"
#include "dialog_internal.h"

namespace {

using namespace wm;

// Holds the callback a host may install to answer boxes without user input. It stays empty until
// PlatformSetMessageBoxAnswerer sets it, and as a function-local static it exists before first
// use.
std::function<int(const MessageBoxRecord&)>& answerer() {
    static std::function<int(const MessageBoxRecord&)> a;
    return a;
}

constexpr int kButtonW = 64;
constexpr int kButtonH = 24;
constexpr int kMargin = 16;

// A button's command id, its label (an optional '&' marks the mnemonic letter) and its client
// rectangle, which MessageBox's layout fills in.
struct Button {
    int id;
    const char* text;
    RECT r;
};

// Per-box state, attached to the window as its internal data. focus and pressed index into
// buttons, and a nonzero result ends MessageBox's modal loop.
struct Box {
    UINT type = 0;
    std::string text;
    HICON icon;
    std::vector<Button> buttons;
    int focus = 0;   // index into buttons
    // -1 while no mouse press is being tracked; otherwise the index of the pressed, captured
    // button.
    int pressed = -1;
    // Stays 0 until a key, a click or a close request sets it to a button id.
    int result = 0;
    RECT textRect{};
};

// The MB_TYPEMASK bits pick the buttons in left-to-right order; any type not listed gets a single
// OK.
std::vector<Button> buttonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort", {}}, {IDRETRY, "&Retry", {}}, {IDIGNORE, "&Ignore", {}}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_YESNO: return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry", {}}, {IDCANCEL, "Cancel", {}}};
        default: return {{IDOK, "OK", {}}};
    }
}

// The MB_DEFMASK bits shifted down by 8 give the default button's index, so MB_DEFBUTTON2 gives 1.
// An index past the last button falls back to 0, so a lone OK with MB_DEFBUTTON3 still focuses OK.
int defaultIndex(UINT type, size_t count) {
    size_t i = (type & MB_DEFMASK) >> 8;
    return int(i < count ? i : 0);
}

// The answer to Escape or a close request: Cancel where there is one, OK on a box with OK alone.
int cancelAnswer(const Box& b) {
    for (const Button& x : b.buttons)
        if (x.id == IDCANCEL) return IDCANCEL;
    if (b.buttons.size() == 1) return b.buttons[0].id;
    // Boxes such as Yes/No answer 0, and callers treat that as no answer, so Escape and close are
    // ignored there.
    return 0;
}

// Only the MB_ICONMASK bits choose the icon. A null HICON drops the icon column from the layout
// and centres the text.
HICON iconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return LoadIcon(HINSTANCE(), IDI_HAND);
        case MB_ICONQUESTION: return LoadIcon(HINSTANCE(), IDI_QUESTION);
        case MB_ICONEXCLAMATION: return LoadIcon(HINSTANCE(), IDI_EXCLAMATION);
        case MB_ICONASTERISK: return LoadIcon(HINSTANCE(), IDI_ASTERISK);
        default: return HICON();
    }
}

Box* boxOf(HWND h) { return InternalOf<Box>(h); }

// Fills the whole client area, then draws the icon, the wrapped text in the precomputed textRect
// and each button, with the focused one drawn as default. EndPaint runs even when dc or b is null.
void paintBox(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Box* b = boxOf(h);
    if (dc && b) {
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, SysBrush(COLOR_WINDOW));
        if (b->icon) DrawIcon(dc, kMargin, kMargin, b->icon);
        SetTextColor(dc, SysColor(COLOR_WINDOWTEXT));
        SetBkMode(dc, TRANSPARENT);
        RECT tr = b->textRect;
        DrawText(dc, b->text.c_str(), -1, &tr, DT_WORDBREAK | DT_NOPREFIX | (b->icon ? DT_LEFT : DT_CENTER));
        for (size_t i = 0; i < b->buttons.size(); ++i)
            DrawPushButton(dc, b->buttons[i].r, b->buttons[i].text, int(i) == b->focus, int(i) == b->focus,
                           int(i) == b->pressed, true);
    }
    EndPaint(h, &ps);
}

// Returns the index of the first button whose rectangle holds the client point, or -1.
int buttonAt(const Box& b, int x, int y) {
    for (size_t i = 0; i < b.buttons.size(); ++i)
        if (Contains(b.buttons[i].r, x, y)) return int(i);
    return -1;
}

// Handlers only move focus or set result and never destroy the window; MessageBox's loop sees the
// result and tears the box down. WM_ERASEBKGND returns 1 because painting covers the whole client
// area.
LRESULT boxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* b = boxOf(h);
    switch (message) {
        case WM_PAINT: paintBox(h); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN:
            if (!b) return 0;
            switch (wParam) {
                case VK_TAB:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_LEFT:
                case VK_UP: {
                    bool back = wParam == VK_LEFT || wParam == VK_UP || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
                    int n = int(b->buttons.size());
                    // Adding n-1 instead of subtracting 1 keeps the remainder non-negative: with 3
                    // buttons, going back from 0 gives (0+2)%3 = 2, and going forward from 2 gives
                    // 0.
                    b->focus = (b->focus + (back ? n - 1 : 1)) % n;
                    InvalidateRect(h, nullptr, FALSE);
                    return 0;
                }
                case VK_RETURN:
                case VK_SPACE: b->result = b->buttons[size_t(b->focus)].id; return 0;
                case VK_ESCAPE:
                    // When cancelAnswer gives 0, Escape leaves the box open.
                    if (int c = cancelAnswer(*b)) b->result = c;
                    return 0;
                default: return 0;
            }
        case WM_CHAR:
        case WM_SYSCHAR:
            if (!b) return 0;
            // The letter after the first '&' is compared without case, so 'y' or 'Y' picks "&Yes".
            // "OK" and "Cancel" have no '&' and so no mnemonic.
            for (const Button& x : b->buttons) {
                std::string t = x.text;
                size_t amp = t.find('&');
                if (amp != std::string::npos && amp + 1 < t.size() &&
                    std::tolower(static_cast<unsigned char>(t[amp + 1])) == std::tolower(int(wParam))) {
                    b->result = x.id;
                    return 0;
                }
            }
            // An unmatched character beeps, except carriage return, escape (27), space and tab,
            // whose keys WM_KEYDOWN already handles.
            if (wParam != '\r' && wParam != 27 && wParam != ' ' && wParam != '\t') MessageBeep(0);
            return 0;
        case WM_LBUTTONDOWN:
            if (b) {
                // lParam packs signed 16-bit client coordinates; the int16_t casts keep negative
                // values while the mouse is captured outside the window.
                int i = buttonAt(*b, int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam))));
                if (i >= 0) {
                    b->pressed = i;
                    b->focus = i;
                    SetCapture(h);
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_MOUSEMOVE:
            if (b && b->pressed >= 0 && GetCapture() == h) {
                int i = buttonAt(*b, int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam))));
                (void)i;
            }
            return 0;
        case WM_LBUTTONUP:
            if (b && b->pressed >= 0) {
                int i = buttonAt(*b, int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam))));
                // A click counts only when released over the same button that was pressed;
                // releasing anywhere else cancels it.
                if (i == b->pressed) b->result = b->buttons[size_t(i)].id;
                b->pressed = -1;
                ReleaseCapture();
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_CLOSE:
            // A close request answers like Escape; a 0 from cancelAnswer keeps the box open.
            if (b)
                if (int c = cancelAnswer(*b)) b->result = c;
            return 0;
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

// Registers the "#MSGBOX" class once. done is set only on success, so a failed registration is
// tried again on the next box.
void registerBoxClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS wc;
    wc.lpfnWndProc = boxProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = "#MSGBOX";
    done = RegisterClass(&wc) != 0;
}

}  // namespace

namespace wm {

// Disables the windows a modal box must keep from input: the owner's top-level window, or, without an owner,
// every enabled top-level window of the program. Returns them for ModalRestore.
std::vector<uint16_t> ModalDisable(HWND owner) {
    std::vector<uint16_t> disabled;
    Window* o = TopLevelOf(Win(owner));
    // With an owner, only its top-level window is disabled, and only if it was enabled, so
    // ModalRestore never enables a window that was already disabled.
    if (o) {
        if (Enabled(*o)) {
            EnableWindow(H(o), FALSE);
            disabled.push_back(o->handle);
        }
        return disabled;
    }
    // Without an owner, each visible, enabled, non-topmost top-level window is disabled.
    for (Window* w : TopLevelWindows())
        if (Visible(*w) && Enabled(*w) && !(w->exStyle & kTopmost)) {
            EnableWindow(H(w), FALSE);
            disabled.push_back(w->handle);
        }
    return disabled;
}

void ModalRestore(const std::vector<uint16_t>& disabled) {
    // Handles of windows destroyed meanwhile are skipped.
    for (uint16_t h : disabled)
        if (Win(h)) EnableWindow(HWND(h), TRUE);
}

}  // namespace wm

// Passing an empty function removes the answerer.
void PlatformSetMessageBoxAnswerer(std::function<int(const MessageBoxRecord&)> a) { answerer() = std::move(a); }

// Each MessageBox call appends exactly one record, failed creations included with answer 0;
// nothing here clears the log.
std::vector<MessageBoxRecord>& PlatformMessageBoxLog() {
    static std::vector<MessageBoxRecord> log;
    return log;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRecord rec;
    rec.text = text ? text : "";
    rec.caption = caption ? caption : "Error";
    rec.type = type;
    // A handle that no longer names a window is dropped, so the box is laid out and disabled as
    // ownerless.
    if (owner && !Win(owner)) owner = HWND();

    registerBoxClass();
    auto box = std::make_shared<Box>();
    box->type = type;
    box->text = rec.text;
    box->icon = iconFor(type);
    box->buttons = buttonsFor(type);
    box->focus = defaultIndex(type, box->buttons.size());

    // Layout: the icon at the left, the text beside it, the buttons centred below.
    int screenW = Metric(SM_CXSCREEN), screenH = Metric(SM_CYSCREEN);
    int iconW = box->icon ? 32 + kMargin : 0;
    // Text wraps at two-thirds of the screen width minus the icon column and both margins, but
    // never below 160: a 640-wide screen with an icon gives 426-48-32 = 346.
    int maxText = std::max(160, screenW * 2 / 3 - iconW - 2 * kMargin);
    RECT tr = MakeRect(0, 0, maxText, 0);
    HDC sdc = GetDC(HWND());
    // DT_CALCRECT only measures, widening or growing tr to the wrapped text's size.
    DrawText(sdc, rec.text.c_str(), -1, &tr, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    ReleaseDC(HWND(), sdc);
    // At least one system-font line high, so empty text still reserves a row.
    int textW = tr.right - tr.left, textH = std::max<int>(tr.bottom - tr.top, kSystemFontHeight);
    int n = int(box->buttons.size());
    // Three buttons give 3*64 + 2*16 = 224.
    int buttonsW = n * kButtonW + (n - 1) * kMargin;
    int topH = std::max(box->icon ? 32 : 0, textH);
    int clientW = std::max(2 * kMargin + iconW + textW, 2 * kMargin + buttonsW);
    clientW = std::max(clientW, TextWidth(rec.caption, false) + 2 * 18 + 16);
    int clientH = kMargin + topH + kMargin + kButtonH + kMargin;
    // With an icon the text starts right after the icon column; without one it is centred. ty
    // centres the text vertically against the 32-pixel icon.
    int tx = kMargin + iconW + (box->icon ? 0 : (clientW - 2 * kMargin - textW) / 2);
    int ty = kMargin + (topH - textH) / 2;
    box->textRect = MakeRect(tx, ty, tx + textW, ty + textH);
    int bx = (clientW - buttonsW) / 2, by = clientH - kMargin - kButtonH;
    for (Button& b : box->buttons) {
        b.r = MakeRect(bx, by, bx + kButtonW, by + kButtonH);
        bx += kButtonW + kMargin;
    }
    int frame = Metric(SM_CXDLGFRAME);
    // Adds the dialog frame on each side plus the caption height to the client size.
    int winW = clientW + 2 * frame, winH = clientH + 2 * frame + Metric(SM_CYCAPTION) - 1;
    // Centred on the screen, clamped so the box never starts left of or above the origin.
    int x = std::max(0, (screenW - winW) / 2), y = std::max(0, (screenH - winH) / 2);

    std::vector<uint16_t> disabled = ModalDisable(owner);
    HWND h = CreateWindow("#MSGBOX", rec.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, winW, winH, owner,
                          HMENU(), HINSTANCE(), nullptr);
    Window* w = Win(h);
    // If creation fails, the disabled windows are restored and the box is logged and returned as
    // answer 0.
    if (!w) {
        ModalRestore(disabled);
        rec.answer = 0;
        PlatformMessageBoxLog().push_back(rec);
        return 0;
    }
    // The local shared_ptr also holds box, so it can still be read after the loop even if the
    // window is gone.
    w->internal = box;
    RECT oldClient = ClientScreenRect(*w);
    w->exStyle |= kModalFrame;
    // FrameChanged is given the client rectangle from before kModalFrame was set.
    FrameChanged(*w, oldClient);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);

    int answer = 0;
    if (answerer()) answer = answerer()(rec);
    // With no answerer and a host that does not answer boxes, the focused default button is
    // returned at once, without a modal loop.
    if (!answer && !answerer() && !CurrentHost().AnswersMessageBoxes())
        answer = box->buttons[size_t(box->focus)].id;
    if (!answer) {
        // Pumps messages until a result is set, the window is gone or ModalStep returns false. The
        // fallbacks then give cancelAnswer and finally the focused button, so answer is never 0
        // after this block.
        while (Win(h) && !box->result)
            if (!ModalStep(nullptr, nullptr, owner, MSGF_MESSAGEBOX)) break;
        answer = box->result ? box->result : cancelAnswer(*box);
        if (!answer) answer = box->buttons[size_t(box->focus)].id;
    }
    // Windows are re-enabled before the owner's top-level window is made active again.
    ModalRestore(disabled);
    if (Win(h)) DestroyWindow(h);
    if (owner && Win(owner)) {
        Window* top = TopLevelOf(Win(owner));
        if (top && Visible(*top)) SetActiveWindow(H(top));
    }
    rec.answer = answer;
    PlatformMessageBoxLog().push_back(rec);
    return answer;
}

// The type is passed to the host unchanged.
void MessageBeep(UINT type) { CurrentHost().Beep(type); }
