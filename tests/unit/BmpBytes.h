#pragma once

#include "surface/Bitmap.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace ortalvin {

// Short failure output for whole-bitmap comparisons.
void PrintTo(const Bitmap& bitmap, std::ostream* os);

namespace test {

// Little-endian fields, for BMP fixtures built in code.
using Bytes = std::vector<std::uint8_t>;
void put16(Bytes& out, std::uint32_t value);
void put32(Bytes& out, std::uint32_t value);

// Every pixel as 0xFFRRGGBB, rows top to bottom.
std::vector<std::uint32_t> rgb32Pixels(const Bitmap& bitmap);

// The reader's message for the bytes, or "(no error)" when they load.
std::string messageOf(std::span<const std::uint8_t> bytes);

} // namespace test
} // namespace ortalvin
