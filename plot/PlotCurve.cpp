#include "PlotCurve.h"

#include "Error.h"

#include <cmath>

namespace ortalvin {

namespace {

constexpr std::int32_t marginLeft = 43;
constexpr std::int32_t marginRight = 9;
constexpr std::int32_t marginTop = 25;
constexpr std::int32_t marginBottom = 67;
constexpr long double barScale = 3;

// A height drawn from a fraction of a span: the fraction is dropped towards
// zero, which moves a fractional height towards the frame's bottom edge.
std::int32_t truncatedOffset(std::int32_t span, long double fraction, std::int32_t origin) {
    return static_cast<std::int32_t>(
        static_cast<std::int64_t>(std::trunc(static_cast<long double>(span) * fraction)) +
        origin);
}

// Nearest integer, an exact half going to the even neighbour.
std::int32_t roundedToEven(double value) {
    return static_cast<std::int32_t>(std::nearbyint(value));
}

void drawCurve(Canvas& canvas, const Frame& frame, ExpiryModel model, double expiryTime) {
    const std::int32_t width = frame.frameRight - frame.frameLeft;
    const std::int32_t height = frame.frameTop - frame.frameBottom;
    const auto components = expiryComponents(model, expiryTime);
    for (std::int32_t c = frame.frameLeft; c <= frame.frameRight; ++c) {
        const double t =
            static_cast<long double>(c - frame.frameLeft) / static_cast<long double>(width);
        const double a = components.empty() ? curveValue(model, t, expiryTime)
                                            : componentSum(components, t);
        canvas.lineTo(c, truncatedOffset(height, a, frame.frameBottom));
    }
}

void drawConstructionLines(Canvas& canvas, const Frame& frame, double expiryTime) {
    const std::int32_t g =
        truncatedOffset(frame.frameRight - frame.frameLeft, expiryTime, frame.frameLeft);
    canvas.moveTo(frame.frameLeft, frame.frameBottom);
    canvas.lineTo(g, frame.frameTop);

    const double h = 1.0L - std::exp(-1.0L);
    const std::int32_t r = truncatedOffset(frame.frameTop - frame.frameBottom, h, frame.frameBottom);
    canvas.moveTo(frame.frameLeft, r);
    canvas.lineTo(g, r);
    canvas.lineTo(g, frame.frameTop);
}

void drawComponentBars(Canvas& canvas, const Frame& frame, ExpiryModel model,
                       double expiryTime) {
    for (const ExpiryComponent& component : expiryComponents(model, expiryTime)) {
        const double x =
            static_cast<long double>(frame.frameRight - frame.frameLeft) * component.expiry +
            frame.frameLeft;
        const double y = static_cast<long double>(frame.frameBottom - frame.frameTop) *
                             component.weight * barScale +
                         frame.frameTop;
        canvas.moveTo(roundedToEven(x), frame.frameTop);
        canvas.lineTo(roundedToEven(x), roundedToEven(y));
    }
}

} // namespace

Frame frameFor(SurfaceSize surface) {
    return {marginLeft, surface.surfaceWidth - marginRight, marginTop,
            surface.surfaceHeight - marginBottom};
}

void plotCurve(Canvas& canvas, SurfaceSize surface, ExpiryModel model, double expiryTime) {
    const Frame frame = frameFor(surface);
    canvas.moveTo(frame.frameLeft, frame.frameBottom);
    canvas.pen.color = clRed;
    // The first column's t would be 0/0.
    if (frame.frameRight == frame.frameLeft) {
        throw Error("Invalid floating point operation");
    }
    drawCurve(canvas, frame, model, expiryTime);

    canvas.pen.color = clGray;
    switch (model) {
    case Single: drawConstructionLines(canvas, frame, expiryTime); break;
    case Uniform:
    case Linear:
    case QuarterCircle: drawComponentBars(canvas, frame, model, expiryTime); break;
    default: break;
    }
}

} // namespace ortalvin
