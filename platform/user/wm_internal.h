// The window manager's own state, shared by the files of USER. Nothing here is seen by the program.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "handle_table.h"
#include "gdi.h"
#include "host.h"
#include "user.h"

namespace wm {

// ---- Regions: a set of non-overlapping rectangles -------------------------------------------------------
class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { add(r); }
    bool empty() const { return rects_.empty(); }
    void clear() { rects_.clear(); }
    void add(const RECT& r);
    void add(const Region& other);
    void subtract(const RECT& r);
    void subtract(const Region& other);
    void intersect(const RECT& r);
    void intersect(const Region& other);
    void offset(int dx, int dy);
    RECT bounds() const;
    bool contains(POINT p) const;
    bool intersects(const RECT& r) const;
    const std::vector<RECT>& rects() const { return rects_; }

private:
    std::vector<RECT> rects_;
};

inline RECT MakeRect(int l, int t, int r, int b) {
    return RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
}
inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Offset(RECT r, int dx, int dy) {
    return MakeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}
RECT Intersect(const RECT& a, const RECT& b);
inline bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// ---- Classes and windows ----------------------------------------------------------------------------
struct WindowClass {
    std::string name;
    WNDCLASS wc;
    std::string menuName;
    bool menuIsNumber = false;
    UINT menuNumber = 0;
    std::vector<BYTE> extra;
};

struct ScrollBar {
    int16_t min = 0;
    int16_t max = 0;
    int16_t pos = 0;
};

struct Window {
    uint16_t handle = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;  // kTopmost for menu popups
    std::string text;
    uint16_t parent = 0;
    uint16_t owner = 0;
    std::vector<uint16_t> children;  // front first
    RECT rect{};                     // window rectangle in the parent's client coordinates (screen when top-level)
    RECT normalRect{};               // where a minimized or maximized window returns to
    bool hasNormalRect = false;
    uint16_t menu = 0;               // HMENU value of a top-level window
    uint16_t sysMenu = 0;
    int id = 0;                      // child id
    HINSTANCE instance;
    ScrollBar hbar;
    ScrollBar vbar;
    Region update;                   // client coordinates
    bool erase = false;              // WM_ERASEBKGND due at the next BeginPaint
    bool ncDirty = false;            // the frame must be drawn again
    bool destroying = false;
    bool sizeSent = false;
    int16_t lastClientW = -1;
    int16_t lastClientH = -1;
    std::vector<BYTE> extra;
    uint16_t lastFocus = 0;          // focus inside this top-level window when it was deactivated
    // Internal classes keep their own record here.
    std::shared_ptr<void> internal;
};

constexpr DWORD kTopmost = 0x0008;
constexpr DWORD kModalFrame = 0x0001;  // the thick frame of dialog boxes

// The frame's parts in window coordinates.
struct FrameLayout {
    int border = 0;
    bool caption = false;
    RECT captionBar{};  // the title bar between the borders, without its bottom line
    RECT sysBox{};
    RECT minBox{};
    RECT maxBox{};
    bool menu = false;
    RECT menuBar{};     // without its bottom line
    int menuRows = 0;
    RECT client{};
    bool hbar = false;
    bool vbar = false;
    RECT hbarRect{};
    RECT vbarRect{};
    RECT sizeBox{};
};

// ---- Queue records ------------------------------------------------------------------------------------
struct RawInput {
    enum Kind { Key, Char, Move, Button } kind = Key;
    int key = 0;       // virtual key, character, or button (0 left, 1 right, 2 middle)
    bool down = false;
    bool alt = false;  // Alt was down
    bool repeat = false;
    WPARAM mk = 0;     // MK_* flags at the time
    int x = 0;
    int y = 0;
    DWORD time = 0;
};

struct Timer {
    uint16_t window = 0;
    UINT id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
    uint16_t key = 0;   // lParam of its WM_TIMER when it has a procedure
    bool signalled = false;
};

struct State {
    // Window handles count up from 0x0100.
    common::HandleTable<std::unique_ptr<Window>> windows{common::HandleNumbering{0x0100, 0}};
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<uint16_t> topLevel;  // front first
    uint16_t desktop = 0;
    uint16_t active = 0;
    uint16_t focus = 0;
    uint16_t capture = 0;
    int defaultPosition = 0;

    std::deque<MSG> posted;
    std::deque<RawInput> input;
    bool quitPending = false;
    int quitCode = 0;
    bool wake = false;           // something arrived since the queue was last examined
    std::vector<Timer> timers;
    uint16_t nextTimerId = 1;
    uint16_t nextTimerKey = 1;
    MSG last{};                  // the last message retrieved

    BYTE keys[256] = {};         // bit 7 down, bit 0 toggled: as of the last retrieved message
    BYTE asyncKeys[256] = {};
    POINT cursor{};
    HCURSOR cursorShape;
    int cursorCount = 0;
    // Double clicks
    uint16_t clickWindow = 0;
    UINT clickMessage = 0;
    DWORD clickTime = 0;
    POINT clickPoint{};
    // Alt or F10 pressed alone opens the menu at its release
    int menuKeyAlone = 0;

    DWORD lastPoll = 0;
    bool polledOnce = false;
    DWORD lastPresent = 0;
    uint64_t presentedGeneration = ~uint64_t(0);
    int presentedCursorX = -1;
    int presentedCursorY = -1;
    uint16_t presentedCursor = 0xFFFF;
    bool anyNcDirty = false;
    bool anyUpdate = false;  // some window may have an update region
    bool desktopDirty = true;
    int modalDepth = 0;
    struct DcRecord {
        uint16_t window = 0;
        HDC dc;
        enum Kind { Client, Whole, Paint, Screen } kind = Client;
        Region paint;  // client coordinates, for BeginPaint contexts
    };
    std::vector<DcRecord> dcs;  // contexts handed out by GetDC, GetWindowDC, BeginPaint
};

State& S();
inline Window* Win(uint16_t h) {
    std::unique_ptr<Window>* w = S().windows.find(h);
    return w ? w->get() : nullptr;
}
inline Window* Win(HWND h) { return Win(h.value); }
// The record a control or box class keeps in its window; null when the window is gone.
template <class T>
T* InternalOf(HWND h) {
    Window* w = Win(h);
    return w ? static_cast<T*>(w->internal.get()) : nullptr;
}
inline HWND H(const Window* w) { return w ? HWND(w->handle) : HWND(); }
// The host USER talks to: the installed one, else the default one, else a host that shows nothing and has no
// input. Never null.
extern Host* ActiveHost;
inline Host& CurrentHost() { return *ActiveHost; }

// ---- The window tree (window_tree.cpp) ------------------------------------------------------------------
bool Visible(const Window& w);        // it and all its ancestors have WS_VISIBLE
Window* TopLevelOf(Window* w);
std::vector<Window*> TopLevelWindows();
// The z-order a window belongs to, front first: its parent's children, or the top-level windows.
std::vector<uint16_t>& SiblingsOf(const Window& w);
// Places w in front of its siblings (behind topmost ones unless it is topmost itself).
void BringToFront(Window& w);
void SendToBack(Window& w);

// ---- Frame layout and coordinates (frame_layout.cpp) ---------------------------------------------------
int Metric(int index);
int BorderOf(const Window& w);  // width of the frame's border
FrameLayout Layout(const Window& w);
POINT ClientOrigin(const Window& w);  // screen position of the client's (0, 0)
RECT ScreenRect(const Window& w);     // window rectangle on the screen
RECT ClientScreenRect(const Window& w);
// What of the window (whole, or client) can be seen on the screen, in screen coordinates.
Region VisibleRegion(const Window& w, bool clientOnly);
int HitTest(Window& w, POINT screen);
Window* WindowAt(POINT screen);

// ---- Placement (window_placement.cpp) ------------------------------------------------------------------
void SendSize(Window& w);  // WM_SIZE with the client size the window has now
// Style, menu or bars changed (the window rectangle did not): redraw, invalidate what became client, WM_SIZE.
void FrameChanged(Window& w, const RECT& oldClientScreen);
void InvalidateFrame(Window& w);
void ExposeScreenArea(const RECT& screenArea, const Window* except);

// ---- Activation and focus (activation.cpp) -------------------------------------------------------------
bool Enabled(const Window& w);
void Activate(Window* w, WPARAM how);
void SetFocusTo(Window* w);
// When `leaving` is the active window (or is nullptr), activates its owner or else the frontmost top-level
// window that can take the activation.
void ChooseNextActive(const Window* leaving);

// ---- The message queue, timers and the host (queue.cpp, timers.cpp, host_link.cpp) --------------------
void Wake();
void PollHost(bool wait, DWORD timeoutMs);
inline DWORD Now() { return CurrentHost().Now(); }
// Runs one step of a modal loop: takes the next message (waiting when none), lets `filter` see it; when the
// filter returns false the message is translated and dispatched. Returns false on WM_QUIT (re-posted).
bool ModalStep(bool (*filter)(MSG&, void*), void* context, HWND idleOwner, WPARAM idleCode);
void Present(bool force);
void KillWindowTimers(uint16_t window);
void PurgeWindowMessages(uint16_t window);

// ---- Painting (paint.cpp) ------------------------------------------------------------------------------
void FlushFrames();  // draws every dirty frame and the desktop
void DrawFrame(Window& w);
HDC MakeWindowDC(Window& w, bool whole);
void ReleaseAllDCs(uint16_t window);
void MoveDCs(Window& w);
void RefreshDCs();  // after any change of what covers what
void PaintDesktop(const Region& screenArea);
HBRUSH SysBrush(int colorIndex);
HBRUSH BrushFor(COLORREF color);  // a cached solid brush
COLORREF SysColor(int colorIndex);
// Text in a context's font (without one, the system font): width of a string without the "&" marks, and
// drawing with the mnemonic underlined below the baseline.
int TextWidth(const std::string& text, bool mnemonics, HDC dc = HDC());
void DrawMenuText(HDC dc, int x, int y, const std::string& text, COLORREF color, bool mnemonics);
int FontHeight(HDC dc);
std::string FitText(HDC dc, const std::string& text, int width);
constexpr int kSystemFontHeight = 16;

// ---- Scroll bars (scrollbar.cpp) ------------------------------------------------------------------------
void DrawScrollBar(HDC windowDC, Window& w, bool horizontal, const RECT& r);
void TrackScrollBar(Window& w, bool horizontal, POINT screen);
// Which part of a bar lies under a point of the window: 0 line up, 1 page up, 2 thumb, 3 page down, 4 line down.
int ScrollPartAt(Window& w, bool horizontal, const RECT& bar, int x, int y);

// ---- Menus (menu.cpp) ----------------------------------------------------------------------------------
int MenuBarRows(uint16_t menu, int width);
void DrawMenuBar(HDC windowDC, Window& w, const RECT& bar, int rows);
void RunMenuLoop(Window& owner, bool systemMenu, int mnemonicOrMouse, bool byMouse, POINT screen);
bool MenuIsLive(uint16_t menu);
bool MenuTrackingSysBox(const Window& w);
void DestroyMenuTree(uint16_t menu);
uint16_t MakeSystemMenu(const Window& w);
bool MenuHasMnemonic(uint16_t menu, char c);

// ---- Cursors and icons (cursor.cpp) --------------------------------------------------------------------
void DrawCursorOver(std::vector<uint32_t>& pixels, int width, int height);
void DrawIconAt(HDC dc, int x, int y, HICON icon);
HICON SystemIcon(LPCSTR id);
void UpdateCursorForMove();

// ---- Resources (resources.cpp) -------------------------------------------------------------------------
std::string ResourceKey(LPCSTR name);  // upper-cased name, or "#n"
const std::vector<MenuItemTemplate>* FindMenuResource(const std::string& key);
const std::vector<ACCEL>* FindAcceleratorResource(const std::string& key);
const CursorTemplate* FindCursorResource(const std::string& key);
const IconTemplate* FindIconResource(const std::string& key);
const DialogTemplate* FindDialogResource(const std::string& key);

// ---- Default handling (defproc.cpp) ----------------------------------------------------------------------
// Moves or sizes a window with the mouse until the button is released. `hit` is HTCAPTION or a border code.
void TrackMoveSize(Window& w, int hit, POINT start);
void InstallPaletteHooks();

// ---- Clipboard (clipboard.cpp) --------------------------------------------------------------------------
void ClipboardWindowGone(uint16_t window);

// ---- Controls (edit_control.cpp, list_box.cpp): the EDIT and LISTBOX classes of the system ----------------
void RegisterEditClass();
void RegisterListBoxClass();
// The entries LB_DIR adds for a DOS pattern and DDL_* attributes: files, "[dir]" and "[-c-]" drives (dir_list.cpp).
std::vector<std::string> DirectoryEntries(const std::string& spec, UINT attributes);

// ---- Modal helpers (msgbox.cpp) ------------------------------------------------------------------------
// Disables what a modal window must keep from input: the owner's top-level window, or without an owner every
// enabled top-level window; ModalRestore enables them again.
std::vector<uint16_t> ModalDisable(HWND owner);
void ModalRestore(const std::vector<uint16_t>& disabled);

// ---- Built-in control classes (system_classes.cpp) ------------------------------------------------------
// Registers "STATIC", "BUTTON" and the dialog box class; a class already there is left as it is.
void RegisterSystemClasses();
// The page printer's driver module, PDFPRINT, with its set-up dialog.
void RegisterPrinterDriver();

}  // namespace wm
