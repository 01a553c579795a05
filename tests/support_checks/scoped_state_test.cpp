// The guards put back what they found, whatever the test did meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform_control.h"
#include "scoped_state.h"
#include "windows.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An empty value gives "=", which differs from "unset".
    return v ? std::string("=") + v : "unset";
}

TEST(ScopedEnv, RestoresASetOrAnUnsetVariable) {
    const char* kName = "LUMORA_HARNESS_PROBE";
    // Every mix of an unset or set variable before and an unset or set one during is tried.
    // Set("changed") checks that the guard restores what it found on construction, not the last
    // value given.
    for (const char* before : {static_cast<const char*>(nullptr), "old"}) {
        if (before)
            ::setenv(kName, before, 1);
        else
            ::unsetenv(kName);
        const std::string original = Env(kName);
        for (const char* during : {static_cast<const char*>(nullptr), "new"}) {
            {
                testsupport::ScopedEnv env(kName, during);
                EXPECT_EQ(Env(kName), during ? std::string("=") + during : "unset");
                env.Set("changed");
            }
            EXPECT_EQ(Env(kName), original);
        }
    }
    ::unsetenv(kName);
}

TEST(ScopedMemoryBudget, NestedBudgetsComeBackInTurn) {
    PlatformInit();
    const uint64_t before = PlatformConfig().memoryBudget;
    // Budgets are set relative to the bytes already held, so 1000 more bytes exceed used + 100 but
    // fit under used + 5000.
    const uint64_t used = PlatformGlobalBytesInUse();
    {
        testsupport::ScopedMemoryBudget outer(used + 5000);
        {
            testsupport::ScopedMemoryBudget inner(used + 100);
            EXPECT_FALSE(GlobalAlloc(GHND, 1000)) << "the inner budget holds";
            inner.Set(used + 200);
        }
        HGLOBAL h = GlobalAlloc(GHND, 1000);
        EXPECT_TRUE(h) << "the outer budget is back";
        GlobalFree(h);
        // Set on the inner guard does not leak out: after it goes, the outer budget holds, not
        // used + 200.
        EXPECT_EQ(PlatformConfig().memoryBudget, used + 5000);
    }
    EXPECT_EQ(PlatformConfig().memoryBudget, before);
}

TEST(ScopedValue, PutsTheOldValueBack) {
    int16_t flag = 3;
    float gamma = 2.2f;
    {
        // The value is converted to the variable's own type (int to int16_t, double to float), and
        // the direct assignment inside the scope is undone as well.
        testsupport::ScopedValue f(flag, 1);
        testsupport::ScopedValue g(gamma, 1.0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(gamma, 1.0f);
        flag = 7;
    }
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(gamma, 2.2f);
}

}  // namespace
