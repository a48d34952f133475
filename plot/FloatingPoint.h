#pragma once

#include "surface/Error.h"

#include <cmath>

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
inline void checkDivisor(long double dividend, long double divisor) {
    if (divisor == 0) [[unlikely]] {
        throw Error(dividend == 0 || std::isnan(dividend) ? invalidOperationMessage
                                                          : divisionByZeroMessage);
    }
}

// A long double result held in a double. From 2^1024 − 2^970 on it would
// round to infinity, and C++ leaves that conversion undefined.
inline double heldAsDouble(long double value) {
    constexpr long double overflowThreshold = 0x1p1024L - 0x1p970L;
    if (std::fabs(value) >= overflowThreshold) [[unlikely]] {
        throw Error(overflowMessage);
    }
    return static_cast<double>(value);
}

} // namespace ortalvin
