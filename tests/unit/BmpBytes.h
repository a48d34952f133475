#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSource.h"

#include <cstdint>
#include <optional>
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

// A BMP file assembled field by field. Sizes and the pixel data offset are
// the true ones unless a case sets them.
struct BmpFixture {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks =
        {}; // inside headers of 52 bytes and more, else after the header
    std::vector<Color> table = {};
    std::size_t gap = 0; // zero bytes between the table and the pixels
    std::optional<std::uint32_t> pixelOffset = {};
    std::optional<std::uint32_t> fileSize = {};
    std::optional<std::uint32_t> imageSize = {};
    Bytes pixels = {};

    Bytes bytes() const;
};

// Every pixel as 0xFFRRGGBB, rows top to bottom.
std::vector<std::uint32_t> rgb32Pixels(const Bitmap& bitmap);

// The reader's message for the bytes, or "(no error)" when they load.
std::string messageOf(std::span<const std::uint8_t> bytes);
std::string messageOf(ByteSource& source);

} // namespace test
} // namespace ortalvin
