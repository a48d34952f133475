#pragma once

#include "arithmetic/Extended.h"
#include "surface/Error.h"

#include <cmath>
#include <limits>

namespace ortalvin {

// The user sees a floating-point fault as one of these, never as a NaN or an
// infinity turned into pixels.
inline constexpr const char* invalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* divisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* overflowMessage = "Floating point overflow";

// Only a finite τ > 0 has a curve: zero divides t, a negative τ makes the
// exponentials grow without bound, an infinite one makes the quarter
// circle's q infinity over infinity.
inline void checkExpiryTime(double expiryTime) {
    if (!(expiryTime > 0) || std::isinf(expiryTime)) [[unlikely]] {
        throw Error(invalidOperationMessage);
    }
}

// 0/0 has no value at all; anything else over zero is infinite.
inline void checkDivisor(Extended dividend, Extended divisor) {
    if (divisor == 0) [[unlikely]] {
        throw Error(dividend == 0 || isnan(dividend) ? invalidOperationMessage
                                                     : divisionByZeroMessage);
    }
}

#if defined(ORTALVIN_OBSERVE_HELD_VALUES)
inline namespace ORTALVIN_EXTENDED_NAMESPACE {
// The builds that hold the two extended types against each other see every
// held value.
void observeHeldValue(double value);
} // namespace ORTALVIN_EXTENDED_NAMESPACE
#endif

// An extended result where it is held as a double: rounded once, to nearest.
// Only for a value that stays within the double range, which nothing checks.
inline double roundedToDouble(Extended value) {
    const double held = toDouble(value);
#if defined(ORTALVIN_OBSERVE_HELD_VALUES)
    observeHeldValue(held);
#endif
    return held;
}

// 2^1024 − 2^970: from here on a value rounds to infinity as a double. A
// constant, so that a plot from a static initialiser sees it too.
#if ORTALVIN_X87_EXTENDED
inline constexpr Extended doubleOverflowThreshold =
    Extended(std::numeric_limits<double>::max()) + Extended(0x1p970);
#else
inline constexpr Extended doubleOverflowThreshold =
    SoftwareExtended::fromBits(0x43FE, 0xFFFFFFFFFFFFFC00);
#endif

// The same for a value that may be too large for a double, where C++ leaves
// the conversion undefined: that one throws "Floating point overflow".
inline double roundedToDoubleOrOverflow(Extended value) {
    if (fabs(value) >= doubleOverflowThreshold) [[unlikely]] {
        throw Error(overflowMessage);
    }
    return roundedToDouble(value);
}

} // namespace ortalvin
