#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSink.h"

#include <cstdint>
#include <vector>

namespace ortalvin {

// A BMP file in the bitmap's own pixel format, colour table and masks, so
// that reading it back gives the same pixels. The empty picture gives zero
// bytes; one whose file would not fit the 32-bit size fields throws Error
// "Bitmap image is too large".
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// The same file in pieces, headers first and then one row at a time, each
// handed to the sink as soon as it is made.
void writeBmp(const Bitmap& bitmap, const ByteSink& sink);

} // namespace ortalvin
