#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace ortalvin {

// A run of bytes that starts at zero without being written: a large block
// comes straight from the system as untouched zero pages, so a picture about
// to be overwritten row by row is not first cleared by hand. Where the system
// offers huge pages, a large block asks for them, so that filling it takes
// one page fault per 2 MiB instead of one per 4 KiB.
class ZeroedBytes {
  public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(std::size_t size) : bytes_(allocate(size)), size_(size) {}

    ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
        std::copy_n(other.data(), size_, data());
    }
    ZeroedBytes& operator=(const ZeroedBytes& other) {
        if (this != &other) {
            ZeroedBytes copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ZeroedBytes(ZeroedBytes&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ~ZeroedBytes() = default;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::uint8_t& operator[](std::size_t index) { return bytes_[index]; }
    std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }
    std::span<std::uint8_t> span() { return {data(), size_}; }
    std::span<const std::uint8_t> span() const { return {data(), size_}; }

    friend bool operator==(const ZeroedBytes& a, const ZeroedBytes& b) {
        return std::equal(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
    }

  private:
    // How a block goes back: mapped blocks by their mapped length, the rest
    // to the C heap.
    struct Release {
        std::size_t mapped; // 0 for the C heap
        void operator()(std::uint8_t* bytes) const noexcept;
    };
    using Owned = std::unique_ptr<std::uint8_t[], Release>;

    // Throws std::bad_alloc when the system has no room.
    static Owned allocate(std::size_t size);

    Owned bytes_;
    std::size_t size_ = 0;
};

} // namespace ortalvin
