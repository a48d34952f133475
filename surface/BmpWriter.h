#pragma once

#include "surface/Bitmap.h"

#include <cstdint>
#include <vector>

namespace ortalvin {

// A BMP file in the bitmap's own pixel format, colour table and masks, so
// that reading it back gives the same pixels.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

} // namespace ortalvin
