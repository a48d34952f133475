#pragma once

#include "arithmetic/ExtendedChoice.h"
#include "arithmetic/SoftwareExtended.h"

#if ORTALVIN_X87_LONG_DOUBLE

#include <cstdint>
#include <cstring>

// The x87's long double and the software type share one layout: a 64-bit
// significand, then sign and exponent in 16 bits. These copy the bits
// across, so that either side can compute on the other's numbers.
namespace ortalvin {

inline SoftwareExtended softwareFrom(long double value) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + sizeof significand,
                sizeof signAndExponent);
    return SoftwareExtended::fromBits(signAndExponent, significand);
}

inline long double longDoubleFrom(SoftwareExtended value) {
    const std::uint64_t significand = value.significand();
    const std::uint16_t signAndExponent = value.signAndExponent();
    long double result = 0;
    std::memcpy(&result, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&result) + sizeof significand, &signAndExponent,
                sizeof signAndExponent);
    return result;
}

} // namespace ortalvin

#endif
