// Little-endian fields of file structures, read and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads fields from a byte range; a read past the end yields 0 and marks the reader failed.
class LittleEndianReader {
public:
    LittleEndianReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t u8() { return have(1) ? data_[pos_++] : 0; }
    uint16_t u16() {
        if (!have(2)) return 0;
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!have(4)) return 0;
        uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16) |
                     (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    void seek(size_t pos) {
        if (pos > size_) failed_ = true;
        else pos_ = pos;
    }
    size_t position() const { return pos_; }
    bool ok() const { return !failed_; }

private:
    bool have(size_t n) {
        if (failed_ || size_ - pos_ < n) {
            failed_ = true;
            return false;
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Writes fields of a fixed layout into a byte range, zero-filled by the caller where the layout has gaps. A
// field that does not fit is dropped whole: the layout, not the writer, decides the size.
class LittleEndianWriter {
public:
    LittleEndianWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

    void u8(uint8_t v) {
        if (have(1)) data_[pos_++] = v;
    }
    void u16(uint16_t v) {
        if (!have(2)) return;
        data_[pos_] = uint8_t(v);
        data_[pos_ + 1] = uint8_t(v >> 8);
        pos_ += 2;
    }
    void u32(uint32_t v) {
        if (!have(4)) return;
        for (int i = 0; i < 4; ++i) data_[pos_ + i] = uint8_t(v >> (8 * i));
        pos_ += 4;
    }
    void bytes(const void* from, size_t n) {
        if (!have(n)) return;
        std::memcpy(data_ + pos_, from, n);
        pos_ += n;
    }
    void seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }
    size_t position() const { return pos_; }

private:
    bool have(size_t n) const { return size_ - pos_ >= n; }

    uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

