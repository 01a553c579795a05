// The STATIC class: text to the left, centre or right in its font (WM_SETFONT), an icon, and filled or framed
// rectangles.
#include <memory>
#include <string>

#include "dialog_internal.h"

namespace {

using namespace wm;

// Per-control state. WM_CREATE creates it and hangs it on the window's internal slot, and the
// later messages fetch it through InternalOf; when no state is found, the font reads as 0 and no
// icon is drawn.
struct StaticState {
    HICON icon;
    HFONT font;  // 0: the system font
};

// Each message re-reads the style, and its low four bits pick the kind of static. A GWL_STYLE
// change therefore alters how the control paints from its next WM_PAINT on.
LRESULT staticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(h);
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    DWORD kind = style & 0x0F;
    switch (message) {
        case WM_CREATE: {
            auto s = std::make_shared<StaticState>();
            // An icon static names its icon in its text.
            if (kind == SS_ICON && w && !w->text.empty())
                s->icon = LoadIcon(HINSTANCE(GetWindowWord(h, GWW_HINSTANCE)), w->text.c_str());
            // Without a Window record the state is dropped, so WM_SETFONT, WM_GETFONT and WM_PAINT
            // later see no state.
            if (w) w->internal = s;
            // An icon static takes the size of its icon, whatever its template says.
            if (s->icon)
                SetWindowPos(h, HWND(), 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_STATIC;
        // Nothing is erased here because every kind fills its whole client rectangle in WM_PAINT;
        // returning 1 reports the background as done.
        case WM_ERASEBKGND: return 1;
        case WM_SETTEXT: {
            // The default procedure stores the text first, so the repaint that follows draws the
            // new string.
            LRESULT r = DefWindowProc(h, message, wParam, lParam);
            InvalidateRect(h, nullptr, FALSE);
            return r;
        }
        case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
        case WM_SETFONT:
            // Only the low 16 bits of wParam carry the font handle; a nonzero lParam asks for a
            // redraw now, otherwise the new font shows at the next paint.
            if (auto* s = InternalOf<StaticState>(h)) s->font = HFONT(uint16_t(wParam));
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT: {
            auto* s = InternalOf<StaticState>(h);
            // A result of 0 means the system font is in use.
            return s ? s->font.value : 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            auto* s = InternalOf<StaticState>(h);
            // With no font set, the DC keeps whatever font it started with.
            if (s && s->font) SelectObject(dc, s->font);
            switch (kind) {
                case SS_ICON:
                    FillRect(dc, &r, SysBrush(COLOR_WINDOW));
                    // The icon goes at the top-left corner; WM_CREATE already sized the control to
                    // one icon.
                    if (s && s->icon) DrawIcon(dc, 0, 0, s->icon);
                    break;
                case SS_BLACKRECT: FillRect(dc, &r, SysBrush(COLOR_WINDOWFRAME)); break;
                case SS_GRAYRECT: FillRect(dc, &r, SysBrush(COLOR_BACKGROUND)); break;
                case SS_WHITERECT: FillRect(dc, &r, SysBrush(COLOR_WINDOW)); break;
                // A frame's inside shows the dialog's background; the controls it encloses lie in front of it.
                case SS_BLACKFRAME:
                case SS_GRAYFRAME:
                case SS_WHITEFRAME:
                    // The inside is filled first, then a one-pixel outline in the frame's colour
                    // is drawn along the client edge.
                    FillRect(dc, &r, SysBrush(COLOR_WINDOW));
                    FrameRect(dc, &r, SysBrush(kind == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                                               : kind == SS_GRAYFRAME ? COLOR_BACKGROUND
                                                                      : COLOR_WINDOW));
                    break;
                default: {
                    FillRect(dc, &r, SysBrush(COLOR_WINDOW));
                    // Any kind not listed above lands here. Left, centre and right wrap at words;
                    // every other kind draws one line aligned left.
                    UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                    if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) format |= DT_WORDBREAK;
                    else format |= DT_SINGLELINE;
                    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
                    // Transparent mode keeps the window-colour fill behind the glyphs.
                    SetBkMode(dc, TRANSPARENT);
                    SetTextColor(dc, IsWindowEnabled(h) ? SysColor(COLOR_WINDOWTEXT) : SysColor(COLOR_GRAYTEXT));
                    // A length of -1 has DrawText measure the NUL-terminated text itself; tabs are
                    // expanded.
                    if (w) DrawText(dc, w->text.c_str(), -1, &r, format | DT_EXPANDTABS);
                    break;
                }
            }
            EndPaint(h, &ps);
            return 0;
        }
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace

namespace wm {

// RegisterClass refuses a name that is already registered, so calling this while STATIC exists
// changes nothing.
void RegisterStaticClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = staticProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = "STATIC";
    RegisterClass(&wc);
}

}  // namespace wm
