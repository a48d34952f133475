#include "cycle/ImageControl.h"

namespace ortalvin {

void ImageControl::setPicture(Bitmap picture) {
    if (!picture.isEmpty()) {
        width_ = picture.width();
        height_ = picture.height();
    }
    picture_ = std::move(picture);
    pictureIsPage_ = false;
}

void ImageControl::clearPicture() {
    picture_.reset();
    pictureIsPage_ = false;
}

void ImageControl::resizePage(std::int32_t width, std::int32_t height) {
    if (picture_ && !pictureIsPage_) {
        return;
    }
    width_ = width;
    height_ = height;
}

Canvas ImageControl::canvas() {
    const bool pageOfAnotherSize =
        pictureIsPage_ && (picture_->width() != width_ || picture_->height() != height_);
    if (!picture_ || pageOfAnotherSize) {
        Bitmap page(width_, height_, PixelFormat::Bits24);
        Canvas(page).fillRect({0, 0, width_, height_}); // the default brush is white
        picture_ = std::move(page);
        pictureIsPage_ = true;
    }
    return Canvas(*picture_);
}

} // namespace ortalvin
