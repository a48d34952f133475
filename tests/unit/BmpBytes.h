#pragma once

#include "surface/Bitmap.h"

#include <cstdint>
#include <ostream>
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

} // namespace test
} // namespace ortalvin
