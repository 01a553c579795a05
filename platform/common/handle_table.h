// Records behind 16-bit handles that carry a slot and a generation count: memory blocks, GDI objects,
// windows and menus all live in such a table.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace common {

// Where a table's handles begin: the first slot handed out and the generation every slot starts with.
// Slots below firstSlot are never used; slot 0 never is, so 0 is never a handle (a firstSlot of 0 or past
// the table stands for 1).
struct HandleNumbering {
    unsigned firstSlot = 1;
    unsigned firstGeneration = 1;
};

// A handle is (generation << SlotBits) | slot. Freeing a slot moves its generation on, so an old handle
// no longer names it and is found as absent, like 0. New records take the next free slot after the last
// one handed out, so a freed slot rests as long as possible before it is used again. A slot's generations
// run from firstGeneration upwards and start there again.
template <class T, unsigned SlotBits = 12>
class HandleTable {
    static_assert(SlotBits > 1 && SlotBits < 16, "a handle needs slot and generation bits");

public:
    static constexpr unsigned kSlots = 1u << SlotBits;
    static constexpr unsigned kGenerations = 1u << (16 - SlotBits);

    explicit HandleTable(HandleNumbering numbering = {})
        : first_(numbering.firstSlot < 1 || numbering.firstSlot >= kSlots ? 1 : numbering.firstSlot),
          firstGeneration_(numbering.firstGeneration % kGenerations),
          next_(first_),
          end_(first_),
          slots_(kSlots) {
        for (Slot& s : slots_) s.generation = uint16_t(firstGeneration_);
    }

    // The record a handle names; nullptr for 0 and for stale or forged handles.
    T* find(uint16_t handle) {
        Slot& s = slots_[handle & (kSlots - 1)];
        return s.live && s.generation == (handle >> SlotBits) ? &s.value : nullptr;
    }
    const T* find(uint16_t handle) const { return const_cast<HandleTable*>(this)->find(handle); }

    // Stores a record and returns its handle; 0 when every slot is taken.
    uint16_t add(T value) {
        for (unsigned tries = 0; tries < kSlots - first_; ++tries) {
            unsigned slot = next_;
            next_ = next_ + 1 == kSlots ? first_ : next_ + 1;
            Slot& s = slots_[slot];
            if (s.live) continue;
            s.value = std::move(value);
            s.live = true;
            ++live_;
            if (slot >= end_) end_ = slot + 1;
            return uint16_t((s.generation << SlotBits) | slot);
        }
        return 0;
    }

    // Drops the record a handle names; false when it names none.
    bool remove(uint16_t handle) {
        if (!find(handle)) return false;
        release(slots_[handle & (kSlots - 1)]);
        return true;
    }

    void clear() {
        for (unsigned slot = first_; slot < end_; ++slot)
            if (slots_[slot].live) release(slots_[slot]);
    }

    int size() const { return live_; }

    // Calls f(handle, record) for every record in slot order. f must not add or remove records.
    template <class F>
    void forEach(F&& f) {
        for (unsigned slot = first_; slot < end_; ++slot) {
            Slot& s = slots_[slot];
            if (s.live) f(uint16_t((s.generation << SlotBits) | slot), s.value);
        }
    }

private:
    struct Slot {
        T value{};
        uint16_t generation = 0;
        bool live = false;
    };

    // The record is destroyed only once the slot is free, so its destructor sees a consistent table.
    void release(Slot& s) {
        [[maybe_unused]] T gone = std::exchange(s.value, T{});
        s.live = false;
        --live_;
        unsigned next = s.generation + 1u;
        s.generation = uint16_t(next == kGenerations ? firstGeneration_ : next);
    }

    unsigned first_;
    unsigned firstGeneration_;
    unsigned next_;
    unsigned end_;  // one past the highest slot ever used
    int live_ = 0;
    std::vector<Slot> slots_;
};

}  // namespace common
