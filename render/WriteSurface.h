#pragma once

#include "render/RenderOptions.h"
#include "surface/Bitmap.h"

#include <filesystem>

namespace ortalvin {

// Writes the picture as PNG or BMP. A regular file, or a new one, appears
// whole or not at all; an existing character device or FIFO (/dev/stdout) is
// written in place; anything else is refused. On failure throws
// std::runtime_error naming the file and the system's reason.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format);

} // namespace ortalvin
