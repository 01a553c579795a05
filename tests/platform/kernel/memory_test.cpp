/*
 * Exercises the global and local block calls, lock counts, reallocation, stale handles, the 16-bit
 * handle type, and the memory budget with its record of refused requests. The budget, the refusal
 * lists and the live-block and byte counters are process-wide platform state that every test here
 * shares. Tests that set a budget therefore set it back to 0 before returning, and tests that read
 * counters compare against values taken at their start rather than absolute numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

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
    // The low byte of GlobalFlags is the lock count: one GlobalLock gives 1, two give 2.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
    EXPECT_FALSE(GlobalReAlloc(h, 200, GHND)) << "a locked block cannot grow";
    EXPECT_EQ(GlobalUnlock(h), 0);
    ASSERT_EQ(GlobalReAlloc(h, 200, GHND), h);
    EXPECT_EQ(GlobalSize(h), 200u);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[99], 0xAB);
    EXPECT_EQ(p[100], 0) << "the grown part is zeroed";
    GlobalUnlock(h);
    // GlobalFree returns a null handle on success; on failure it returns the handle it was given.
    EXPECT_FALSE(GlobalFree(h));
}

TEST(GlobalMemory, StaleHandleFailsLikeZero) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(h);
    GlobalFree(h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // A freed handle fails like a zero handle: null lock, size 0, and GlobalFree hands it back.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(HGLOBAL()), nullptr);
}

TEST(GlobalMemory, BudgetMakesAllocationsFail) {
    // With 1000 bytes of headroom, the first 600-byte block fits and the second would make 1200,
    // so it is refused.
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 1000);
    HGLOBAL a = GlobalAlloc(GHND, 600);
    HGLOBAL b = GlobalAlloc(GHND, 600);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    // Drains the earlier refusal of b so the next check sees only the realloc.
    PlatformTakeRefusedAllocations();
    EXPECT_FALSE(GlobalReAlloc(a, 2000, GHND));
    EXPECT_EQ(GlobalSize(a), 600u) << "a failed realloc leaves the block";
    // The recorded size is the requested new size, 2000, not the 1400 of growth.
    EXPECT_EQ(PlatformTakeRefusedAllocations(), std::vector<DWORD>{2000}) << "refused growth is recorded";

    // Reservations share the budget with the blocks while they hold their bytes.
    {
        PlatformMemoryReservation r;
        // 600 in use plus 500 is 1100, over the 1000 allowed; 300 brings the total to 900, leaving
        // no room for 200 more.
        EXPECT_FALSE(r.Reserve(500));
        EXPECT_EQ(PlatformTakeRefusedAllocations(), std::vector<DWORD>{500});
        ASSERT_TRUE(r.Reserve(300));
        EXPECT_FALSE(GlobalAlloc(GHND, 200));
        PlatformMemoryReservation moved = std::move(r);
        EXPECT_FALSE(GlobalAlloc(GHND, 200)) << "the moved reservation still holds";
    }
    // Back to 600 in use, so 200 more gives 800 and fits.
    HGLOBAL c = GlobalAlloc(GHND, 200);
    EXPECT_TRUE(c) << "released when the reservation went";
    PlatformSetMemoryBudget(0);
    GlobalFree(a);
    GlobalFree(c);
}

// Each refusal tells the total a budget must allow for it: the bytes in use and what the request adds (for
// growth only the growth), so a budget of that total lets the same request through.
TEST(GlobalMemory, RefusalsTellTheBudgetThatLetsThemThrough) {
    const uint64_t base = PlatformGlobalBytesInUse();
    PlatformSetMemoryBudget(base + 1000);
    PlatformTakeRefusals();
    HGLOBAL a = GlobalAlloc(GHND, 600);
    ASSERT_TRUE(a);
    EXPECT_FALSE(GlobalAlloc(GHND, 700));
    EXPECT_FALSE(GlobalReAlloc(a, 2000, GHND));
    {
        PlatformMemoryReservation r;
        EXPECT_FALSE(r.Reserve(500));
    }
    const std::vector<PlatformRefusal> refused = PlatformTakeRefusals();
    ASSERT_EQ(refused.size(), 3u);
    // Worked totals: 600 in use plus 700 gives base+1300; growing 600 to 2000 adds 1400, so
    // base+2000; reserving 500 gives base+1100.
    const PlatformRefusal expected[] = {{700, base + 1300}, {2000, base + 2000}, {500, base + 1100}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(refused[i].size, expected[i].size) << i;
        EXPECT_EQ(refused[i].total, expected[i].total) << i;
    }
    // A budget equal to the reported total admits the request, so the limit is inclusive.
    PlatformSetMemoryBudget(refused[1].total);
    EXPECT_TRUE(GlobalReAlloc(a, 2000, GHND));
    EXPECT_TRUE(PlatformTakeRefusals().empty());
    PlatformSetMemoryBudget(0);
    GlobalFree(a);
}

TEST(GlobalMemory, BudgetTexts) {
    const struct {
        const char* text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"1200", true, 1200},   {"64M", true, 64ull << 20}, {"64m", true, 64ull << 20},
        {"2K", true, 2048},     {"3G", true, 3ull << 30},   {"0", true, 0},
        {"", false, 0},         {"M", false, 0},            {"64MB", false, 0},
        {"-5", false, 0},       {"1.5G", false, 0},         {"99999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 7 so a refused text is seen to leave the output untouched.
        uint64_t bytes = 7;
        EXPECT_EQ(PlatformParseByteCount(c.text, bytes), c.ok);
        EXPECT_EQ(bytes, c.ok ? c.bytes : 7u);
    }
}

TEST(LocalMemory, LimitedTo64K) {
    // The local limit lies between 0xFFF0, which LocalReAlloc accepts below, and 0xFFFF, refused
    // here.
    EXPECT_FALSE(LocalAlloc(LPTR, 0xFFFF));
    HLOCAL h = LocalAlloc(LPTR, 1000);
    ASSERT_TRUE(h);
    EXPECT_EQ(LocalSize(h), 1000u);
    EXPECT_FALSE(LocalFree(h));
}

TEST(GlobalMemory, HandlesAreTyped16BitAndNeverZero) {
    // Both handle types are two bytes, and neither an int nor a local handle converts to a global
    // handle.
    static_assert(sizeof(HGLOBAL) == 2 && sizeof(HLOCAL) == 2);
    static_assert(!std::is_convertible_v<HLOCAL, HGLOBAL> && !std::is_convertible_v<int, HGLOBAL>);
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < 300; ++i) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
        ASSERT_TRUE(h);
        // Compares each new handle with every earlier one, so all 300 live handles are pairwise
        // distinct.
        for (HGLOBAL other : blocks) ASSERT_NE(h, other) << "every live handle differs";
        blocks.push_back(h);
    }
    for (HGLOBAL h : blocks) EXPECT_FALSE(GlobalFree(h));
}

TEST(GlobalMemory, AStaleHandleStaysDeadWhenItsSlotIsUsedAgain) {
    // Keep freeing and allocating: the slot of the first block is reused long before its handle could be.
    HGLOBAL first = GlobalAlloc(GHND, 8);
    ASSERT_TRUE(first);
    GlobalFree(first);
    for (int i = 0; i < 5000; ++i) {  // more than the 4095 slots: the first slot comes round again
        HGLOBAL h = GlobalAlloc(GHND, 8);
        ASSERT_TRUE(h);
        // Even when a new block lands in the freed block's slot, its handle differs, and the stale
        // handle still locks to null.
        ASSERT_NE(h, first) << i;
        ASSERT_EQ(GlobalLock(first), nullptr) << i;
        GlobalFree(h);
    }
    EXPECT_EQ(GlobalSize(first), 0u);
}

TEST(GlobalMemory, LockCountsAndShrinkingInPlace) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1000);
    ASSERT_TRUE(h);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2u);
    EXPECT_NE(GlobalUnlock(h), 0) << "still locked once";
    std::memset(a, 0x5A, 1000);
    // A locked block may shrink, and stays where it is: the pointer held remains good.
    ASSERT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(static_cast<unsigned char*>(a)[99], 0x5A);
    EXPECT_EQ(GlobalLock(h), a);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalUnlock(h), 0);
    // GlobalUnlock returns nonzero while locks remain, 0 once the count reaches 0, and the count
    // never goes below 0.
    EXPECT_EQ(GlobalUnlock(h), 0) << "an unlocked block stays at 0";
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0u);
    GlobalFree(h);
}

TEST(GlobalMemory, ReallocMovesAndKeepsContents) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_TRUE(h);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i);
    GlobalUnlock(h);
    // Shrinks to 32 first, so bytes 32 to 63 are lost; the zeroing grow then shows them as 0, not
    // their old values.
    ASSERT_EQ(GlobalReAlloc(h, 32, 0), h);
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 32; ++i) ASSERT_EQ(p[i], i);
    for (int i = 32; i < 100000; ++i) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    // With GMEM_MODIFY the size argument of 10 is ignored and the size stays at 100000.
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MODIFY | GMEM_MOVEABLE), h) << "GMEM_MODIFY changes no size";
    EXPECT_EQ(GlobalSize(h), 100000u);
    GlobalFree(h);
}

TEST(GlobalMemory, LargeBlocksAndCounters) {
    int live = PlatformLiveGlobalBlocks();
    uint64_t bytes = PlatformGlobalBytesInUse();
    // A 4000 x 3000 picture at 24 bits: over 32 MB in one block, addressed by 32-bit offsets.
    const DWORD size = 40 + 4000u * 3000u * 3u;
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_TRUE(h);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live + 1);
    EXPECT_EQ(PlatformGlobalBytesInUse(), bytes + size);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // GHND zeroes the whole block, up to its last byte.
    EXPECT_EQ(p[size - 1], 0);
    p[size - 1] = 1;
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live);
    EXPECT_EQ(PlatformGlobalBytesInUse(), bytes);
    // 0x80000000 is exactly 2 GiB, the first size refused.
    EXPECT_FALSE(GlobalAlloc(GHND, 0x80000000u)) << "beyond 2 GB";
}

TEST(GlobalMemory, ZeroByteBlocks) {
    // A zero-byte block still gets a handle and a non-null pointer when locked.
    HGLOBAL h = GlobalAlloc(GHND, 0);
    ASSERT_TRUE(h);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_FALSE(GlobalFree(h));
}

TEST(LocalMemory, BlocksLocksAndStaleHandles) {
    int live = PlatformLiveLocalBlocks();
    HLOCAL h = LocalAlloc(LHND, 256);
    ASSERT_TRUE(h);
    auto* p = static_cast<unsigned char*>(LocalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(LocalUnlock(h), 0);
    EXPECT_EQ(LocalReAlloc(h, 0xFFF0, LMEM_MOVEABLE), h);
    // A refused growth leaves the block at its previous 0xFFF0 bytes.
    EXPECT_FALSE(LocalReAlloc(h, 0xFFF1, LMEM_MOVEABLE)) << "a local block stays within 64 KB";
    EXPECT_EQ(LocalSize(h), 0xFFF0u);
    EXPECT_EQ(PlatformLiveLocalBlocks(), live + 1);
    EXPECT_FALSE(LocalFree(h));
    EXPECT_EQ(LocalFree(h), h) << "freed once only";
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_EQ(PlatformLiveLocalBlocks(), live);
}

}  // namespace
