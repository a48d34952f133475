#include "window/TImage.h"

#include "cycle/ImageControl.h"
#include "qimage/BitmapImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rows converted at a time: a few MiB even for the widest figure.
constexpr int bandRows = 32;

// The shortest logical length that covers a run of device pixels on the
// screen. The window system rounds a logical length to the nearest device
// pixel, so at ratio 1.5 the page's 482 rows take 321 logical ones, not 322;
// a part pixel left over shows the window's background.
int logicalLength(int devicePixels, qreal devicePixelRatio) {
    int length = static_cast<int>(std::floor(devicePixels / devicePixelRatio));
    while (qRound(length * devicePixelRatio) < devicePixels) {
        ++length;
    }
    return length;
}

// The device pixels a logical rectangle touches.
QRect devicePixels(const QRect& logical, qreal devicePixelRatio) {
    const int left = static_cast<int>(std::floor(logical.left() * devicePixelRatio));
    const int top = static_cast<int>(std::floor(logical.top() * devicePixelRatio));
    const int right = static_cast<int>(std::ceil((logical.right() + 1) * devicePixelRatio));
    const int bottom = static_cast<int>(std::ceil((logical.bottom() + 1) * devicePixelRatio));
    return {left, top, right - left, bottom - top};
}

} // namespace

TImage::TImage(const ortalvin::ImageControl& control, qreal devicePixelRatio, QWidget* parent)
    : QWidget(parent), control_(control), devicePixelRatio_(devicePixelRatio) {}

void TImage::showControl() {
    resize(logicalLength(control_.width(), devicePixelRatio_),
           logicalLength(control_.height(), devicePixelRatio_));
    update();
}

QImage TImage::image() const {
    const ortalvin::Bitmap* picture = control_.picture();
    QImage image = picture != nullptr ? ortalvin::toQImage(*picture) : QImage();
    image.setDevicePixelRatio(devicePixelRatio_);
    return image;
}

void TImage::paintEvent(QPaintEvent* event) {
    const ortalvin::Bitmap* picture = control_.picture();
    if (picture == nullptr || picture->isEmpty()) {
        return;
    }
    const QRect exposed = devicePixels(event->rect(), devicePixelRatio_) &
                          QRect(0, 0, picture->width(), picture->height());
    QPainter painter(this);
    // From here on in device pixels, so that each surface pixel lands on one.
    painter.scale(1 / devicePixelRatio_, 1 / devicePixelRatio_);
    QImage band(picture->width(), std::min(bandRows, exposed.height()), QImage::Format_RGB32);
    for (int top = exposed.top(); top <= exposed.bottom(); top += band.height()) {
        const int rows = std::min(band.height(), exposed.bottom() + 1 - top);
        for (int row = 0; row < rows; ++row) {
            picture->rgb32Row(top + row, {reinterpret_cast<std::uint32_t*>(band.scanLine(row)),
                                          static_cast<std::size_t>(picture->width())});
        }
        painter.drawImage(QPoint(exposed.left(), top), band,
                          QRect(exposed.left(), 0, exposed.width(), rows));
    }
}
