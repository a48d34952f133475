#pragma once

#include <cstdint>
#include <span>

namespace ortalvin {

// Reads the bytes as a figure and, when that works, plots on it as a redraw
// would. Refusals are fine; a crash, a sanitizer report or a hang is not.
void fuzzOne(std::span<const std::uint8_t> bytes);

} // namespace ortalvin
