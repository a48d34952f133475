#pragma once

#include "surface/Bitmap.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ortalvin {

// A BMP file in the bitmap's own pixel format, colour table and masks, so
// that reading it back gives the same pixels. The empty picture gives zero
// bytes; one whose file would not fit the 32-bit size fields throws Error
// "Bitmap image is too large".
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// The same file in pieces, headers first and then one row at a time, each
// handed to the sink as soon as it is made, so that a large picture is never
// held twice.
using BmpSink = std::function<void(std::span<const std::uint8_t>)>;
void writeBmp(const Bitmap& bitmap, const BmpSink& sink);

} // namespace ortalvin
