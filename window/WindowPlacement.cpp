#include "window/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

int placedOnAxis(int wanted, int length, int availableStart, int availableLength) {
    const int lastFitting = availableStart + availableLength - length;
    return std::max(std::min(wanted, lastFitting), availableStart);
}

} // namespace

QPoint placedOnScreen(QPoint wanted, QSize window, const QRect& available) {
    return {placedOnAxis(wanted.x(), window.width(), available.x(), available.width()),
            placedOnAxis(wanted.y(), window.height(), available.y(), available.height())};
}

QRect roomForFrame(const QRect& available, qreal devicePixelRatio) {
    if (devicePixelRatio == std::floor(devicePixelRatio)) {
        return available;
    }
    // Half a device pixel each for the screen's edge and the two margins,
    // in logical pixels 1.5, and one device pixel for the window's rounded
    // place and size together.
    const int spare = static_cast<int>(std::ceil(1.5 + 1 / devicePixelRatio));
    return available.adjusted(0, 0, -spare, -spare);
}
