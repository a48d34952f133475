#pragma once

#include <type_traits>

namespace ortalvin {

// std::bit_cast, which not every standard library this builds with offers
// yet (emscripten's libc++ 14 has none); the compilers all have the builtin.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bitCast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

} // namespace ortalvin
