#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSource.h"
#include "surface/Error.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace ortalvin {

// The largest figure the reader takes, judged from the header before anything
// is allocated: each side at most the largest window an X11 server makes, and
// 2^26 pixels in all. The companion tool holds its white page to the same.
inline constexpr std::int32_t maxBitmapSide = 32767;
inline constexpr std::int64_t maxBitmapPixels = std::int64_t{1} << 26;

// Builds a picture from the bytes of a whole BMP file. Throws Error with the
// user-facing message ("Bitmap image is not valid", "Stream read error",
// "Bitmap image is too large"). Zero bytes give the empty 0 × 0 picture.
Bitmap readBmp(std::span<const std::uint8_t> bytes);

// The same from any source of bytes, such as a file already open.
Bitmap readBmp(ByteSource& source);

// Reads the file as readBmp reads its bytes, the pixel rows a row at a time,
// so the file is never held whole, and a gap before the pixel data is passed
// over unread. A file that is missing, is not a regular file or cannot be
// opened for reading throws cannotOpenFile (surface/Error.h).
Bitmap loadBmpFile(const std::filesystem::path& path);

} // namespace ortalvin
