#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of this size goes that wants to stand at `wanted`: there
// when it fits the available area, else moved just as far as it must to fit;
// one larger than the area keeps its top-left corner on it.
QPoint placedOnScreen(QPoint wanted, QSize window, const QRect& available);
