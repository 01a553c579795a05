// Far-pointer tokens, which carry host pointers in a 32-bit lParam, and procedure instances.
#include <unordered_map>

#include "wm_internal.h"

namespace {

// A ring of 4096 slots maps tokens to pointers, and index maps each pointer back to its slot so
// the same pointer always gets the same token. next is the slot overwritten next. The 4097th
// distinct pointer evicts the oldest one, and that token then yields the new pointer.
struct TokenTable {
    static constexpr size_t kSlots = 4096;
    std::vector<const void*> slots = std::vector<const void*>(kSlots, nullptr);
    std::unordered_map<const void*, uint16_t> index;
    size_t next = 0;
};

TokenTable& tokens() {
    static TokenTable t;
    return t;
}

int& liveProcInstances() {
    static int n = 0;
    return n;
}

}  // namespace

// A token is (slot + 1) shifted into the high word with a zero low word, so slot 0 gives
// 0x00010000. A null pointer gives 0.
LPARAM PtrToLParam(const void* p) {
    if (!p) return 0;
    TokenTable& t = tokens();
    auto it = t.index.find(p);
    if (it != t.index.end()) return LPARAM(DWORD(it->second + 1) << 16);
    size_t slot = t.next;
    t.next = (t.next + 1) % TokenTable::kSlots;
    if (const void* old = t.slots[slot]) t.index.erase(old);
    t.slots[slot] = p;
    t.index[p] = uint16_t(slot);
    return LPARAM(DWORD(slot + 1) << 16);
}

// Rejects 0, any value with a nonzero low word, and any slot index outside the table.
void* LParamToPtrRaw(LPARAM token) {
    DWORD v = DWORD(token);
    if (v == 0 || (v & 0xFFFF) != 0) return nullptr;
    size_t slot = (v >> 16) - 1;
    if (slot >= TokenTable::kSlots) return nullptr;
    return const_cast<void*>(tokens().slots[slot]);
}

// Returns proc itself and only counts the instance. Null input counts nothing and returns null.
FARPROC MakeProcInstanceRaw(FARPROC proc, HINSTANCE instance) {
    if (!proc || !instance) return nullptr;
    ++liveProcInstances();
    return proc;
}

void FreeProcInstanceRaw(FARPROC proc) {
    if (proc && liveProcInstances() > 0) --liveProcInstances();
}

int PlatformLiveProcInstances() { return liveProcInstances(); }
