/*
 * common::HandleTable stores records under 16-bit handles. The low bits, masked by kSlots − 1,
 * name a slot and the bits above mark a generation, so a removed handle stops matching once its
 * slot is reused. Each test runs under both numberings in kCases and checks the first handles
 * given, the refusal of zero, forged and stale handles, the order in which freed slots come back,
 * behaviour when full, and how generations wrap. A final test uses shared_ptr records to watch
 * visiting in slot order and the release of removed and cleared records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "handle_table.h"

namespace {

using common::HandleNumbering;
using Table = common::HandleTable<int>;

// The low bits of a handle name its slot; flipping a bit above them, as one test does with kSlots,
// changes only the generation.
constexpr unsigned kSlotMask = Table::kSlots - 1;

// The two numberings the platform uses: memory and GDI objects, and windows and menus.
struct Case {
    const char* name;
    HandleNumbering numbering;
    uint16_t firstHandle;
    int capacity;
    unsigned generations;  // how many handles one slot takes before its first comes back
};
// Blocks use the default numbering, starting at 0x1001 with 4095 slots; windows start at 0x0100
// with 3840.
const Case kCases[] = {
    {"blocks", HandleNumbering{}, 0x1001, 4095, 15},
    {"windows", HandleNumbering{0x0100, 0}, 0x0100, 3840, 16},
};

// Fills the table; the handles in the order they came out.
std::vector<uint16_t> Fill(Table& t, int capacity) {
    std::vector<uint16_t> handles;
    for (int i = 0; i < capacity; ++i) handles.push_back(t.add(i));
    return handles;
}

TEST(HandleTable, NumbersFromItsFirstSlotAndGeneration) {
    for (const Case& c : kCases) {
        Table t(c.numbering);
        uint16_t a = t.add(7), b = t.add(8);
        EXPECT_EQ(a, c.firstHandle) << c.name;
        EXPECT_EQ(b, c.firstHandle + 1) << c.name;
        ASSERT_NE(t.find(b), nullptr) << c.name;
        EXPECT_EQ(*t.find(b), 8) << c.name;
        EXPECT_EQ(t.size(), 2) << c.name;
    }
}

// find and remove must reject zero, a live slot under another generation, a slot never used, and
// slot 0. Once a handle is removed it stays dead, while the other record is kept.
TEST(HandleTable, ZeroForgedAndStaleHandlesAreAbsent) {
    for (const Case& c : kCases) {
        Table t(c.numbering);
        uint16_t h = t.add(1);
        uint16_t kept = t.add(2);
        EXPECT_EQ(t.find(0), nullptr) << c.name;
        EXPECT_EQ(t.find(uint16_t(h ^ Table::kSlots)), nullptr) << c.name << ": another generation of a live slot";
        EXPECT_EQ(t.find(uint16_t(kept + 1)), nullptr) << c.name << ": a slot never used";
        EXPECT_EQ(t.find(uint16_t(h & ~kSlotMask)), nullptr) << c.name << ": slot 0";
        EXPECT_TRUE(t.remove(h)) << c.name;
        EXPECT_EQ(t.find(h), nullptr) << c.name;
        EXPECT_FALSE(t.remove(h)) << c.name << ": a stale handle frees nothing";
        EXPECT_FALSE(t.remove(0)) << c.name;
        EXPECT_EQ(t.size(), 1) << c.name;
        ASSERT_NE(t.find(kept), nullptr) << c.name;
        EXPECT_EQ(*t.find(kept), 2) << c.name;
    }
}

// The freed first slot is passed over until capacity − 1 allocations have each taken a different
// slot. Only then does it come back, under a new generation that the old handle does not match.
TEST(HandleTable, AFreedSlotRestsUntilTheOthersHaveBeenUsed) {
    for (const Case& c : kCases) {
        Table t(c.numbering);
        uint16_t first = t.add(1);
        t.remove(first);
        std::set<unsigned> slots;
        for (int i = 1; i < c.capacity; ++i) {
            uint16_t h = t.add(i);
            ASSERT_NE(h & kSlotMask, first & kSlotMask) << c.name << " after " << i << " allocations";
            slots.insert(h & kSlotMask);
            t.remove(h);
        }
        EXPECT_EQ(int(slots.size()), c.capacity - 1) << c.name;
        uint16_t again = t.add(9);
        EXPECT_EQ(again & kSlotMask, first & kSlotMask) << c.name << ": the slot comes round";
        EXPECT_NE(again, first) << c.name << ": with another generation";
        EXPECT_EQ(t.find(first), nullptr) << c.name;
    }
}

TEST(HandleTable, AFullTableRefusesAndTakesTheNextFreedSlot) {
    for (const Case& c : kCases) {
        Table t(c.numbering);
        std::vector<uint16_t> handles = Fill(t, c.capacity);
        EXPECT_EQ(std::set<uint16_t>(handles.begin(), handles.end()).size(), handles.size()) << c.name;
        EXPECT_EQ(std::count(handles.begin(), handles.end(), 0), 0) << c.name;
        // A full table returns 0 instead of a handle and keeps its size.
        EXPECT_EQ(t.add(-1), 0) << c.name;
        EXPECT_EQ(t.size(), c.capacity) << c.name;
        uint16_t freed = handles[size_t(c.capacity / 2)];
        t.remove(freed);
        uint16_t h = t.add(-2);
        EXPECT_EQ(h & kSlotMask, freed & kSlotMask) << c.name;
        EXPECT_EQ(*t.find(h), -2) << c.name;
        // The freed slot was the only room, so the table is full again.
        EXPECT_EQ(t.add(-3), 0) << c.name;
    }
}

TEST(HandleTable, GenerationsWrapWithoutReachingZero) {
    for (const Case& c : kCases) {
        Table t(c.numbering);
        std::vector<uint16_t> handles = Fill(t, c.capacity);
        // With every other slot taken, a freed slot is reused at once: each turn moves its generation on.
        uint16_t first = handles.back();
        uint16_t h = first;
        std::set<uint16_t> seen{first};
        for (unsigned turn = 1; turn < c.generations; ++turn) {
            t.remove(h);
            EXPECT_EQ(t.find(h), nullptr) << c.name << " turn " << turn;
            h = t.add(int(turn));
            ASSERT_NE(h, 0) << c.name;
            EXPECT_EQ(h & kSlotMask, first & kSlotMask) << c.name;
            EXPECT_TRUE(seen.insert(h).second) << c.name << ": handle " << h << " came back early";
        }
        t.remove(h);
        // For blocks that is 15 handles: the first handle and the 14 reuses all differ, and the
        // 15th reuse gives the first handle again.
        EXPECT_EQ(t.add(0), first) << c.name << ": after every generation the first handle comes back";
    }
}

// shared_ptr records show ownership: removing one drops the table's reference at once, and clear
// drops the rest. forEach skips freed slots and hands out a reference to the stored record itself.
TEST(HandleTable, VisitsLiveRecordsInSlotOrderAndDestroysFreedOnes) {
    common::HandleTable<std::shared_ptr<int>> t;
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    uint16_t ha = t.add(a), hb = t.add(b), hc = t.add(c);
    t.remove(hb);
    EXPECT_EQ(b.use_count(), 1) << "the table let go of a freed record";
    std::vector<uint16_t> visited;
    t.forEach([&](uint16_t h, std::shared_ptr<int>& p) {
        visited.push_back(h);
        EXPECT_EQ(t.find(h), &p);
    });
    EXPECT_EQ(visited, (std::vector<uint16_t>{ha, hc}));
    t.clear();
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(c.use_count(), 1);
    EXPECT_EQ(t.find(ha), nullptr);
    EXPECT_EQ(t.find(hc), nullptr);
}

}  // namespace
