#include "TImage.h"

#include "ImageControl.h"

#include <QPainter>

namespace {

QImage toImage(const ortalvin::Bitmap& picture) {
    if (picture.isEmpty()) {
        return {};
    }
    const std::vector<std::uint32_t> rgb = picture.toRgb32();
    const QImage view(reinterpret_cast<const uchar*>(rgb.data()), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
    // The view borrows rgb, which goes away with this function.
    return view.copy();
}

} // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::showControl(const ortalvin::ImageControl& control) {
    const ortalvin::Bitmap* picture = control.picture();
    image_ = picture != nullptr ? toImage(*picture) : QImage();
    resize(control.Width(), control.Height());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}
