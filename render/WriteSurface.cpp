#include "render/WriteSurface.h"

#include "qimage/BitmapImage.h"
#include "surface/BmpWriter.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <stdexcept>

namespace ortalvin {

namespace {

// A write that fell short: the reason, or none where the file's own error says why.
struct WriteFailed {
    QString reason;
};

void put(QSaveFile& file, const char* bytes, qsizetype size) {
    if (file.write(bytes, size) != size) {
        throw WriteFailed();
    }
}

QByteArray encodePng(const Bitmap& surface) {
    const QImage image = toQImage(surface);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// BMP goes out a row at a time, so a large surface is never held twice.
void putSurface(QSaveFile& file, const Bitmap& surface, OutputFormat format) {
    if (format == OutputFormat::Png) {
        const QByteArray png = encodePng(surface);
        if (png.isEmpty()) {
            throw WriteFailed{QStringLiteral("the picture could not be encoded")};
        }
        put(file, png.constData(), png.size());
        return;
    }
    writeBmp(surface, [&file](std::span<const std::uint8_t> bytes) {
        put(file, reinterpret_cast<const char*>(bytes.data()),
            static_cast<qsizetype>(bytes.size()));
    });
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
    } catch (const WriteFailed& failure) {
        throw failed(failure.reason.isEmpty() ? file.errorString() : failure.reason);
    }
    if (!file.commit()) {
        throw failed(file.errorString());
    }
}

} // namespace ortalvin
