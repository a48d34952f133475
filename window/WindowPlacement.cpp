#include "window/WindowPlacement.h"

#include <algorithm>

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
