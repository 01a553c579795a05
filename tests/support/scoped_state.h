// Guards over the platform's and the program's global state. Each puts back what it found when it goes, so an
// ASSERT_* that ends a test early leaves nothing behind for the tests that run after it.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform_control.h"

namespace testsupport {

// Runs `undo` when the scope ends, however it ends.
class OnScopeExit {
public:
    explicit OnScopeExit(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~OnScopeExit() {
        if (undo_) undo_();
    }
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;

private:
    std::function<void()> undo_;
};

// A global (a setting or a flag of the program) holds `value` while the guard lives.
template <typename T>
class ScopedValue {
public:
    template <typename V>
    ScopedValue(T& variable, V value) : variable_(variable), saved_(variable) {
        variable_ = T(value);
    }
    ~ScopedValue() { variable_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};
template <typename T, typename V>
ScopedValue(T&, V) -> ScopedValue<T>;

// A budget for the global blocks; the budget in force before comes back when the guard goes.
class ScopedMemoryBudget {
public:
    explicit ScopedMemoryBudget(uint64_t bytes) : saved_(PlatformConfig().memoryBudget) {
        PlatformSetMemoryBudget(bytes);
    }
    ~ScopedMemoryBudget() { PlatformSetMemoryBudget(saved_); }
    ScopedMemoryBudget(const ScopedMemoryBudget&) = delete;
    ScopedMemoryBudget& operator=(const ScopedMemoryBudget&) = delete;
    void Set(uint64_t bytes) { PlatformSetMemoryBudget(bytes); }

private:
    uint64_t saved_;
};

// The process's file size limit (what `ulimit -f` sets) is `bytes` while the guard lives.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// An environment variable set (or removed, for nullptr) while the guard lives.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(saved_ ? saved_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const char* value) {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace testsupport
