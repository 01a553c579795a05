// The message queue: posted and sent messages, with input, WM_PAINT and WM_TIMER made when nothing else
// waits; waiting for the host, and the steps of modal loops.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kernel.h"
#include "queue_internal.h"
#include "wm_internal.h"

namespace wm {

namespace {

// Serves the message queue's Peek/Get/Wait calls by building each message on demand, in a fixed
// order of priority: the first matching posted message in FIFO order, then raw input turned into a
// message, then WM_QUIT, then a WM_PAINT made from the first window with an update region, and
// last a WM_TIMER from a due timer. A null window filter and a zero range of 0..0 match
// everything. Each removing look stores the message in the shared `last`, which GetMessagePos and
// GetMessageTime report. GetMessage loops between a look and WaitMessage. WaitMessage blocks in
// the host until `wake` is set, a timer falls due, or the host has no more input. ModalStep drives
// one turn of a modal loop.
bool inRange(UINT m, UINT first, UINT last) { return (first == 0 && last == 0) || (m >= first && m <= last); }

Window* paintTarget(HWND filter) {
    // A cleared `anyUpdate` skips the window walk entirely.
    if (!S().anyUpdate) return nullptr;
    std::vector<Window*> stack;
    for (uint16_t h : S().topLevel)
        if (Window* w = Win(h)) stack.push_back(w);
    // Front windows first; within a window, the parent before its children.
    for (size_t i = 0; i < stack.size(); ++i) {
        Window* w = stack[i];
        if (!Visible(*w)) continue;
        // With a filter, only the window with exactly that handle matches; its children do not.
        if ((!filter || filter.value == w->handle) && (!w->update.empty() || w->erase)) return w;
        for (uint16_t c : w->children)
            if (Window* cw = Win(c)) stack.push_back(cw);
    }
    // Nothing waits to be painted: remember that until something is invalidated (hidden windows keep their
    // regions and are looked at again when anything is invalidated).
    if (!filter) S().anyUpdate = false;
    return nullptr;
}

bool peekInternal(MSG* out, HWND filter, UINT first, UINT last, UINT flags) {
    State& s = S();
    // The flag is cleared at each look, so a later WaitMessage waits only for posts and quits made
    // after this look.
    s.wake = false;
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    MaybePollHost(s);
    bool remove = (flags & PM_REMOVE) != 0;
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (filter && it->hwnd != filter) continue;
        if (!inRange(it->message, first, last)) continue;
        // The message is copied before `erase` invalidates the element it came from.
        MSG m = *it;
        if (remove) s.posted.erase(it);
        if (out) *out = m;
        // Looks that do not remove leave `last`, and so GetMessagePos and GetMessageTime,
        // unchanged.
        if (remove) s.last = m;
        return true;
    }
    // Consecutive moves of the mouse count as the last of them.
    for (size_t i = 0; i + 1 < s.input.size();) {
        if (s.input[i].kind == RawInput::Move && s.input[i + 1].kind == RawInput::Move)
            s.input.erase(s.input.begin() + long(i));
        else
            ++i;
    }
    for (size_t i = 0; i < s.input.size();) {
        MSG m;
        int hit = HTCLIENT;
        bool dbl = false;
        RawInput in = s.input[i];
        if (!InputMessage(in, m, hit, dbl)) {
            // Input with nowhere to go is dropped, but key state still follows it.
            if (in.kind == RawInput::Key) {
                MSG dummy{};
                TakeInput(in, dummy, hit, false);
            }
            s.input.erase(s.input.begin() + long(i));
            continue;
        }
        // Input the filter rejects stays queued for a later look. The scan moves on past it.
        if ((filter && m.hwnd != filter) || !inRange(m.message, first, last)) {
            ++i;
            continue;
        }
        // A look that does not remove reports the message without TakeInput, so that look has no
        // side effects of taking input.
        if (!remove) {
            if (out) *out = m;
            return true;
        }
        s.input.erase(s.input.begin() + long(i));
        // The entry is already erased, so a void message moves on to the next input at the same
        // index.
        if (!TakeInput(in, m, hit, dbl)) continue;
        if (out) *out = m;
        s.last = m;
        return true;
    }
    // The window filter does not apply to WM_QUIT. The message has a null hwnd, and only a
    // removing look clears the pending flag.
    if (s.quitPending && inRange(WM_QUIT, first, last)) {
        MSG m{};
        m.message = WM_QUIT;
        m.wParam = WPARAM(s.quitCode);
        m.time = Now();
        m.pt = s.cursor;
        if (remove) s.quitPending = false;
        if (out) *out = m;
        return true;
    }
    // WM_PAINT is never queued, and removing it clears nothing. The same window keeps getting
    // WM_PAINT until its painting empties its update region and clears `erase`.
    if (inRange(WM_PAINT, first, last)) {
        if (Window* w = paintTarget(filter)) {
            MSG m{};
            m.hwnd = H(w);
            m.message = WM_PAINT;
            m.time = Now();
            m.pt = s.cursor;
            if (out) *out = m;
            if (remove) s.last = m;
            return true;
        }
    }
    if (inRange(WM_TIMER, first, last)) {
        DWORD now = Now();
        if (Timer* t = DueTimer(filter, now)) {
            MSG m{};
            m.hwnd = HWND(t->window);
            m.message = WM_TIMER;
            m.wParam = WPARAM(t->id);
            // Only timers with a procedure carry their key in lParam; DispatchMessage uses that
            // key to find the procedure.
            m.lParam = t->proc ? LPARAM(t->key) : 0;
            m.time = now;
            m.pt = s.cursor;
            if (remove) {
                // The next due time is counted from the moment the timer is taken, so a late timer
                // does not catch up. For example, elapse 100, due 1000, taken at 1250: next due
                // 1350. Clearing `signalled` lets WaitMessage wake for it again.
                t->due = now + t->elapse;
                t->signalled = false;
                s.last = m;
            }
            if (out) *out = m;
            return true;
        }
    }
    return false;
}

}  // namespace

void Wake() { S().wake = true; }

void PurgeWindowMessages(uint16_t window) {
    auto& q = S().posted;
    // Removes every posted message addressed to `window`, keeping the order of the rest.
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd.value == window; }), q.end());
}

// Returns false only for WM_QUIT, which is posted again so the caller's outer loop also sees it.
// When the queue is empty, the idle owner gets WM_ENTERIDLE and the queue is tried once more. If
// it is still empty, the step waits and returns true without dispatching. A filter that returns
// true consumes the message.
bool ModalStep(bool (*filter)(MSG&, void*), void* context, HWND idleOwner, WPARAM idleCode) {
    MSG m;
    if (!PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
        if (idleOwner && IsWindow(idleOwner)) SendMessage(idleOwner, WM_ENTERIDLE, idleCode, LPARAM(idleOwner.value));
        if (!PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
            WaitMessage();
            return true;
        }
    }
    if (m.message == WM_QUIT) {
        // Only the low 16 bits of wParam survive, sign-extended: 0xFFFF becomes -1.
        PostQuitMessage(int(int16_t(m.wParam)));
        return false;
    }
    if (filter && filter(m, context)) return true;
    TranslateMessage(&m);
    DispatchMessage(&m);
    return true;
}

}  // namespace wm

using namespace wm;

// ---- Posting, sending, retrieving -----------------------------------------------------------------------

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    // A null handle is allowed and posts a message with no window. A handle that names no window
    // fails.
    if (h && !Win(h)) return FALSE;
    if (s.posted.size() >= 8192) return FALSE;  // a queue that never drains is a fault, not a reason to grow
    MSG m{};
    m.hwnd = h;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = s.cursor;
    s.posted.push_back(m);
    // Setting `wake` ends the wait loop of WaitMessage.
    Wake();
    return TRUE;
}

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(h);
    // The window procedure is called at once, on the caller's stack. A missing window or procedure
    // gives 0.
    if (!w || !w->proc) return 0;
    return w->proc(h, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(h, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    State& s = S();
    s.quitPending = true;
    s.quitCode = exitCode;
    Wake();
}

BOOL PeekMessage(MSG* msg, HWND h, UINT first, UINT last, UINT flags) {
    return peekInternal(msg, h, first, last, flags) ? TRUE : FALSE;
}

void WaitMessage() {
    State& s = S();
    if (s.anyNcDirty || s.desktopDirty) FlushFrames();
    Present(true);
    // Once the host is exhausted, nothing more is waited for. Each call is counted, and the
    // process aborts after 200000 such calls.
    if (PlatformHostExhausted()) {
        if (++WaitsAfterExhaustion() > 200000) {
            std::fprintf(stderr, "lumora platform: the program keeps waiting for input that will not come\n");
            std::abort();
        }
        return;
    }
    while (!s.wake) {
        DWORD now = Now();
        DWORD timeout = 0xFFFFFFFF;
        bool due = false;
        for (Timer& t : s.timers) {
            // The signed difference survives wraparound of the tick count: due 5 at now 0xFFFFFFFE
            // gives left 7, not a huge value.
            int32_t left = int32_t(t.due - now);
            if (left <= 0) {
                // `signalled` lets a due timer end the wait only once until it is taken, so an
                // untaken timer does not make every later wait return at once.
                if (!t.signalled) {
                    t.signalled = true;
                    due = true;
                }
            } else {
                timeout = std::min<DWORD>(timeout, DWORD(left));
            }
        }
        if (due) break;
        // The host is asked to wait at most until the soonest timer. With no pending timers, the
        // timeout stays 0xFFFFFFFF.
        PollHost(true, timeout);
        if (PlatformHostExhausted()) break;
        if (s.anyNcDirty || s.desktopDirty) FlushFrames();
        Present(false);
    }
    s.wake = false;
}

BOOL GetMessage(MSG* msg, HWND h, UINT first, UINT last) {
    MSG m;
    while (!peekInternal(&m, h, first, last, PM_REMOVE)) WaitMessage();
    if (msg) *msg = m;
    // `msg` is filled even for WM_QUIT, so the caller can read the exit code from its wParam.
    return m.message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A timer message with a key in lParam goes to the procedure of the timer with that key, with
    // the current tick count, and not to the window. If that timer no longer exists, the message
    // is dropped and 0 is returned.
    if (msg->message == WM_TIMER && msg->lParam) {
        for (const Timer& t : S().timers)
            if (t.key == uint16_t(msg->lParam) && t.proc) {
                TIMERPROC proc = t.proc;
                return LRESULT(proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount()));
            }
        return 0;
    }
    // Messages posted with no window are returned by GetMessage but dispatched to no one.
    if (!msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Reports the point of the last removed message, packed x in the low word and y in the high word,
// each cut to 16 bits.
DWORD GetMessagePos() { return MAKELONG(WORD(S().last.pt.x), WORD(S().last.pt.y)); }
LONG GetMessageTime() { return LONG(S().last.time); }
BOOL InSendMessage() { return FALSE; }
