#include "plot/PlotCurve.h"

#include "arithmetic/Extended.h"
#include "arithmetic/ExtendedPrecision.h"
#include "plot/FloatingPoint.h"
#include "surface/Error.h"

#include <limits>

namespace ortalvin {

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

namespace {

constexpr std::int32_t marginLeft = 43;
constexpr std::int32_t marginRight = 9;
constexpr std::int32_t marginTop = 25;
constexpr std::int32_t marginBottom = 67;
constexpr std::int32_t barScale = 3;

// A whole number as a pixel coordinate. NaN has none, and converting a value
// beyond int32 is undefined rather than wrapping.
std::int32_t pixelCoordinate(Extended whole) {
    if (isnan(whole)) [[unlikely]] {
        throw Error(invalidOperationMessage);
    }
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max()) [[unlikely]] {
        throw Error(overflowMessage);
    }
    return static_cast<std::int32_t>(whole);
}

// A height drawn from a fraction of a span: the fraction is dropped towards
// zero, which moves a fractional height towards the frame's bottom edge. The
// sum is exact for every result inside int32.
std::int32_t truncatedOffset(std::int32_t span, Extended fraction, std::int32_t origin) {
    return pixelCoordinate(trunc(Extended(span) * fraction) + origin);
}

// Nearest integer, an exact half going to the even neighbour.
std::int32_t roundedToEven(double value) {
    return pixelCoordinate(nearbyint(Extended(value)));
}

void keep(PlotRecord* record, std::vector<PlotVertex> PlotRecord::*line, PlotVertex vertex) {
    if (record != nullptr) {
        (record->*line).push_back(vertex);
    }
}

void drawCurve(Canvas& canvas, const Frame& frame, ExpiryModel model, double expiryTime,
               PlotRecord* record) {
    const std::int32_t width = frame.frameRight - frame.frameLeft;
    const std::int32_t height = frame.frameTop - frame.frameBottom;
    const auto components = expiryComponents(model, expiryTime);
    for (std::int32_t c = frame.frameLeft; c <= frame.frameRight; ++c) {
        const double t = roundedToDouble(Extended(c - frame.frameLeft) / Extended(width));
        const double a =
            components.empty() ? curveValue(model, t, expiryTime) : componentSum(components, t);
        const std::int32_t y = truncatedOffset(height, a, frame.frameBottom);
        canvas.lineTo(c, y);
        keep(record, &PlotRecord::curve, {t, a, c, y});
    }
}

void drawConstructionLines(Canvas& canvas, const Frame& frame, double expiryTime,
                           PlotRecord* record) {
    const std::int32_t g =
        truncatedOffset(frame.frameRight - frame.frameLeft, expiryTime, frame.frameLeft);
    canvas.moveTo(frame.frameLeft, frame.frameBottom);
    canvas.lineTo(g, frame.frameTop);
    keep(record, &PlotRecord::tangent, {0, 0, frame.frameLeft, frame.frameBottom});
    keep(record, &PlotRecord::tangent, {expiryTime, 1, g, frame.frameTop});

    const double h = roundedToDouble(Extended(1) - exp(-Extended(1)));
    const std::int32_t r =
        truncatedOffset(frame.frameTop - frame.frameBottom, h, frame.frameBottom);
    canvas.moveTo(frame.frameLeft, r);
    canvas.lineTo(g, r);
    canvas.lineTo(g, frame.frameTop);
    keep(record, &PlotRecord::level, {0, h, frame.frameLeft, r});
    keep(record, &PlotRecord::level, {expiryTime, h, g, r});
    keep(record, &PlotRecord::level, {expiryTime, 1, g, frame.frameTop});
}

void drawComponentBars(Canvas& canvas, const Frame& frame, ExpiryModel model, double expiryTime,
                       PlotRecord* record) {
    const std::int32_t width = frame.frameRight - frame.frameLeft;
    for (const ExpiryComponent& component : expiryComponents(model, expiryTime)) {
        // A τ_i near the top of the double range puts the column past it.
        const double x =
            roundedToDoubleOrOverflow(Extended(width) * component.expiry + frame.frameLeft);
        const double y = roundedToDouble(Extended(frame.frameBottom - frame.frameTop) *
                                             component.weight * barScale +
                                         frame.frameTop);
        const std::int32_t column = roundedToEven(x);
        const std::int32_t lowerEnd = roundedToEven(y);
        canvas.moveTo(column, frame.frameTop);
        canvas.lineTo(column, lowerEnd);
        keep(record, &PlotRecord::bars, {component.expiry, component.weight, column, lowerEnd});
    }
}

} // namespace

Frame frameFor(SurfaceSize surface) {
    return {marginLeft, surface.surfaceWidth - marginRight, marginTop,
            surface.surfaceHeight - marginBottom};
}

namespace {

void drawPlot(Canvas& canvas, SurfaceSize surface, ExpiryModel model, double expiryTime,
              PlotRecord* record) {
    const Frame frame = frameFor(surface);
    if (record != nullptr) {
        *record = {frame, {}, {}, {}, {}};
    }
    canvas.moveTo(frame.frameLeft, frame.frameBottom);
    canvas.pen.color = clRed;
    // The first column's t would be 0/0.
    if (frame.frameRight == frame.frameLeft) {
        throw Error(invalidOperationMessage);
    }
    // Refused before the first line, like the frame above.
    checkExpiryTime(expiryTime);
    drawCurve(canvas, frame, model, expiryTime, record);

    canvas.pen.color = clGray;
    switch (model) {
    case ExpiryModel::Single:
        drawConstructionLines(canvas, frame, expiryTime, record);
        break;
    case ExpiryModel::Uniform:
    case ExpiryModel::Linear:
    case ExpiryModel::QuarterCircle:
        drawComponentBars(canvas, frame, model, expiryTime, record);
        break;
    case ExpiryModel::Calibrate:
        break;
    }
}

} // namespace

void plotCurve(Canvas& canvas, SurfaceSize surface, ExpiryModel model, double expiryTime,
               PlotRecord* record) {
    underExtendedPrecision(drawPlot, canvas, surface, model, expiryTime, record);
}

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
