// The headless host: no window, virtual time that moves only when asked; input arrives through the
// Platform*Event functions (or from the idle handler, which runs whenever the program would wait with nothing
// to do). Linking it makes it the default host.
#pragma once

#include <functional>
#include <vector>

#include "host.h"

class HeadlessHost : public Host {
public:
    const char* Name() const override { return "headless"; }
    DWORD Now() override { return now_; }
    void Present(const HostFrame&) override { ++presents_; }
    bool Pump(bool wait, DWORD timeoutMs) override;
    void Beep(UINT type) override { beeps_.push_back(type); }
    bool WantsFrames() const override { return false; }
    bool WantsEveryPoll() const override { return bool(poll_); }
    bool AnswersMessageBoxes() const override { return false; }

    void Advance(DWORD ms) { now_ += ms; }
    void SetTime(DWORD ms) { now_ = ms; }
    // Called when the program waits for input; returns false when nothing more will come.
    void SetIdleHandler(std::function<bool(DWORD timeoutMs)> idle) { idle_ = std::move(idle); }
    // Called when the program looks for input without waiting (PeekMessage), as a long operation does while
    // it works; input given here is taken at once.
    void SetPollHandler(std::function<void()> poll) { poll_ = std::move(poll); }
    const std::vector<UINT>& Beeps() const { return beeps_; }
    void ClearBeeps() { beeps_.clear(); }
    int Presents() const { return presents_; }
    int Pumps() const { return pumps_; }

private:
    DWORD now_ = 0;
    int presents_ = 0;
    int pumps_ = 0;
    std::vector<UINT> beeps_;
    std::function<bool(DWORD)> idle_;
    std::function<void()> poll_;
};

// The one headless host, the platform's default host (PlatformSetHost(nullptr) returns to it).
HeadlessHost& PlatformHeadlessHost();
