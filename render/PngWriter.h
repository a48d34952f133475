#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSink.h"

namespace ortalvin {

// The picture as an 8-bit RGB PNG file, made a row at a time and handed to
// the sink in pieces, so that a large picture is never held twice. The
// picture must not be empty: a PNG file has at least one pixel.
void writePng(const Bitmap& picture, const ByteSink& sink);

} // namespace ortalvin
