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

QByteArray encodePng(const Bitmap& surface) {
    const QImage image = toQImage(surface);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray encode(const Bitmap& surface, OutputFormat format) {
    if (format == OutputFormat::Png) {
        return encodePng(surface);
    }
    const std::vector<std::uint8_t> bmp = encodeBmp(surface);
    return {reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size())};
}

} // namespace

void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format) {
    const QByteArray bytes = encode(surface, format);
    QSaveFile file(QString::fromStdString(output.string()));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        const QString reason = bytes.isEmpty() ? QStringLiteral("the picture could not be encoded")
                                               : file.errorString();
        throw std::runtime_error("cannot write " + output.string() + ": " + reason.toStdString());
    }
}

} // namespace ortalvin
