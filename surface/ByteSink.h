#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace ortalvin {

// Takes a file's bytes in pieces as they are made, so that a large picture's
// file is never held whole.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

} // namespace ortalvin
