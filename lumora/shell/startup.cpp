// The entry point: window classes, WIN.INI associations, the main window, the help path, the message loop.
#include <cstring>

#include "document.h"
#include "full_screen.h"
#include "resources/resources.h"
#include "shell.h"

HCURSOR HelpCursor;

namespace {

constexpr UINT kClassStyle = CS_DBLCLKS;

BOOL registerWindowClass(LPCSTR name, WNDPROC procedure, HICON icon, LPCSTR menuName) {
    WNDCLASS wc;
    wc.style = kClassStyle;
    wc.lpfnWndProc = procedure;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = AppInstance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = menuName;
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

// The shell starts the program for a clicked file through these; a user's own entries stay.
void addAssociation(LPCSTR key, LPCSTR value) {
    char buffer[40];
    if (GetProfileString("extensions", key, "", buffer, sizeof buffer) == 0)
        WriteProfileString("extensions", key, value);
}

}  // namespace

BOOL RegisterLumoraClasses(HINSTANCE instance) {
    AppInstance = instance;
    return registerWindowClass("Lumora", exported::WNDPROC, LoadIcon(instance, "SHOWICON"), "Lumora") &&
           registerWindowClass("LumoraZ", FullScreenWndProc, HICON(), nullptr);
}

int LumoraMain(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, int showCommand) {
    AppInstance = instance;
    UseDisplayBitmaps = int16_t(GetWinFlags() & WF_PMODE);
    SetRectEmpty(&SelectionRect);

    RegisterLumoraResources();
    if (!previous && !RegisterLumoraClasses(instance)) return 0;

    addAssociation("bmp", "lumora.exe ^.bmp");
    addAssociation("gif", "lumora.exe ^.gif");

    // The name is kept as given; one longer than the buffer is cut, never overrun.
    std::strncpy(CurrentFileName, commandLine ? commandLine : "", kFileNameSize - 1);
    CurrentFileName[kFileNameSize - 1] = 0;

    ScreenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
    ScreenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));

    BusyMenu = LoadMenu(instance, "bgMenu");
    HACCEL accelerators = LoadAccelerators(instance, "lumora");

    // WM_CREATE runs inside CreateWindow and may already open the named file; MainWindow is still 0 then.
    MainWindow = CreateWindow("Lumora", "Lumora", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, ScreenWidth / 2,
                              ScreenHeight / 2, HWND(), HMENU(), AppInstance, nullptr);
    ShowWindow(MainWindow, showCommand);
    BuildHelpPath(HelpFilePath);
    HelpCursor = LoadCursor(instance, "HelpCursor");

    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        // No accelerator works while the full-screen view is up: every key belongs to it.
        if (FullScreenActive || !TranslateAccelerator(MainWindow, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return int16_t(msg.wParam);
}
