#pragma once

#include "render/RenderOptions.h"
#include "surface/Bitmap.h"
#include "surface/FileKind.h"

#include <filesystem>
#include <optional>

namespace ortalvin {

// Writes the picture as PNG or BMP to the output as OutputFile (OutputFile.h)
// takes it, never into the figure. On failure throws std::runtime_error naming
// the file and the system's reason.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format,
                  const std::optional<FileIdentity>& figure);

} // namespace ortalvin
