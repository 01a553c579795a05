// The seam between the platform and the outside world: the desktop goes out as frames, input and time come
// in. The rest of the platform never touches a host API; a program or tool chooses its host at start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "wintypes.h"

// The desktop as it is shown: 0x00RRGGBB pixels, rows top-down, the mouse cursor drawn over it.
struct HostFrame {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr;
    // The window in front covers the whole screen and has no caption: the picture alone is to be seen, so a
    // host with a real monitor shows the desktop over all of it.
    bool coversScreen = false;
};

class Host {
public:
    virtual ~Host() = default;
    virtual const char* Name() const = 0;
    // Milliseconds; GetCurrentTime and the timers read this clock.
    virtual DWORD Now() = 0;
    // Shows the desktop. Called when the program is about to wait, and now and then while it is busy.
    virtual void Present(const HostFrame& frame) = 0;
    // Hands waiting input to the platform through the Platform*Event functions below. With `wait`, blocks
    // until some input came or `timeoutMs` passed (0xFFFFFFFF: no limit). Returns false when no input can
    // ever come again (a headless script has run out); the platform then posts WM_QUIT.
    virtual bool Pump(bool wait, DWORD timeoutMs) = 0;
    // MessageBeep: recorded by the headless host, a flash of the window under SDL.
    virtual void Beep(UINT type) = 0;
    // SetCursorPos moved the mouse cursor; a host with a real pointer follows.
    virtual void MoveCursor(int /*x*/, int /*y*/) {}
    // False when the host never shows frames, so the platform need not compose them.
    virtual bool WantsFrames() const { return true; }
    // True when the host is to be asked at every look for input without waiting; otherwise the platform asks
    // at most every few milliseconds.
    virtual bool WantsEveryPoll() const { return false; }
    // False when no one at this host answers a message box without an answerer; the box then takes its
    // default button at once.
    virtual bool AnswersMessageBoxes() const { return true; }

    // A host that shares the platform's clipboard with other programs on its desktop.
    // The platform is about to look at its clipboard: another program that took the desktop's clipboard is
    // reported through PlatformForeignClipboard.
    virtual void SyncClipboard() {}
    // A program of the platform put new data on the clipboard: the host offers it to the desktop.
    virtual void ClipboardChanged() {}
    // The data another program offers in `format` (CF_DIB as a packed DIB, CF_TEXT ending in a NUL); empty when
    // it cannot be had.
    virtual std::vector<uint8_t> ForeignClipboardData(UINT /*format*/) { return {}; }
};

// Installs the host (not owned; it must outlive its use). nullptr installs the default host.
void PlatformSetHost(Host* host);
// The host in use while none is installed; the headless host makes itself the default when it is linked.
// Without a default, a host that shows nothing, keeps time still and never has input.
void PlatformSetDefaultHost(Host* host);
Host& PlatformHost();
// True once a host has said that no more input will come.
bool PlatformHostExhausted();

// ---- Input from the host, in screen coordinates --------------------------------------------------------
// Keys are virtual keys (VK_*, '0'…'9', 'A'…'Z'); the platform keeps the key state and makes WM_KEYDOWN,
// WM_SYSKEYDOWN (Alt held, or F10) and their ups. Characters come from TranslateMessage with a US layout;
// PlatformCharEvent delivers a character that has no key of its own as WM_CHAR to the focus window.
void PlatformKeyEvent(int virtualKey, bool down);
void PlatformCharEvent(unsigned char c);
// Types a character as the keys of a US keyboard would (Shift included), or as a PlatformCharEvent when no
// key makes it.
void PlatformTypeChar(unsigned char c);
void PlatformMouseMoveEvent(int x, int y);
void PlatformMouseButtonEvent(int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
// The host's own close button: WM_SYSCOMMAND SC_CLOSE to the active top-level window.
void PlatformCloseRequest();
// How many input events wait to become messages.
int PlatformPendingInput();

// ---- The desktop ---------------------------------------------------------------------------------------
// The screen with the cursor over it, as the host gets it.
void PlatformComposeFrame(std::vector<uint32_t>& pixels, int& width, int& height, bool withCursor = true);
// Writes the composed desktop as an 8-bit RGB PNG; false when the file cannot be written.
bool PlatformScreenshot(const std::string& pngPath, bool withCursor = true);

// ---- The help viewer, as a user sees it -------------------------------------------------------------------
struct HelpViewerState {
    bool open = false;
    std::string file;   // the help file as WinHelp was given it
    std::string topic;  // the topic's name
    std::string title;
};
HelpViewerState PlatformHelpViewer();

// ---- The clipboard, as another program sees it ---------------------------------------------------------------
// Each format on the clipboard in ascending order, and whether its data is there (false: promised by the
// owner, rendered when first asked for).
std::vector<std::pair<UINT, bool>> PlatformClipboardFormats();
// Empties the clipboard and forgets its owner without a message to anyone.
void PlatformResetClipboard();
// Another program on the host's desktop owns the clipboard: the platform's clipboard is emptied (its owner gets
// WM_DESTROYCLIPBOARD) and holds `formats` as promises that the host's ForeignClipboardData renders.
void PlatformForeignClipboard(const std::vector<UINT>& formats);

// ---- Starting over (tests, the script runner) -------------------------------------------------------------
// Destroys every window, forgets the program's window classes, empties the queue, the input, the timers and
// the key state, and puts the cursor in the middle of the screen.
void PlatformResetWindows();

// ---- Counters for tests -------------------------------------------------------------------------------
int PlatformLiveProcInstances();
int PlatformLiveWindows();
int PlatformLiveMenus();
