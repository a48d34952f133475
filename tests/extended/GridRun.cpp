#include "GridOutcome.h"
#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"
#include "surface/Canvas.h"
#include "surface/Error.h"

namespace ortalvin {

namespace {

// Where the plot's held values go while gridOutcome runs.
std::vector<double>* heldValues = nullptr;

} // namespace

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

void observeHeldValue(double value) {
    if (heldValues != nullptr) {
        heldValues->push_back(value);
    }
}

} // namespace ORTALVIN_EXTENDED_NAMESPACE

namespace test::ORTALVIN_EXTENDED_NAMESPACE {

GridOutcome gridOutcome(const GridCase& gridCase) {
    const SurfaceSize surface = gridCase.surface;
    GridOutcome outcome{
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

} // namespace test::ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
