#include "headless_host.h"

bool HeadlessHost::Pump(bool wait, DWORD timeoutMs) {
    ++pumps_;
    if (!wait) {
        if (poll_) poll_();
        return true;
    }
    if (!idle_) return false;
    return idle_(timeoutMs);
}

HeadlessHost& PlatformHeadlessHost() {
    static HeadlessHost host;
    return host;
}

namespace {

// A program that links the headless host runs on it unless it installs another.
struct DefaultHostRegistration {
    DefaultHostRegistration() { PlatformSetDefaultHost(&PlatformHeadlessHost()); }
} registration;

}  // namespace
