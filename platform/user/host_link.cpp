// USER's side of the host seam: which host is installed, its clock, showing frames and asking for input.
#include "gdi_control.h"
#include "platform_control.h"
#include "queue_internal.h"
#include "wm_internal.h"

namespace wm {

namespace {

// With no host installed: a host that shows nothing, keeps time still and never has input.
class StillHost : public Host {
public:
    const char* Name() const override { return "none"; }
    DWORD Now() override { return 0; }
    void Present(const HostFrame&) override {}
    bool Pump(bool wait, DWORD) override { return !wait; }
    void Beep(UINT) override {}
    bool WantsFrames() const override { return false; }
    bool AnswersMessageBoxes() const override { return false; }
};

constinit StillHost stillHost;
Host* installedHost = nullptr;
Host* defaultHost = nullptr;
bool exhausted = false;
long waitsAfterExhaustion = 0;

// The installed host, else the default one, else the still host; kept in ActiveHost so that every look for
// input costs one load.
void chooseActiveHost() { ActiveHost = installedHost ? installedHost : defaultHost ? defaultHost : &stillHost; }

// The first visible top-level window covers the screen and has no caption.
bool frontWindowCoversScreen() {
    for (HWND w = GetTopWindow(HWND()); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        RECT r;
        GetWindowRect(w, &r);
        const bool captioned = (DWORD(GetWindowLong(w, GWL_STYLE)) & WS_CAPTION) != 0;
        return !captioned && r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
               r.bottom >= GetSystemMetrics(SM_CYSCREEN);
    }
    return false;
}

}  // namespace

Host* ActiveHost = &stillHost;

void PollHost(bool wait, DWORD timeoutMs) {
    if (!CurrentHost().Pump(wait, timeoutMs) && !exhausted) {
        exhausted = true;
        ReleaseHeldInput();
        PostQuitMessage(0);
    }
}

void PollHostAt(State& s, Host& host, DWORD now) {
    s.polledOnce = true;
    s.lastPoll = now;
    if (host.WantsFrames() && now - s.lastPresent >= 16) Present(false);
    host.Pump(false, 0);  // when nothing more will come, WaitMessage handles the end
}

void Present(bool force) {
    State& s = S();
    Host& host = CurrentHost();
    if (!host.WantsFrames()) return;
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    uint64_t gen = GdiScreenGeneration();
    if (!force && gen == s.presentedGeneration && s.cursor.x == s.presentedCursorX &&
        s.cursor.y == s.presentedCursorY && s.cursorShape.value == s.presentedCursor)
        return;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    PlatformComposeFrame(pixels, w, h, true);
    HostFrame f;
    f.width = w;
    f.height = h;
    f.pixels = pixels.data();
    f.coversScreen = frontWindowCoversScreen();
    host.Present(f);
    s.presentedGeneration = gen;
    s.presentedCursorX = s.cursor.x;
    s.presentedCursorY = s.cursor.y;
    s.presentedCursor = s.cursorShape.value;
    s.lastPresent = host.Now();
}

long& WaitsAfterExhaustion() { return waitsAfterExhaustion; }

}  // namespace wm

using namespace wm;

void PlatformSetDefaultHost(Host* host) {
    defaultHost = host;
    chooseActiveHost();
}

void PlatformSetHost(Host* host) {
    installedHost = host;
    chooseActiveHost();
    exhausted = false;
    waitsAfterExhaustion = 0;
    State& s = S();
    s.polledOnce = false;
    s.presentedGeneration = ~uint64_t(0);
    if (host)
        PlatformSetClock([host] { return host->Now(); });
    else
        PlatformSetClock([] { return CurrentHost().Now(); });
}

Host& PlatformHost() { return CurrentHost(); }

bool PlatformHostExhausted() { return exhausted; }
