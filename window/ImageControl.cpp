#include "ImageControl.h"

namespace ortalvin {

void ImageControl::setPicture(Bitmap picture) {
    if (!picture.isEmpty()) {
        width_ = picture.width();
        height_ = picture.height();
    }
    picture_ = std::move(picture);
}

Canvas ImageControl::canvas() {
    if (!picture_) {
        Bitmap page(width_, height_, PixelFormat::Bits24);
        Canvas(page).fillRect({0, 0, width_, height_}); // the default brush is white
        picture_ = std::move(page);
    }
    return Canvas(*picture_);
}

} // namespace ortalvin
