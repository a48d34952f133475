#include "render/WriteSurface.h"

#include "render/OutputFile.h"
#include "render/PngWriter.h"
#include "surface/BmpWriter.h"

namespace ortalvin {

// Both formats go out a row at a time, so a large surface is never held twice.
void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format,
                  const std::optional<FileIdentity>& figure,
                  const std::optional<TableFile>& table) {
    OutputFile file(output, figure);
    std::optional<OutputFile> tableFile;
    if (table) {
        tableFile.emplace(table->file, figure);
    }
    const ByteSink sink = [&file](std::span<const std::uint8_t> bytes) { file.write(bytes); };
    if (format == OutputFormat::Png) {
        writePng(surface, sink);
    } else {
        writeBmp(surface, sink);
    }
    if (tableFile) {
        tableFile->write(
            {reinterpret_cast<const std::uint8_t*>(table->text.data()), table->text.size()});
    }
    file.commit();
    if (tableFile) {
        tableFile->commit();
    }
}

} // namespace ortalvin
