#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace ortalvin {

// Hands out memory that is already zero, and leaves it as it is when a
// container asks for value-initialised elements: a large block comes straight
// from the system as untouched zero pages, so a picture about to be
// overwritten row by row is not first written over with zeros.
template <class T> struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U> explicit ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    template <class U> void construct(U*) noexcept {}

    template <class U, class... Arguments> void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }

    friend bool operator==(ZeroedAllocator, ZeroedAllocator) = default;
};

} // namespace ortalvin
