#pragma once

#include "arithmetic/ExtendedBits.h"
#include "arithmetic/SoftwareExtended.h"

#include <compare>
#include <cstdint>
#include <string>

namespace ortalvin::test {

inline long double hardwareFrom(SoftwareExtended value) {
    return longDoubleFrom(value);
}

inline long double hardwareFrom(std::uint16_t signAndExponent, std::uint64_t significand) {
    return longDoubleFrom(SoftwareExtended::fromBits(signAndExponent, significand));
}

inline bool sameBits(long double hardware, SoftwareExtended software) {
    const SoftwareExtended asSoftware = softwareFrom(hardware);
    return asSoftware.signAndExponent() == software.signAndExponent() &&
           asSoftware.significand() == software.significand();
}

// How the x87 orders a and b, NaN unordered.
inline std::partial_ordering hardwareOrder(long double a, long double b) {
    if (a < b) {
        return std::partial_ordering::less;
    }
    if (a > b) {
        return std::partial_ordering::greater;
    }
    return a == b ? std::partial_ordering::equivalent : std::partial_ordering::unordered;
}

// "3fff:8000000000000000" for 1.
std::string bitsText(SoftwareExtended value);

inline std::string bitsText(long double value) {
    return bitsText(softwareFrom(value));
}

} // namespace ortalvin::test
