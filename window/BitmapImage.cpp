#include "BitmapImage.h"

namespace ortalvin {

QImage toQImage(const Bitmap& picture) {
    if (picture.isEmpty()) {
        return {};
    }
    const std::vector<std::uint32_t> rgb = picture.toRgb32();
    const QImage view(reinterpret_cast<const uchar*>(rgb.data()), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
    // The view borrows rgb, which goes away with this function.
    return view.copy();
}

} // namespace ortalvin
