// What the message queue shares with input, timers and the host link.
#pragma once

#include "wm_internal.h"

namespace wm {

// ---- Input (input.cpp) -----------------------------------------------------------------------------------
// A raw input event as the message it would become now. `hit` receives the hit-test code of mouse input.
bool InputMessage(const RawInput& in, MSG& m, int& hit, bool& dblclk);
// Side effects of taking an input message off the queue; false when the message is void.
bool TakeInput(const RawInput& in, MSG& m, int hit, bool dblclk);
// Lets go of the buttons and keys still held, as when the host will send no more input.
void ReleaseHeldInput();

// ---- Timers (timers.cpp) ---------------------------------------------------------------------------------
// The timer due soonest at `now` (of `filter`'s window when given), or nullptr.
Timer* DueTimer(HWND filter, DWORD now);

// ---- The host (host_link.cpp) ----------------------------------------------------------------------------
// Presents a frame and asks the host for input without waiting, at most every few milliseconds unless the
// host wants every look (a scripted user acting between two services of a long operation). Inline: a long
// operation looks for input at every few hundred pixels, and a look that is too soon must cost next to nothing.
void PollHostAt(State& s, Host& host, DWORD now);
inline void MaybePollHost(State& s) {
    Host& host = CurrentHost();
    const DWORD now = host.Now();
    if (s.polledOnce && now - s.lastPoll < 5 && !host.WantsEveryPoll()) return;
    PollHostAt(s, host, now);
}
// The program's waits since the host said no more input will come.
long& WaitsAfterExhaustion();

}  // namespace wm
