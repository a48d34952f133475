#pragma once

#include "surface/ByteSource.h"

#include <algorithm>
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

// Reads little-endian values from a source, checking the length before every
// read. Small reads come from the source's current window, bulk reads go
// straight to the source.
class ByteReader {
  public:
    explicit ByteReader(ByteSource& source) : source_(source), size_(source.size()) {}

    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return size_ - position_; }

    // Moving to the very end is allowed; a read from there throws.
    void seek(std::uint64_t position) {
        if (position > size_) {
            throw EndOfData();
        }
        position_ = position;
    }

    void skip(std::uint64_t count) {
        require(count);
        position_ += count;
    }

    // A small run of bytes, valid until the next read.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        require(count);
        fillWindow(count);
        const std::span<const std::uint8_t> taken =
            window_.subspan(static_cast<std::size_t>(position_ - windowStart_), count);
        position_ += count;
        return taken;
    }

    // The bytes from the current position to the end of the window that
    // holds it, at least one while any remain; for scanning many small codes
    // without a call for each. Valid until the next read.
    std::span<const std::uint8_t> ahead() {
        if (remaining() == 0) {
            return {};
        }
        fillWindow(1);
        const auto start = static_cast<std::size_t>(position_ - windowStart_);
        const std::uint64_t inWindow = window_.size() - start;
        return window_.subspan(start, static_cast<std::size_t>(std::min(inWindow, remaining())));
    }

    // Fills `out` from the current position.
    void read(std::span<std::uint8_t> out) {
        require(out.size());
        if (!source_.readAt(position_, out)) {
            throw EndOfData();
        }
        position_ += out.size();
    }

    std::uint8_t u8() { return bytes(1)[0]; }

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
    // Makes the window hold `count` bytes from the current position, which
    // the source has.
    void fillWindow(std::size_t count) {
        if (position_ >= windowStart_ && position_ - windowStart_ + count <= window_.size()) {
            return;
        }
        window_ = source_.window(position_, count);
        windowStart_ = position_;
        // A file that shrank since it was opened.
        if (window_.size() < count) {
            window_ = {};
            throw EndOfData();
        }
    }

    void require(std::uint64_t count) const {
        if (count > remaining()) {
            throw EndOfData();
        }
    }

    ByteSource& source_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::span<const std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
};

} // namespace ortalvin
