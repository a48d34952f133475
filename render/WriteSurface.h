#pragma once

#include "render/RenderOptions.h"
#include "surface/Bitmap.h"

#include <filesystem>

namespace ortalvin {

// Writes the picture as PNG or BMP. The file appears whole or not at all;
// on failure throws std::runtime_error naming the file.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format);

} // namespace ortalvin
