#pragma once

#include "render/RenderOptions.h"
#include "surface/Bitmap.h"
#include "surface/FileKind.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ortalvin {

// The table of what was drawn, and the file it goes to.
struct TableFile {
    std::filesystem::path file;
    std::string text;
};

// Writes the picture as PNG or BMP to the output, and the table when there
// is one to its file, each as OutputFile (OutputFile.h) takes it and never
// into the figure. Both files are judged before anything is written, and
// both written before either takes its name. On failure throws
// std::runtime_error naming the file and the system's reason.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format,
                  const std::optional<FileIdentity>& figure,
                  const std::optional<TableFile>& table = std::nullopt);

} // namespace ortalvin
