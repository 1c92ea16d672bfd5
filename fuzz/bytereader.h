#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Takes values from the front of a fuzz input; once the input is used up every
// read fails, which the targets treat as the end of what the peer answers.
class ByteReader
{
public:
    ByteReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return size_ == 0; }
    std::size_t remaining() const { return size_; }
    const std::uint8_t *current() const { return data_; }

    bool byte(std::uint8_t *value)
    {
        if (size_ < 1)
            return false;
        *value = *data_;
        skip(1);
        return true;
    }

    // Little-endian, as the kernel's structures are on this machine.
    bool u32(std::uint32_t *value)
    {
        if (size_ < 4)
            return false;
        *value = std::uint32_t(data_[0]) | std::uint32_t(data_[1]) << 8 |
                 std::uint32_t(data_[2]) << 16 | std::uint32_t(data_[3]) << 24;
        skip(4);
        return true;
    }

    void skip(std::size_t count)
    {
        if (count > size_)
            count = size_;
        data_ += count;
        size_ -= count;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
};

} // namespace fuzz
