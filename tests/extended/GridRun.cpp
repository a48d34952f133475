#include "GridOutcome.h"
#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"
#include "surface/Canvas.h"
#include "surface/Error.h"

namespace ortalvin {

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

namespace {

// Where the plot's held values go while gridOutcome runs.
std::vector<double>* heldValues = nullptr;

} // namespace

void observeHeldValue(double value) {
    if (heldValues != nullptr) {
        heldValues->push_back(value);
    }
}

test::GridOutcome gridOutcome(const test::GridCase& gridCase) {
    const SurfaceSize surface = gridCase.surface;
    test::GridOutcome outcome{
        {}, Bitmap(surface.surfaceWidth, surface.surfaceHeight, PixelFormat::Bits24), {}};
    heldValues = &outcome.heldValues;
    Canvas canvas(outcome.picture);
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
    try {
        plotCurve(canvas, surface, gridCase.model, expiryTimeOf(gridCase.spinValue));
    } catch (const Error& error) {
        outcome.failure = error.what();
    }
    heldValues = nullptr;
    return outcome;
}

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
