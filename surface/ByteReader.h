#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace ortalvin {

// Thrown when a read would go past the end of the bytes; the caller decides
// what that means for its format.
class EndOfData : public std::runtime_error {
  public:
    EndOfData() : std::runtime_error("Read past the end of the data") {}
};

// Reads little-endian values from a span, checking the length before every read.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    // Moving to the very end is allowed; a read from there throws.
    void seek(std::size_t position) {
        if (position > bytes_.size()) {
            throw EndOfData();
        }
        position_ = position;
    }

    void skip(std::size_t count) {
        require(count);
        position_ += count;
    }

    std::span<const std::uint8_t> bytes(std::size_t count) {
        require(count);
        const std::span<const std::uint8_t> taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    std::uint8_t u8() {
        require(1);
        return bytes_[position_++];
    }

    std::uint16_t u16() {
        const std::span<const std::uint8_t> b = bytes(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }

    std::uint32_t u32() {
        const std::span<const std::uint8_t> b = bytes(4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    }

    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  private:
    void require(std::size_t count) const {
        if (count > remaining()) {
            throw EndOfData();
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

} // namespace ortalvin
