#include "surface/ZeroedBytes.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ortalvin {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

std::size_t roundUp(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

// A fresh mapping of `mapped` bytes that starts on a huge-page boundary, with
// huge pages asked for; nullptr when the system has no room. The mapping is
// made a huge page longer and trimmed at both ends to its aligned part.
std::uint8_t* mapOnHugePages(std::size_t mapped) {
    const std::size_t reserved = mapped + hugePageBytes;
    void* memory =
        ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return nullptr;
    }
    auto* start = static_cast<std::uint8_t*>(memory);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = roundUp(address, hugePageBytes) - address;
    if (head > 0) {
        ::munmap(start, head);
    }
    ::munmap(start + head + mapped, hugePageBytes - head);
    // Only advice: without huge pages the block works on ordinary ones.
    ::madvise(start + head, mapped, MADV_HUGEPAGE);
    return start + head;
}

#endif

} // namespace

void ZeroedBytes::Release::operator()(std::uint8_t* bytes) const noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (mapped > 0) {
        ::munmap(bytes, mapped);
        return;
    }
#endif
    std::free(bytes);
}

ZeroedBytes::Owned ZeroedBytes::allocate(std::size_t size) {
    if (size == 0) {
        return Owned(nullptr, Release{});
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= hugePageBytes) {
        if (size > SIZE_MAX - 2 * hugePageBytes) {
            throw std::bad_alloc();
        }
        const std::size_t mapped = roundUp(size, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
        std::uint8_t* bytes = mapOnHugePages(mapped);
        if (bytes == nullptr) {
            throw std::bad_alloc();
        }
        return Owned(bytes, Release{mapped});
    }
#endif
    void* memory = std::calloc(size, 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return Owned(static_cast<std::uint8_t*>(memory), Release{});
}

} // namespace ortalvin
