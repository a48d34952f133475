#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace ortalvin {

// A run of bytes that starts at zero without being written: a large block
// comes straight from the system as untouched zero pages, so a picture about
// to be overwritten row by row is not first cleared by hand.
class ZeroedBytes {
  public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(std::size_t size) : bytes_(allocate(size, true)), size_(size) {}

    ZeroedBytes(const ZeroedBytes& other)
        : bytes_(allocate(other.size_, false)), size_(other.size_) {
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
    struct Free {
        void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
    };
    using Owned = std::unique_ptr<std::uint8_t[], Free>;

    static Owned allocate(std::size_t size, bool zeroed) {
        if (size == 0) {
            return nullptr;
        }
        void* memory = zeroed ? std::calloc(size, 1) : std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return Owned(static_cast<std::uint8_t*>(memory));
    }

    Owned bytes_;
    std::size_t size_ = 0;
};

} // namespace ortalvin
