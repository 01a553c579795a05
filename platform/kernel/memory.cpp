// Global and local memory: movable blocks behind generation-checked 16-bit handles.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "handle_table.h"
#include "kernel.h"
#include "platform_control.h"

namespace {

// Memory held by PlatformMemoryReservation; a plain value, so reservations that outlive the heaps at exit
// can still give theirs back.
uint64_t ReservedBytes = 0;

struct Block {
    unsigned char* data = nullptr;
    DWORD size = 0;
    UINT flags = 0;
    int locks = 0;
};

struct Heap {
    common::HandleTable<Block> blocks;
    uint64_t bytes = 0;
    bool budgeted = false;
    std::vector<PlatformRefusal> refused;  // what the budget turned down, for tests

    explicit Heap(bool counted) : budgeted(counted) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    // Blocks still held when the program ends (the clipboard's, say) go with the heap.
    ~Heap() {
        blocks.forEach([](uint16_t, Block& b) { std::free(b.data); });
    }

    Block* find(uint16_t handle) { return blocks.find(handle); }

    bool withinBudget(uint64_t extra) const {
        if (!budgeted) return true;
        uint64_t budget = PlatformConfig().memoryBudget;
        return budget == 0 || bytes + ReservedBytes + extra <= budget;
    }

    uint16_t alloc(DWORD size, UINT flags, DWORD maxSize) {
        if (size > maxSize) return 0;
        if (!withinBudget(size)) {
            noteRefusal(size, size);
            return 0;
        }
        // Even a 0-byte block gets storage so that a lock yields a valid pointer. Zeroed blocks come from
        // calloc, which hands out fresh pages without touching them.
        size_t n = size ? size : 1;
        void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(n, 1) : std::malloc(n);
        unsigned char* p = static_cast<unsigned char*>(raw);
        if (!p) return 0;
        uint16_t handle = blocks.add(Block{p, size, flags, 0});
        if (!handle) {
            std::free(p);
            return 0;
        }
        bytes += size;
        return handle;
    }

    // `extra` is what the request adds to the bytes in use: less than `size` for a block that grows.
    void noteRefusal(uint64_t size, uint64_t extra) {
        if (refused.size() < 64)
            refused.push_back(PlatformRefusal{DWORD(std::min<uint64_t>(size, 0xFFFFFFFF)), bytes + ReservedBytes + extra});
    }

    bool realloc(uint16_t handle, DWORD size, UINT flags, DWORD maxSize) {
        Block* b = find(handle);
        if (!b) return false;
        if (flags & GMEM_MODIFY) return true;
        if (size > maxSize) return false;
        if (size > b->size && !withinBudget(size - b->size)) {
            noteRefusal(size, size - b->size);
            return false;
        }
        if (b->locks > 0) {
            // A locked block cannot move: it may only keep its size or shrink where it is.
            if (size > b->size) return false;
            bytes = bytes - b->size + size;
            b->size = size;
            return true;
        }
        // An unlocked block always moves, so a pointer kept from an earlier lock fails loudly under ASan.
        unsigned char* p = static_cast<unsigned char*>(std::malloc(size ? size : 1));
        if (!p) return false;
        DWORD keep = size < b->size ? size : b->size;
        std::memcpy(p, b->data, keep);
        if (size > keep && (flags & GMEM_ZEROINIT)) std::memset(p + keep, 0, size - keep);
        std::free(b->data);
        bytes = bytes - b->size + size;
        b->data = p;
        b->size = size;
        return true;
    }

    bool free(uint16_t handle) {
        Block* b = find(handle);
        if (!b) return false;
        std::free(b->data);
        bytes -= b->size;
        return blocks.remove(handle);
    }
};

// Global blocks count against the memory budget; local blocks do not.
Heap& globalHeap() {
    static Heap heap(true);
    return heap;
}

Heap& localHeap() {
    static Heap heap(false);
    return heap;
}

constexpr DWORD kGlobalMax = 0x7FFFFFFF;
constexpr DWORD kLocalMax = 0xFFF0;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return HGLOBAL(globalHeap().alloc(bytes, flags, kGlobalMax)); }

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
    return globalHeap().realloc(h.value, bytes, flags, kGlobalMax) ? h : HGLOBAL();
}

void* GlobalLock(HGLOBAL h) {
    Block* b = globalHeap().find(h.value);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
    Block* b = globalHeap().find(h.value);
    if (!b || b->locks == 0) return 0;
    return BOOL(--b->locks != 0);
}

HGLOBAL GlobalFree(HGLOBAL h) { return globalHeap().free(h.value) ? HGLOBAL() : h; }

DWORD GlobalSize(HGLOBAL h) {
    Block* b = globalHeap().find(h.value);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
    Block* b = globalHeap().find(h.value);
    return b ? UINT(b->locks & 0xFF) : 0;
}

DWORD GlobalCompact(DWORD) {
    uint64_t budget = PlatformConfig().memoryBudget;
    if (budget == 0) return 0x7FFFFFFF;
    uint64_t used = globalHeap().bytes + ReservedBytes;
    return used >= budget ? 0 : DWORD(budget - used);
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) { return HLOCAL(localHeap().alloc(bytes, flags, kLocalMax)); }

HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags) {
    return localHeap().realloc(h.value, bytes, flags, kLocalMax) ? h : HLOCAL();
}

void* LocalLock(HLOCAL h) {
    Block* b = localHeap().find(h.value);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

BOOL LocalUnlock(HLOCAL h) {
    Block* b = localHeap().find(h.value);
    if (!b || b->locks == 0) return 0;
    return BOOL(--b->locks != 0);
}

HLOCAL LocalFree(HLOCAL h) { return localHeap().free(h.value) ? HLOCAL() : h; }

UINT LocalSize(HLOCAL h) {
    Block* b = localHeap().find(h.value);
    return b ? UINT(b->size) : 0;
}

void PlatformSetMemoryBudget(uint64_t bytes) { PlatformConfig().memoryBudget = bytes; }
uint64_t PlatformGlobalBytesInUse() { return globalHeap().bytes + ReservedBytes; }
int PlatformLiveGlobalBlocks() { return globalHeap().blocks.size(); }
int PlatformLiveLocalBlocks() { return localHeap().blocks.size(); }

std::vector<PlatformRefusal> PlatformTakeRefusals() {
    std::vector<PlatformRefusal> out;
    out.swap(globalHeap().refused);
    return out;
}

std::vector<DWORD> PlatformTakeRefusedAllocations() {
    std::vector<DWORD> sizes;
    for (const PlatformRefusal& r : PlatformTakeRefusals()) sizes.push_back(r.size);
    return sizes;
}

bool PlatformParseByteCount(const std::string& text, uint64_t& bytes) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    size_t digits = text.find_first_not_of("0123456789");
    if (digits == std::string::npos) digits = text.size();
    else if (digits + 1 != text.size()) return false;
    int shift = 0;
    if (digits < text.size()) {
        switch (text[digits]) {
            case 'k':
            case 'K': shift = 10; break;
            case 'm':
            case 'M': shift = 20; break;
            case 'g':
            case 'G': shift = 30; break;
            default: return false;
        }
    }
    if (digits > 12) return false;  // past any memory there is
    bytes = std::stoull(text.substr(0, digits)) << shift;
    return true;
}

bool PlatformMemoryReservation::Reserve(uint64_t bytes) {
    Release();
    Heap& heap = globalHeap();
    if (!heap.withinBudget(bytes)) {
        heap.noteRefusal(bytes, bytes);
        return false;
    }
    ReservedBytes += bytes;
    bytes_ = bytes;
    return true;
}

void PlatformMemoryReservation::Release() {
    ReservedBytes -= bytes_;
    bytes_ = 0;
}
