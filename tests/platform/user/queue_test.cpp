// The queue: retrieval order (WM_PAINT only on an empty queue), PM_NOREMOVE and ranges, quit, key
// translation, timers on the virtual clock, what an empty PeekMessage costs, and waiting.
#include "scoped_state.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

class Queue : public UserTest {};

// The window is invalidated before anything is queued, yet WM_PAINT is expected to come last,
// after both posted messages and the key input.
TEST_F(Queue, PaintComesOnlyWhenNothingElseWaits) {
    HWND h = Shown();
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER + 1, 0, 0);
    PlatformKeyEvent('A', true);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG m;
    std::vector<UINT> order;
    // The limit of 4 ends the loop after the expected messages. Only WM_PAINT is dispatched, so
    // its default handling validates the window. The key is never translated, so no WM_CHAR comes
    // in between.
    for (int i = 0; i < 4 && PeekMessage(&m, HWND(), 0, 0, PM_REMOVE); ++i) {
        order.push_back(m.message);
        if (m.message == WM_PAINT) DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_PAINT}));
    // Once painted, no further WM_PAINT comes.
    EXPECT_FALSE(PeekMessage(&m, HWND(), WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(Queue, PaintStaysUntilTheWindowIsValidated) {
    HWND h = Shown();
    // The handler never calls BeginPaint, so the update region is left as it was and WM_PAINT
    // keeps being generated.
    Rec().on[WM_PAINT] = [](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return 0; };  // paints nothing
    InvalidateRect(h, nullptr, FALSE);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    DispatchMessage(&m);
    EXPECT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE)) << "an unvalidated window is painted again";
    EXPECT_EQ(m.message, WM_PAINT);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
}

TEST_F(Queue, PeekWithoutRemovingAndByRangeAndWindow) {
    // b is created but never shown, and messages can still be posted to it.
    HWND a = Shown(), b = Make();
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER + 5, 2, 0);
    PostMessage(a, WM_COMMAND, 3, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1);
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1) << "PM_NOREMOVE leaves it in place";
    // A range filter takes the WM_COMMAND (wParam 3) out from behind the earlier messages and
    // leaves the others in place.
    ASSERT_TRUE(PeekMessage(&m, HWND(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3);
    // A window filter picks b's message (wParam 2). After that GetMessage finds only a's first
    // message (wParam 1) left.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2);
    ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
    EXPECT_EQ(m.wParam, 1);
}

TEST_F(Queue, QuitEndsGetMessageWithItsCode) {
    Shown();
    // GetMessage returns FALSE when it takes WM_QUIT, and the code given to PostQuitMessage
    // arrives in wParam.
    PostQuitMessage(3);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, HWND(), 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

TEST_F(Queue, TranslateMessageMakesCharactersFromKeys) {
    HWND h = Shown();
    // Each case presses its keys in order and holds them through a Pump, whose TranslateMessage
    // makes the character. It then expects exactly one message of the given kind, with wParam ch
    // and lParam bit 29 set only when Alt is held.
    struct Case {
        std::vector<std::pair<int, bool>> keys;
        UINT message;
        WPARAM ch;
        bool alt;
    };
    const Case cases[] = {
        {{{'A', true}}, WM_CHAR, 'a', false},
        {{{VK_SHIFT, true}, {'A', true}}, WM_CHAR, 'A', false},
        {{{VK_SHIFT, true}, {'1', true}}, WM_CHAR, '!', false},
        {{{VK_ESCAPE, true}}, WM_CHAR, 27, false},
        {{{VK_MENU, true}, {'S', true}}, WM_SYSCHAR, 's', true},
        {{{VK_CONTROL, true}, {'C', true}}, WM_CHAR, 3, false},
    };
    for (const Case& c : cases) {
        for (auto [k, d] : c.keys) PlatformKeyEvent(k, d);
        // Clearing happens after the presses but before the Pump, because the key events become
        // messages only when they are taken from the queue.
        Rec().seen.clear();
        Pump();
        auto chars = Rec().Of(c.message);
        ASSERT_EQ(chars.size(), 1u) << "case ending with key " << c.keys.back().first;
        EXPECT_EQ(chars[0].window, h);
        EXPECT_EQ(chars[0].wParam, c.ch);
        EXPECT_EQ((DWORD(chars[0].lParam) >> 29) & 1, c.alt ? 1u : 0u);
        // The keys are released in reverse order, so the modifier goes up last, and pumped, so
        // nothing is still held down in the next case.
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) PlatformKeyEvent(it->first, false);
        Pump();
    }
    // F-keys make no character; F10 comes as a system key.
    Rec().seen.clear();
    Key(VK_F5);
    Key(VK_F10);
    Pump();
    EXPECT_FALSE(Rec().Saw(WM_CHAR));
    ASSERT_EQ(Rec().Of(WM_SYSKEYDOWN).size(), 1u);
    EXPECT_EQ(Rec().Of(WM_SYSKEYDOWN)[0].wParam, VK_F10);
}

TEST_F(Queue, KeyStateFollowsTheMessagesTaken) {
    Shown();
    PlatformKeyEvent(VK_SHIFT, true);
    // GetKeyState follows only the messages already taken from the queue, while GetAsyncKeyState
    // follows input as it arrives. So before the Pump they disagree.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not yet taken from the queue";
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    PlatformKeyEvent(VK_SHIFT, false);
    Pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1) << "each press toggles the low bit";
}

// Set by CALLBACK_Tick so the test can see what the timer callback was given; procCalls is zeroed
// before the timer is set.
UINT procCalls;
HWND procWindow;
UINT procTimer;
// Asserts the callback was reached with WM_TIMER, then counts the call and records the window and
// timer id it was given.
UINT CALLBACK_Tick(HWND h, UINT message, UINT id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    ++procCalls;
    procWindow = h;
    procTimer = id;
    return 0;
}

TEST_F(Queue, TimersFireOnTheVirtualClock) {
    // The headless host's clock moves only through Advance, so the moment a timer becomes due is
    // exact.
    HeadlessHost& host = PlatformHeadlessHost();
    HWND h = Shown();
    ASSERT_EQ(SetTimer(h, 7, 1000, nullptr), 7u);
    // Each call starts a fresh record, serves the queue and returns how many WM_TIMER messages
    // arrived.
    auto timers = [&] {
        Rec().seen.clear();
        Pump();
        return Rec().Of(WM_TIMER).size();
    };
    EXPECT_EQ(timers(), 0u);
    // The timer was set for 1000 ms: after 999 ms it has not fired, and the one millisecond more
    // makes it fire exactly once.
    host.Advance(999);
    EXPECT_EQ(timers(), 0u);
    host.Advance(1);
    EXPECT_EQ(timers(), 1u);
    EXPECT_EQ(Rec().Of(WM_TIMER)[0].wParam, 7);
    host.Advance(5000);
    EXPECT_EQ(timers(), 1u) << "a late timer fires once, not once per period missed";
    EXPECT_TRUE(KillTimer(h, 7));
    host.Advance(5000);
    EXPECT_EQ(timers(), 0u);

    // Without a window: the system picks the id, and the procedure instance is called instead of a window.
    procCalls = 0;
    // Each MakeProcInstance adds one to PlatformLiveProcInstances and FreeProcInstance takes it
    // away, so the count goes 1 and then 0.
    auto proc = MakeProcInstance(&CALLBACK_Tick, HINSTANCE(uint16_t(1)));
    ASSERT_TRUE(proc);
    EXPECT_EQ(PlatformLiveProcInstances(), 1);
    // With no window, the 0 passed as id is not used as the id; SetTimer returns a nonzero id of
    // its own, and that id reaches the callback.
    UINT id = SetTimer(HWND(), 0, 1000, proc);
    ASSERT_NE(id, 0u);
    host.Advance(1000);
    Pump();
    EXPECT_EQ(procCalls, 1u);
    EXPECT_FALSE(procWindow);
    EXPECT_EQ(procTimer, id);
    EXPECT_FALSE(Rec().Saw(WM_TIMER)) << "no window procedure hears of it";
    KillTimer(HWND(), id);
    FreeProcInstance(proc);
    EXPECT_EQ(PlatformLiveProcInstances(), 0);
}

// A host that counts how often it is asked for input, with a clock the test sets.
class CountingHost : public Host {
public:
    const char* Name() const override { return "counting"; }
    // Returns the clock value the test sets by hand in now.
    DWORD Now() override { return now; }
    void Present(const HostFrame&) override { ++presents; }
    // Ignores its arguments and only counts the call, so the test can see how often the platform
    // polled for input.
    bool Pump(bool, DWORD) override {
        ++pumps;
        return true;
    }
    void Beep(UINT) override {}
    bool WantsFrames() const override { return false; }
    // The host's clock; it moves only when the test changes it.
    DWORD now = 0;
    // Number of Pump calls made on this host.
    int pumps = 0;
    int presents = 0;
};

TEST_F(Queue, AnEmptyPeekDoesNotAskTheHostEachTime) {
    CountingHost host;
    PlatformSetHost(&host);
    // When this guard leaves scope the default host is put back, even if a check in between fails.
    testsupport::OnScopeExit headless([] { PlatformSetHost(nullptr); });
    Shown();
    MSG m;
    // Ten thousand empty peeks at one unchanged clock value.
    for (int i = 0; i < 10000; ++i) EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_LE(host.pumps, 1) << "the clock did not move, so the host was asked once at most";
    int before = host.pumps;
    // Moving the clock 10 ms allows exactly one more poll of the host.
    host.now += 10;
    PeekMessage(&m, HWND(), 0, 0, PM_REMOVE);
    EXPECT_EQ(host.pumps, before + 1) << "a few milliseconds later it is asked again";
}

TEST_F(Queue, WaitMessageReturnsWhenATimerIsDue) {
    HeadlessHost& host = PlatformHeadlessHost();
    HWND h = Shown();
    SetTimer(h, 1, 250, nullptr);
    int idles = 0;
    // Called when GetMessage finds the queue empty. It checks it was given the time until the 250
    // ms timer is due, then advances the clock by that amount so the timer fires; returning true
    // lets the wait go on.
    host.SetIdleHandler([&](DWORD timeout) {
        ++idles;
        EXPECT_EQ(timeout, 250u) << "the host is told how long it may sleep";
        PlatformHeadlessHost().Advance(timeout);
        return true;
    });
    MSG m;
    ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(idles, 1);
}

TEST_F(Queue, AHeadlessScriptThatRunsOutEndsTheLoop) {
    Shown();
    // A press with no release, so the final check can see that the held button is let go when
    // input runs out.
    PlatformMouseButtonEvent(0, true, 200, 200);
    Pump();
    // Returning false from the idle handler reports that no more input will come, and the loop
    // then receives WM_QUIT.
    PlatformHeadlessHost().SetIdleHandler([](DWORD) { return false; });
    MSG m;
    // Caps the loop at 99 dispatches in case WM_QUIT never arrives.
    int guard = 0;
    while (GetMessage(&m, HWND(), 0, 0) && ++guard < 100) DispatchMessage(&m);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_TRUE(PlatformHostExhausted());
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "buttons held when input ran out are released";
}

TEST_F(Queue, FarPointerTokensRoundTrip) {
    char text[] = "Keyboard";
    // Turns a pointer into a nonzero LPARAM token. LParamToPtr turns a token back into the same
    // pointer and gives nullptr for any value that is not a token.
    LPARAM t = PtrToLParam(text);
    EXPECT_NE(t, 0);
    EXPECT_EQ(LParamToPtr<char>(t), text);
    EXPECT_EQ(PtrToLParam(text), t) << "the same pointer keeps its token";
    EXPECT_EQ(PtrToLParam(nullptr), 0);
    EXPECT_EQ(LParamToPtr<char>(0x12345), nullptr) << "a number that is no token gives nothing";
}

}  // namespace
