#include <gtest/gtest.h>

#include <cstring>

#include "kernel.h"
#include "platform_control.h"

namespace {

TEST(GlobalMemory, AllocLockReallocFree) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_TRUE(h);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0) << i;
    std::memset(p, 0xAB, 100);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
    EXPECT_FALSE(GlobalReAlloc(h, 200, GHND)) << "a locked block cannot grow";
    EXPECT_EQ(GlobalUnlock(h), 0);
    ASSERT_EQ(GlobalReAlloc(h, 200, GHND), h);
    EXPECT_EQ(GlobalSize(h), 200u);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[99], 0xAB);
    EXPECT_EQ(p[100], 0) << "the grown part is zeroed";
    GlobalUnlock(h);
    EXPECT_FALSE(GlobalFree(h));
}

TEST(GlobalMemory, StaleHandleFailsLikeZero) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(h);
    GlobalFree(h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(HGLOBAL()), nullptr);
}

TEST(GlobalMemory, BudgetMakesAllocationsFail) {
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 1000);
    HGLOBAL a = GlobalAlloc(GHND, 600);
    HGLOBAL b = GlobalAlloc(GHND, 600);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(GlobalReAlloc(a, 2000, GHND));
    EXPECT_EQ(GlobalSize(a), 600u) << "a failed realloc leaves the block";
    PlatformSetMemoryBudget(0);
    GlobalFree(a);
}

TEST(LocalMemory, LimitedTo64K) {
    EXPECT_FALSE(LocalAlloc(LPTR, 0xFFFF));
    HLOCAL h = LocalAlloc(LPTR, 1000);
    ASSERT_TRUE(h);
    EXPECT_EQ(LocalSize(h), 1000u);
    EXPECT_FALSE(LocalFree(h));
}

}  // namespace
