#pragma once

#include "arithmetic/ExtendedChoice.h"
#include "plot/ExpiryModel.h"
#include "surface/Canvas.h"
#include "surface/SurfaceSize.h"

#include <cstdint>
#include <vector>

namespace ortalvin {

// The plot frame inside the surface, in surface pixels: t = 0 at frameLeft,
// t = 1 at frameRight, a = 0 at frameBottom, a = 1 at frameTop.
struct Frame {
    std::int32_t frameLeft = 0;
    std::int32_t frameRight = 0;
    std::int32_t frameTop = 0;
    std::int32_t frameBottom = 0;
};

// A vertex plotCurve drew: at t and a(t) (or another value of the model,
// as PlotRecord says) and at (x, y) on the surface.
struct PlotVertex {
    double t = 0;
    double value = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const PlotVertex&, const PlotVertex&) = default;
};

// What plotCurve drew, kept as it draws: every value as it was held. A plot
// that fails part way leaves what it drew before.
struct PlotRecord {
    Frame frame;
    // One vertex per column, from frameLeft: t and a(t).
    std::vector<PlotVertex> curve;
    // Single: the tangent from (0, 0) to (τ, 1), then the level from (0, h)
    // to (τ, h) and up to (τ, 1).
    std::vector<PlotVertex> tangent;
    std::vector<PlotVertex> level;
    // Each bar's lower end, in increasing i: τ_i and w_i as its t and value.
    std::vector<PlotVertex> bars;
};

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

Frame frameFor(SurfaceSize surface);

// Draws the red curve of the model across the frame, then its gray
// construction lines or component bars. A frame of zero width, or an expiry
// time that is not finite and positive, throws "Invalid floating point
// operation" before anything is drawn. A value too large for a double or for
// a pixel coordinate throws "Floating point overflow" where it arises, after
// what was drawn before it. Given a record, it also keeps there what it drew.
void plotCurve(Canvas& canvas, SurfaceSize surface, ExpiryModel model, double expiryTime,
               PlotRecord* record = nullptr);

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
