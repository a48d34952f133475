#pragma once

#include "arithmetic/ExtendedChoice.h"
#include "plot/ExpiryModel.h"
#include "surface/Canvas.h"
#include "surface/SurfaceSize.h"

#include <cstdint>

namespace ortalvin {

// The plot frame inside the surface, in surface pixels: t = 0 at frameLeft,
// t = 1 at frameRight, a = 0 at frameBottom, a = 1 at frameTop.
struct Frame {
    std::int32_t frameLeft = 0;
    std::int32_t frameRight = 0;
    std::int32_t frameTop = 0;
    std::int32_t frameBottom = 0;
};

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

Frame frameFor(SurfaceSize surface);

// Draws the red curve of the model across the frame, then its gray
// construction lines or component bars. A frame of zero width, or an expiry
// time that is not finite and positive, throws "Invalid floating point
// operation" before anything is drawn. A value too large for a double or for
// a pixel coordinate throws "Floating point overflow" where it arises, after
// what was drawn before it.
void plotCurve(Canvas& canvas, SurfaceSize surface, ExpiryModel model, double expiryTime);

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
