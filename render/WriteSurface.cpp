#include "render/WriteSurface.h"

#include "render/PngWriter.h"
#include "surface/BmpWriter.h"

#include <QSaveFile>
#include <QString>
#include <stdexcept>

namespace ortalvin {

namespace {

// A write that fell short; the file's own error says why.
struct WriteFailed {};

void put(QSaveFile& file, const char* bytes, qsizetype size) {
    if (file.write(bytes, size) != size) {
        throw WriteFailed();
    }
}

// Both formats go out a row at a time, so a large surface is never held twice.
void putSurface(QSaveFile& file, const Bitmap& surface, OutputFormat format) {
    const ByteSink sink = [&file](std::span<const std::uint8_t> bytes) {
        put(file, reinterpret_cast<const char*>(bytes.data()),
            static_cast<qsizetype>(bytes.size()));
    };
    if (format == OutputFormat::Png) {
        writePng(surface, sink);
    } else {
        writeBmp(surface, sink);
    }
}

} // namespace

void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format) {
    QSaveFile file(QString::fromStdString(output.string()));
    const auto failed = [&output](const QString& reason) {
        return std::runtime_error("cannot write " + output.string() + ": " + reason.toStdString());
    };
    if (!file.open(QIODevice::WriteOnly)) {
        throw failed(file.errorString());
    }
    try {
        putSurface(file, surface, format);
    } catch (const WriteFailed&) {
        throw failed(file.errorString());
    }
    if (!file.commit()) {
        throw failed(file.errorString());
    }
}

} // namespace ortalvin
