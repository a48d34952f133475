#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of this size goes that wants to stand at `wanted`: there
// when it fits the available area, else moved just as far as it must to fit;
// one larger than the area keeps its top-left corner on it.
QPoint placedOnScreen(QPoint wanted, QSize window, const QRect& available);

// The part of the available area (in logical pixels) that a window's frame
// may fill at this device pixel ratio. At a fractional ratio the screen's
// size, the frame's margins and the window's place and size are each rounded
// to device pixels; the area's right and bottom edges draw in by as many
// logical pixels as those roundings can add up to, so that the frame stays
// on the screen. At a whole ratio nothing is rounded and the area is whole.
QRect roomForFrame(const QRect& available, qreal devicePixelRatio);
