#include "window/TImage.h"

#include "cycle/ImageControl.h"
#include "qimage/BitmapImage.h"

#include <QPainter>
#include <cmath>

namespace {

// The logical length that covers a run of device pixels; a part pixel
// left over shows the window's background.
int logicalLength(int devicePixels, qreal devicePixelRatio) {
    return static_cast<int>(std::ceil(devicePixels / devicePixelRatio));
}

} // namespace

TImage::TImage(qreal devicePixelRatio, QWidget* parent)
    : QWidget(parent), devicePixelRatio_(devicePixelRatio) {}

void TImage::showControl(const ortalvin::ImageControl& control) {
    const ortalvin::Bitmap* picture = control.picture();
    image_ = picture != nullptr ? ortalvin::toQImage(*picture) : QImage();
    // Drawn at this ratio, each surface pixel lands on one device pixel.
    image_.setDevicePixelRatio(devicePixelRatio_);
    resize(logicalLength(control.width(), devicePixelRatio_),
           logicalLength(control.height(), devicePixelRatio_));
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image_);
}
