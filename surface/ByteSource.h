#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace ortalvin {

// Where a reader's bytes come from: bytes already in memory, or a file read a
// piece at a time so that a large one is never held whole.
class ByteSource {
  public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;

    // Bytes from `offset` on, at least `minimum` of them where the source has
    // that many; valid until the next call.
    virtual std::span<const std::uint8_t> window(std::uint64_t offset, std::size_t minimum) = 0;

    // Fills `out` with the bytes from `offset` on; false when the source ends
    // before it is full.
    virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t size() const override { return bytes_.size(); }

    std::span<const std::uint8_t> window(std::uint64_t offset, std::size_t) override {
        return bytes_.subspan(std::min<std::size_t>(offset, bytes_.size()));
    }

    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
            return false;
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace ortalvin
