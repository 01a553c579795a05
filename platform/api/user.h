// USER services: windows and classes, the message queue, painting, timers, input, cursors, scroll bars,
// menus and accelerators, resources, dialogs and controls, message boxes, the clipboard and help.
#pragma once

#include "wintypes.h"

// ---- Message parameters, procedures ----------------------------------------------------------------------
using WPARAM = uint16_t;  // 16 bits, as on Windows 3.0
using LPARAM = int32_t;   // 32 bits
using LRESULT = int32_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = UINT (*)(HWND window, UINT message, UINT timerId, DWORD systemTime);

inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(MAKELONG(lo, hi)); }

// A 32-bit lParam cannot hold a host pointer, so pointers travel as far-pointer tokens: PtrToLParam
// registers the pointer and returns a token (0 for nullptr), LParamToPtr turns it back. A token stays
// valid for at least the next 4096 registrations; the same pointer gets the same token while it is held.
LPARAM PtrToLParam(const void* p);
void* LParamToPtrRaw(LPARAM token);
template <class T = void>
T* LParamToPtr(LPARAM token) {
    return static_cast<T*>(LParamToPtrRaw(token));
}

// Procedure instances. The platform counts live instances (PlatformLiveProcInstances) so that a leak shows.
FARPROC MakeProcInstanceRaw(FARPROC proc, HINSTANCE instance);  // nullptr for a null proc or instance
void FreeProcInstanceRaw(FARPROC proc);
template <class F>
F MakeProcInstance(F proc, HINSTANCE instance) {
    return reinterpret_cast<F>(MakeProcInstanceRaw(reinterpret_cast<FARPROC>(proc), instance));
}
template <class F>
void FreeProcInstance(F proc) {
    FreeProcInstanceRaw(reinterpret_cast<FARPROC>(proc));
}

// ---- Window messages -------------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;         // lParam: token of the text
constexpr UINT WM_GETTEXT = 0x000D;         // wParam: buffer size, lParam: token of the buffer
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;      // wParam: the HDC value
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;       // wParam: window under the cursor, lParam: MAKELONG(hit, mouse msg)
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;   // lParam: token of a MINMAXINFO
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_COMPACTING = 0x0041;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;       // lParam: MAKELONG(screen x, screen y); result: HT*
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;   // wParam: HT*, lParam: screen point
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;         // wParam: virtual key, lParam: repeat count | scan << 16 | flags
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;            // wParam: the character
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;      // keys while Alt is down, and F10
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;         // wParam: id; lParam: MAKELONG(control window, notification) or 0
constexpr UINT WM_SYSCOMMAND = 0x0112;      // wParam: SC_*
constexpr UINT WM_TIMER = 0x0113;           // wParam: timer id; lParam: token of the TIMERPROC or 0
constexpr UINT WM_HSCROLL = 0x0114;         // wParam: SB_* code; lParam: MAKELONG(thumb position, bar window)
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;        // wParam: the menu (HMENU value)
constexpr UINT WM_INITMENUPOPUP = 0x0117;   // wParam: the popup, lParam: MAKELONG(index, is system menu)
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;       // wParam: MSGF_*, lParam: the window owning the menu or box
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;       // wParam: MK_* flags, lParam: MAKELONG(client x, client y)
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;    // wParam: clipboard format
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;  // wParam: the window realizing its palette
constexpr UINT WM_PALETTECHANGED = 0x0311;     // wParam: the window that changed the system palette
constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam
constexpr WPARAM SIZENORMAL = 0;
constexpr WPARAM SIZEICONIC = 1;
constexpr WPARAM SIZEFULLSCREEN = 2;
constexpr WPARAM SIZEZOOMSHOW = 3;
constexpr WPARAM SIZEZOOMHIDE = 4;

// WM_ACTIVATE wParam
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_ENTERIDLE wParam and the message filters of modal loops
constexpr WPARAM MSGF_DIALOGBOX = 0;
constexpr WPARAM MSGF_MESSAGEBOX = 1;
constexpr WPARAM MSGF_MENU = 2;
constexpr WPARAM MSGF_MOVE = 3;
constexpr WPARAM MSGF_SIZE = 4;
constexpr WPARAM MSGF_SCROLLBAR = 5;

// Mouse key flags (wParam of mouse messages)
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Hit-test codes (WM_NCHITTEST result, wParam of non-client mouse messages)
constexpr int HTERROR = -2;
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTSIZE = HTGROWBOX;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTREDUCE = 8;
constexpr int HTMINBUTTON = HTREDUCE;
constexpr int HTZOOM = 9;
constexpr int HTMAXBUTTON = HTZOOM;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// WM_SYSCOMMAND wParam
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;    // lParam: the mnemonic character, 0 for Alt or F10 alone
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;

// ---- Window styles -------------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;  // caption, system menu, sizing border, min and max boxes
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// Class styles
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// CreateWindow: x (or width) CW_USEDEFAULT lets the system choose. Compared as a 16-bit value.
constexpr int CW_USEDEFAULT = int16_t(0x8000);

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOREPOSITION = 0x0200;
constexpr HWND HWND_TOP{};
constexpr HWND HWND_BOTTOM{uint16_t(1)};

// Get/SetWindowLong, Get/SetWindowWord, GetClassWord indices
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
constexpr int GCW_HMODULE = -16;
constexpr int GCW_CBWNDEXTRA = -18;
constexpr int GCW_CBCLSEXTRA = -20;
constexpr int GCW_STYLE = -26;

// ---- Records -------------------------------------------------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;  // cursor position in screen coordinates when the message was made
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;      // a brush, or (COLOR_* + 1) as a handle value
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

struct CREATESTRUCT {  // lParam of WM_CREATE and WM_NCCREATE, as a token
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy = 0;
    int16_t cx = 0;
    int16_t y = 0;
    int16_t x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
};

struct MINMAXINFO {  // lParam of WM_GETMINMAXINFO, as a token
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase = FALSE;  // TRUE when the background still has to be erased by the application
    RECT rcPaint;         // the update region's bounding box, client coordinates
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[16] = {};
};

// ---- Window classes and windows ------------------------------------------------------------------------
BOOL RegisterClass(const WNDCLASS* wc);  // FALSE when the name is taken or the record is incomplete
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);

// WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE are sent before CreateWindow returns; a WM_CREATE result of -1
// destroys the window again and CreateWindow returns 0. A menu argument of 0 takes the class menu.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);  // returns whether the window was visible before
BOOL CloseWindow(HWND window);              // minimizes the window
BOOL OpenIcon(HWND window);                 // restores a minimized window
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND window);
void GetWindowRect(HWND window, RECT* rect);  // screen coordinates, right and bottom exclusive
void GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height)
// The window rectangle for a wanted client rectangle. As on Windows 3.0, the line under the menu bar is not
// counted: a window with a menu made from this rectangle has a client area one pixel lower.
void AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu);
void ClientToScreen(HWND window, POINT* point);
void ScreenToClient(HWND window, POINT* point);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
BOOL IsZoomed(HWND window);
BOOL IsIconic(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL IsChild(HWND parent, HWND window);
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);  // a GWL_STYLE change re-lays the frame at once
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
WORD GetClassWord(HWND window, int index);
WORD SetClassWord(HWND window, int index, WORD value);
int GetClassName(HWND window, LPSTR out, int size);
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR out, int size);
int GetWindowTextLength(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);  // returns whether the window was disabled before
HWND SetFocus(HWND window);                   // returns the window that had the focus
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND GetParent(HWND window);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND parent);  // 0 parent: the topmost top-level window
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
HWND FindWindow(LPCSTR className, LPCSTR windowName);  // top-level windows; a null argument matches any
int GetDlgCtrlID(HWND window);

// System metrics (pixels). The frame the platform draws uses exactly these numbers.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CMETRICS = 36;
int GetSystemMetrics(int index);

// ---- The message queue ---------------------------------------------------------------------------------
// Retrieval order: posted messages, then input (keys and mouse), then WM_QUIT, then WM_PAINT for a window
// with an update region, then WM_TIMER. WM_PAINT and WM_TIMER are made only when nothing else waits.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // 0 window: a thread message
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);  // FALSE for WM_QUIT
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT flags);
void WaitMessage();
BOOL TranslateMessage(const MSG* msg);  // key down → WM_CHAR / WM_SYSCHAR posted
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetMessagePos();  // MAKELONG(x, y) of the last message retrieved
LONG GetMessageTime();
BOOL InSendMessage();

// ---- Painting ------------------------------------------------------------------------------------------
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);  // null rect: the whole client area
void ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
void UpdateWindow(HWND window);  // sends WM_PAINT at once when the window has an update region
HDC BeginPaint(HWND window, PAINTSTRUCT* ps);  // sends WM_ERASEBKGND when erasing is due
void EndPaint(HWND window, const PAINTSTRUCT* ps);
HDC GetDC(HWND window);        // client area; 0 window: the whole screen
HDC GetWindowDC(HWND window);  // the whole window, frame included
int ReleaseDC(HWND window, HDC dc);
// Moves the pixels of the client area (or `scroll`) by dx, dy and invalidates what was uncovered.
void ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND window);

// System colours, for brushes of the form (HBRUSH)(COLOR_* + 1) and for drawing.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_ENDCOLORS = COLOR_BTNTEXT;
DWORD GetSysColor(int index);

// Drawing helpers of USER, on top of GDI (FillRect, FrameRect and InvertRect are in gdi.h).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);  // count -1: up to the 0; returns height

// Rectangles
void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
void CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

// ---- Timers --------------------------------------------------------------------------------------------
// With a window, the id is the caller's and WM_TIMER goes to that window. Without one, the platform chooses
// the id. A TIMERPROC is called from DispatchMessage of the WM_TIMER instead of the window procedure. A timer
// fires at most once per retrieval however late it is. SetTimer returns 0 on failure.
UINT SetTimer(HWND window, UINT id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// ---- Keyboard and mouse --------------------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'…'9' and 'A'…'Z' are their own virtual keys.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// Punctuation keys of the US layout
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;   // ,<
constexpr int VK_OEM_MINUS = 0xBD;   // -_
constexpr int VK_OEM_PERIOD = 0xBE;  // .>
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"

// High bit (value < 0) while the key is down, low bit toggled by each press; as of the last message
// retrieved from the queue. GetAsyncKeyState gives the state of this moment.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
HWND SetCapture(HWND window);  // returns the window that had the capture
void ReleaseCapture();
HWND GetCapture();
void GetCursorPos(POINT* p);   // screen coordinates
void SetCursorPos(int x, int y);
UINT GetDoubleClickTime();

// ---- Resources: menus, accelerators, cursors, icons, dialog templates ----------------------------------
// The program defines its resources as data tables and registers them under their names before it loads
// them. Names compare case-insensitively; a numbered resource is named with MAKEINTRESOURCE(n) or "#n".
inline LPCSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Menu flags
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;       // this and the following items of the bar sit at its right end
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MF_END = 0x0080;        // in a MenuItemTemplate: the last item of its popup (or of the bar)

// A menu as data: a flat table, as a menu resource is laid out. An item with MF_POPUP opens a popup whose
// items follow it directly; the last item of every popup, and the last item of the bar, carry MF_END.
// Text rules: "&" marks the mnemonic ("&&" is a plain "&"), "\t" starts text aligned to the right of the
// popup, and a "\b" at the start of a bar item moves it and the items after it to the right end of the bar.
// A separator is {MF_SEPARATOR, 0, nullptr} (with MF_END when it is last).
//   const MenuItemTemplate kMenu[] = {
//       {MF_POPUP, 0, "&File"},
//           {0, 100, "&Open..."}, {MF_SEPARATOR, 0, nullptr}, {MF_END, 101, "E&xit"},
//       {MF_POPUP | MF_END, 0, "\b&Help"},
//           {MF_END, 102, "&About"},
//   };
struct MenuItemTemplate {
    UINT flags;  // MF_POPUP, MF_END, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBREAK, MF_HELP
    UINT id;     // command id of a plain item
    LPCSTR text;
};
BOOL RegisterMenuResource(LPCSTR name, const MenuItemTemplate* items, int count);

// Accelerators. fVirt: FVIRTKEY makes `key` a virtual key (with FSHIFT, FCONTROL, FALT as required
// modifiers); without it `key` is a character code, matched against WM_CHAR, or against WM_SYSCHAR with FALT.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
BOOL RegisterAcceleratorResource(LPCSTR name, const ACCEL* items, int count);

// Cursors and icons as pictures of 32 rows of 32 characters.
//   Cursor: '.' transparent, '#' black, 'o' white, '~' inverts the screen.
//   Icon:   '.' transparent, '0'…'9', 'A'…'F' the 16 VGA colours (0 black, 7 light gray, 8 dark gray, F white).
struct CursorTemplate {
    int hotX;
    int hotY;
    const char* rows[32];
};
struct IconTemplate {
    const char* rows[32];
};
BOOL RegisterCursorResource(LPCSTR name, const CursorTemplate* cursor);
BOOL RegisterIconResource(LPCSTR name, const IconTemplate* icon);

// Dialog templates in dialog units (a quarter of the average character width, an eighth of its height).
struct DialogItemTemplate {
    LPCSTR className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR"
    LPCSTR text;       // for an SS_ICON static: the icon's resource name
    int id;
    DWORD style;       // WS_CHILD | WS_VISIBLE are implied
    int16_t x, y, cx, cy;
};
struct DialogTemplate {
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;
    LPCSTR fontName;  // nullptr: the system font
    int16_t fontSize;
    const DialogItemTemplate* items;
    int itemCount;
};
BOOL RegisterDialogResource(LPCSTR name, const DialogTemplate* dialog);

// ---- Menus ---------------------------------------------------------------------------------------------
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);  // a fresh menu each time; 0 when the name is unknown
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its popups
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text);  // MF_POPUP: idOrPopup is the HMENU value
BOOL SetMenu(HWND window, HMENU menu);  // the window's size stays; its client area changes (WM_SIZE)
HMENU GetMenu(HWND window);
void DrawMenuBar(HWND window);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFF for a popup or a bad position
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // MF_* state bits, 0xFFFF when there is no such item
int GetMenuString(HMENU menu, UINT item, LPSTR out, int size, UINT flags);
// Both return the previous state (MF_GRAYED | MF_DISABLED, or MF_CHECKED), or -1 when there is no such item.
// By command, the item is searched in the popups too.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The window menu of a window with WS_SYSMENU: Restore, Move, Size, Minimize, Maximize, separator, Close.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);

// ---- Accelerators --------------------------------------------------------------------------------------
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Matches key-down (WM_KEYDOWN, WM_SYSKEYDOWN) and character (WM_CHAR, WM_SYSCHAR) messages of `window` or
// its children against the table; a match sends WM_COMMAND(cmd, MAKELONG(0, 1)) to `window` (after
// WM_INITMENU when the command has an enabled menu item; a grayed or disabled item sends nothing) and
// returns 1, which means the message is consumed.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

// ---- Cursors and icons ---------------------------------------------------------------------------------
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCSTR const IDC_SIZE = MAKEINTRESOURCE(32640);
inline LPCSTR const IDC_ICON = MAKEINTRESOURCE(32641);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCE(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCE(32516);

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);  // 0 instance: the system cursors IDC_*
HICON LoadIcon(HINSTANCE instance, LPCSTR name);      // 0 instance: the system icons IDI_*
HCURSOR SetCursor(HCURSOR cursor);                    // returns the previous cursor; 0 hides it
HCURSOR GetCursor();
int ShowCursor(BOOL show);                            // display count; the cursor shows while it is >= 0

// ---- Scroll bars ---------------------------------------------------------------------------------------
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_RIGHT = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// A window's standard bars: a range of min = max hides the bar (which changes the client area and sends
// WM_SIZE); any other range shows it. Positions are clamped to the range. Values are 16-bit.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);  // returns the previous position
int GetScrollPos(HWND window, int bar);
void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
void ShowScrollBar(HWND window, int bar, BOOL show);

// ---- Message boxes and beeps ---------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box drawn by the platform; the owner (if any) is disabled while it is up. A 0 caption shows the
// system's default caption, "Error". Every box is also recorded (PlatformMessageBoxLog) and, when an
// answerer is installed (headless runs), answered by it while the box is on the screen.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// ---- Help ----------------------------------------------------------------------------------------------
constexpr UINT HELP_CONTEXT = 0x0001;  // data: the context number
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_KEY = 0x0101;      // data: PtrToLParam of the keyword
// Shows the platform's help viewer over a help file of ours (format: platform/user/help.cpp). A missing
// file or topic is reported in a message box by the viewer itself.
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);

// ---- Clipboard -----------------------------------------------------------------------------------------
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
// Data handles are global blocks (CF_TEXT, CF_DIB), bitmaps (CF_BITMAP) or palettes (CF_PALETTE), passed as
// their 16-bit values. SetClipboardData with a 0 handle promises the format: GetClipboardData then sends
// WM_RENDERFORMAT to the owner, and the owner gets WM_RENDERALLFORMATS when it is destroyed.
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // the opener becomes the owner
WORD SetClipboardData(UINT format, WORD handle);
WORD GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();

// ---- Dialogs and controls ------------------------------------------------------------------------------
// Modal dialogs from registered templates; the procedure returns TRUE for a message it handled.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
void EndDialog(HWND dialog, int result);
// Modeless dialogs: shown when the template has WS_VISIBLE; the program's loop passes messages to IsDialogMessage.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR out, int size);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog's units follow its template's font (DS_SETFONT), made bold at its point size: the average width
// of the letters, rounded, and the font's height; its controls get the font with WM_SETFONT.
void MapDialogRect(HWND dialog, RECT* rect);
DWORD GetDialogBaseUnits();  // MAKELONG(x units, y units) of the system font
// Directory listings of the current directory (DOS paths), for file dialogs.
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_READONLY = 0x0001;
constexpr UINT DDL_HIDDEN = 0x0002;
constexpr UINT DDL_SYSTEM = 0x0004;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_ARCHIVE = 0x0020;
constexpr UINT DDL_POSTMSGS = 0x2000;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;
int DlgDirList(HWND dialog, LPSTR pathSpec, int listBoxId, int staticId, UINT attributes);
BOOL DlgDirSelect(HWND dialog, LPSTR out, int listBoxId);

// Default dialog ids
constexpr int DLGC_WANTARROWS = 0x0001;
constexpr int DLGC_WANTTAB = 0x0002;
constexpr int DLGC_WANTALLKEYS = 0x0004;
constexpr int DLGC_WANTMESSAGE = 0x0004;
constexpr int DLGC_HASSETSEL = 0x0008;
constexpr int DLGC_DEFPUSHBUTTON = 0x0010;
constexpr int DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr int DLGC_RADIOBUTTON = 0x0040;
constexpr int DLGC_WANTCHARS = 0x0080;
constexpr int DLGC_STATIC = 0x0100;
constexpr int DLGC_BUTTON = 0x2000;

// Dialog styles
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;

// Buttons
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_USERBUTTON = 0x08;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;

// Edit controls
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;  // lParam: MAKELONG(start, end)
constexpr UINT EM_GETRECT = WM_USER + 2;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_ERRSPACE = 0x0500;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT EN_HSCROLL = 0x0601;
constexpr UINT EN_VSCROLL = 0x0602;

// Statics
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;

// List boxes
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_DIR = WM_USER + 14;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;
constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMRECT = WM_USER + 25;  // lParam: RECT*, client coordinates
constexpr int LB_OKAY = 0;
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;
constexpr UINT LBN_ERRSPACE = UINT(-2);
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// Scroll bar controls
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
