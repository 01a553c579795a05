#include "show_hooks.h"

#include <string>

#include "resources/command_ids.h"
#include "shell/document.h"
#include "shell/full_screen.h"
#include "shell/slide_show.h"

namespace {

// "hook showlist NAME...": the names become the slide-show list and the Open command is posted, as the file
// dialog ends when several files were chosen.
bool ShowListHook(const std::vector<std::string>& args, std::string& output) {
    if (args.empty()) {
        output = "hook showlist NAME...";
        return false;
    }
    SetFileList(args);
    PostMessage(MainWindow, WM_COMMAND, CMD_OPEN, 0);
    return true;
}

// "hook view": the full-screen view's state, the system palette's use and who holds the normal palette.
bool ViewHook(const std::vector<std::string>&, std::string& output) {
    HDC dc = GetDC(HWND());
    UINT use = GetSystemPaletteUse(dc);
    ReleaseDC(HWND(), dc);
    output = "view: FullScreenActive " + std::to_string(FullScreenActive) + ", system palette " +
             (use == SYSPAL_NOSTATIC ? "nostatic" : use == SYSPAL_STATIC ? "static" : "none") +
             ", OldPalette " + (OldPalette ? "yes" : "no") + ", SlideShowActive " + std::to_string(SlideShowActive) +
             ", FileListRemaining " + std::to_string(FileListRemaining) + ", timer " +
             (SlideTimerId ? "due in " + std::to_string(long(SlideDeadline - GetCurrentTime())) + " ms" : "no");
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
    options.hooks["showlist"] = ShowListHook;
    options.hooks["view"] = ViewHook;
}
