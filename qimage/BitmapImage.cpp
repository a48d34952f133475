#include "qimage/BitmapImage.h"

#include <new>

namespace ortalvin {

QImage toQImage(const Bitmap& picture) {
    if (picture.isEmpty()) {
        return {};
    }
    QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        picture.rgb32Row(y, {reinterpret_cast<std::uint32_t*>(image.scanLine(y)),
                             static_cast<std::size_t>(picture.width())});
    }
    return image;
}

} // namespace ortalvin
