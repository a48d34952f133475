#pragma once

#include "surface/Bitmap.h"

#include <QImage>

namespace ortalvin {

// The picture as a 32-bit QImage of its own size, for showing and for
// saving as PNG; a null image for the empty picture.
QImage toQImage(const Bitmap& picture);

} // namespace ortalvin
