// The clock: milliseconds from the host, or from a virtual clock that a headless host installs.
#include <chrono>
#include <functional>

#include "kernel.h"
#include "platform_control.h"

namespace {
std::function<DWORD()>& clockSource() {
    static std::function<DWORD()> source = [] {
        static const auto start = std::chrono::steady_clock::now();
        return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count());
    };
    return source;
}
}  // namespace

void PlatformSetClock(std::function<DWORD()> clock) {
    if (clock) clockSource() = std::move(clock);
}
DWORD GetCurrentTime() { return clockSource()(); }
DWORD GetTickCount() { return clockSource()(); }
