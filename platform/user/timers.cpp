// Timers: WM_TIMER is made when a timer is due and nothing else waits; a timer proc gets it at dispatch.
#include <algorithm>

#include "queue_internal.h"
#include "wm_internal.h"

namespace wm {

Timer* DueTimer(HWND filter, DWORD now) {
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
        if (filter && t.window != filter.value) continue;
        if (int32_t(now - t.due) < 0) continue;
        if (!best || int32_t(t.due - best->due) < 0) best = &t;
    }
    return best;
}

void KillWindowTimers(uint16_t window) {
    auto& t = S().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == window && window; }), t.end());
}

}  // namespace wm

using namespace wm;

UINT SetTimer(HWND h, UINT id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    if (h && !Win(h)) return 0;
    if (s.timers.size() >= 32) return 0;  // Windows 3.0 had a small fixed number of timers
    if (elapse == 0) elapse = 1;
    if (h) {
        for (Timer& t : s.timers)
            if (t.window == h.value && t.id == id) {
                t.elapse = elapse;
                t.proc = proc;
                t.due = Now() + elapse;
                t.signalled = false;
                return id ? id : 1;
            }
    } else {
        // The system chooses the id of a timer without a window.
        for (;;) {
            id = s.nextTimerId++;
            if (s.nextTimerId == 0) s.nextTimerId = 1;
            bool used = false;
            for (const Timer& t : s.timers) used |= (!t.window && t.id == id);
            if (id && !used) break;
        }
    }
    Timer t;
    t.window = h.value;
    t.id = id;
    t.elapse = elapse;
    t.proc = proc;
    t.due = Now() + elapse;
    t.key = s.nextTimerKey++;
    if (s.nextTimerKey == 0) s.nextTimerKey = 1;
    s.timers.push_back(t);
    return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT id) {
    auto& t = S().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == h.value && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    // A WM_TIMER of this timer that waits in the queue is void too.
    auto& q = S().posted;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
            q.end());
    return TRUE;
}
