#include "render/WriteSurface.h"

#include "render/OutputFile.h"
#include "render/PngWriter.h"
#include "surface/BmpWriter.h"

namespace ortalvin {

// Both formats go out a row at a time, so a large surface is never held twice.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format,
                  const std::optional<FileIdentity>& figure) {
    OutputFile file(output, figure);
    const ByteSink sink = [&file](std::span<const std::uint8_t> bytes) { file.write(bytes); };
    if (format == OutputFormat::Png) {
        writePng(surface, sink);
    } else {
        writeBmp(surface, sink);
    }
    file.commit();
}

} // namespace ortalvin
