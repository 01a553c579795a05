#include "show_hooks.h"

#include <string>

#include "shell/document.h"
#include "shell/full_screen.h"

namespace {

// "hook view": the full-screen view's state, the system palette's use and who holds the normal palette.
bool ViewHook(const std::vector<std::string>&, std::string& output) {
    HDC dc = GetDC(HWND());
    UINT use = GetSystemPaletteUse(dc);
    ReleaseDC(HWND(), dc);
    output = "view: FullScreenActive " + std::to_string(FullScreenActive) + ", system palette " +
             (use == SYSPAL_NOSTATIC ? "nostatic" : use == SYSPAL_STATIC ? "static" : "none") +
             ", OldPalette " + (OldPalette ? "yes" : "no");
    if (FullScreenActive && IsWindow(FullScreenWindow)) {
        RECT r;
        GetWindowRect(FullScreenWindow, &r);
        DWORD style = DWORD(GetWindowLong(FullScreenWindow, GWL_STYLE));
        output += "\nview window: " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                  std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
                  (IsZoomed(FullScreenWindow) ? " maximized" : "") + ((style & WS_CAPTION) ? " caption" : "");
    }
    return true;
}

}  // namespace

void RegisterShowHooks(ScriptOptions& options) {
    options.hooks["view"] = ViewHook;
}
