#pragma once

#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"
#include "surface/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ortalvin::test {

struct GridCase {
    SurfaceSize surface;
    ExpiryModel model = ExpiryModel::Calibrate;
    std::int32_t spinValue = 0;
};

// What one redraw's plot leaves on a white page: every value it held as a
// double, in the order held (τ from the spin value first), the picture,
// and the message it failed with, if it failed.
struct GridOutcome {
    std::vector<double> heldValues;
    Bitmap picture;
    std::string failure;
};

} // namespace ortalvin::test

// The same plot on each extended arithmetic, each built with its held
// values in view (GridRun.cpp, compiled once for each, into a namespace
// named after the plot's own).
namespace ortalvin::test::extended_x87 {
GridOutcome gridOutcome(const GridCase& gridCase);
}
namespace ortalvin::test::extended_x87_software_exp {
GridOutcome gridOutcome(const GridCase& gridCase);
}
namespace ortalvin::test::extended_software {
GridOutcome gridOutcome(const GridCase& gridCase);
}
