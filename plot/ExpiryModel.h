#pragma once

#include "arithmetic/ExtendedChoice.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ortalvin {

// The five models, numbered as the radio group's items.
enum class ExpiryModel : std::int32_t {
    Calibrate = 0,
    Single = 1,
    Uniform = 2,
    Linear = 3,
    QuarterCircle = 4,
};

// Each model's name in words a command line takes, at its radio item's
// index: the companion tool's -m reads them, and the page names the files it
// saves with them.
inline constexpr std::array<std::string_view, 5> modelNames{"calibrate", "single", "uniform",
                                                            "linear", "quarter-circle"};
static_assert(modelNames.size() == static_cast<std::size_t>(ExpiryModel::QuarterCircle) + 1,
              "every model has a name");

inline constexpr std::string_view modelName(ExpiryModel model) {
    return modelNames[static_cast<std::size_t>(model)];
}

inline constexpr std::int32_t componentCount = 30;

// One term of a distributed model: its expiry τ_i (a fraction of the frame
// width) and its weight w_i (a fraction of the frame height).
struct ExpiryComponent {
    double expiry = 0;
    double weight = 0;
};

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

// The model of a radio item. An index that names none throws "List index
// out of bounds (N)".
ExpiryModel expiryModelAt(std::int32_t itemIndex);

// The expiry time τ of the spin edit's value, in percent of the frame width.
double expiryTimeOf(std::int32_t spinValue);

// The models take a finite expiry time τ > 0 only; any other throws
// "Invalid floating point operation". So does a subnormal τ that rounds a
// quarter circle's τ_i up until 1 − q² < 0. A τ_i, or an a(t) before the
// start (t < 0), too large for a double throws "Floating point overflow".

// The components of Uniform, Linear and QuarterCircle in increasing i; none
// for the other models.
std::vector<ExpiryComponent> expiryComponents(ExpiryModel model, double expiryTime);

// The normalised curve height a(t) for t in [0, 1] and an expiry time τ > 0.
double curveValue(ExpiryModel model, double t, double expiryTime);

// a(t) of a distributed model from its components, computed once per plot.
// A component whose τ_i rounded to zero throws: "Invalid floating point
// operation" at t = 0, "Floating point division by zero" elsewhere.
double componentSum(const std::vector<ExpiryComponent>& components, double t);

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
