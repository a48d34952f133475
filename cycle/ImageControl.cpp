#include "cycle/ImageControl.h"

namespace ortalvin {
namespace {

Bitmap whitePage(std::int32_t width, std::int32_t height) {
    Bitmap page(width, height, PixelFormat::Bits24);
    Canvas(page).fillRect({0, 0, width, height}); // the default brush is white
    return page;
}

} // namespace

void ImageControl::setPicture(Bitmap picture) {
    if (!picture.isEmpty()) {
        width_ = picture.width();
        height_ = picture.height();
    }
    picture_ = std::move(picture);
    origin_ = Origin::Figure;
}

void ImageControl::figureGone() {
    if (!picture_ || origin_ != Origin::Figure) {
        return;
    }
    const bool empty = picture_->isEmpty();
    // The figure's memory is given back before the page takes its own.
    picture_.reset();
    if (!empty) {
        picture_ = whitePage(width_, height_);
        origin_ = Origin::FigurePlace;
    }
}

void ImageControl::resizePage(std::int32_t width, std::int32_t height) {
    // An empty figure has no size of its own: the page after it takes this one.
    if (picture_ && !picture_->isEmpty() && origin_ != Origin::OwnPage) {
        return;
    }
    width_ = width;
    height_ = height;
}

Canvas ImageControl::canvas() {
    const bool pageOfAnotherSize = origin_ == Origin::OwnPage &&
                                   (picture_->width() != width_ || picture_->height() != height_);
    if (!picture_ || pageOfAnotherSize) {
        picture_ = whitePage(width_, height_);
        origin_ = Origin::OwnPage;
    }
    return Canvas(*picture_);
}

} // namespace ortalvin
