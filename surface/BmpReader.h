#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace ortalvin {

// Builds a picture from the bytes of a whole BMP file. Throws Error with the
// user-facing message ("Bitmap image is not valid", "Stream read error",
// "Bitmap image is too large"). Zero bytes give the empty 0 × 0 picture.
Bitmap readBmp(std::span<const std::uint8_t> bytes);

// Reads the file completely, then parses it; the file is only read. A file
// that exists but cannot be read throws "Cannot open file " + the name as given.
Bitmap loadBmpFile(const std::filesystem::path& path);

} // namespace ortalvin
