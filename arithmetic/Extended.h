#pragma once

#include "arithmetic/ExtendedChoice.h"

// Extended: the plot's arithmetic type, with a 64-bit significand and
// rounding to nearest with ties to even. The plot writes its literals as
// Extended(1) and calls exp, sqrt, trunc, nearbyint, fabs, isnan and isinf
// unqualified, which finds the type's own; toDouble is the one rounding
// where a value is held.

#if ORTALVIN_X87_EXTENDED

#include <cmath>
#include <limits>
#include <numbers>

#if defined(ORTALVIN_SOFTWARE_EXPONENTIAL)
#include "arithmetic/ExtendedBits.h"
#endif

namespace ortalvin {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64);

using std::fabs;
using std::isinf;
using std::isnan;
using std::nearbyint;
using std::sqrt;
using std::trunc;

inline constexpr Extended extendedPi = std::numbers::pi_v<long double>;

#if defined(ORTALVIN_SOFTWARE_EXPONENTIAL)
// The x87 and the C libraries round e^x each their own way; the software
// type's e^x gives the hardware build the pixels of every other build.
inline Extended exp(Extended x) {
    return longDoubleFrom(exp(softwareFrom(x)));
}
#else
using std::exp;
#endif

} // namespace ortalvin

#else

#include "arithmetic/SoftwareExtended.h"

namespace ortalvin {

using Extended = SoftwareExtended;

inline constexpr Extended extendedPi = softwarePi;

} // namespace ortalvin

#endif

namespace ortalvin {

inline double toDouble(Extended value) {
    return static_cast<double>(value);
}

} // namespace ortalvin
