// The clock: milliseconds from the host's monotonic clock, or from a clock that a headless host or a test
// installs. Like Windows' tick count it is a 32-bit millisecond count that wraps after about 49.7 days.
#include <chrono>
#include <functional>

#include "kernel.h"
#include "platform_control.h"

namespace {

DWORD hostMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return DWORD(uint64_t(ms.count()));
}

std::function<DWORD()>& clockSource() {
    static std::function<DWORD()> source = hostMilliseconds;
    return source;
}

DWORD& virtualNow() {
    static DWORD now = 0;
    return now;
}

}  // namespace

void PlatformSetClock(std::function<DWORD()> clock) { clockSource() = clock ? std::move(clock) : hostMilliseconds; }

void PlatformUseVirtualClock(DWORD startMilliseconds) {
    virtualNow() = startMilliseconds;
    clockSource() = [] { return virtualNow(); };
}

void PlatformAdvanceClock(DWORD milliseconds) { virtualNow() += milliseconds; }

DWORD GetCurrentTime() { return clockSource()(); }
DWORD GetTickCount() { return clockSource()(); }
