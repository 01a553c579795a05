// Little-endian fields of a byte record read from a file. A field that does not lie wholly inside the
// record reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

class LeBytes {
public:
    LeBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <size_t N>
    explicit LeBytes(const uint8_t (&data)[N]) : data_(data), size_(N) {}

    uint8_t U8(size_t at) const { return at < size_ ? data_[at] : 0; }
    uint16_t U16(size_t at) const {
        return at + 2 <= size_ ? uint16_t(data_[at] | (data_[at + 1] << 8)) : 0;
    }
    uint32_t U32(size_t at) const {
        return at + 4 <= size_ ? uint32_t(data_[at]) | (uint32_t(data_[at + 1]) << 8) |
                                     (uint32_t(data_[at + 2]) << 16) | (uint32_t(data_[at + 3]) << 24)
                               : 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
};
