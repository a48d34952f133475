#pragma once

#include "plot/SoftwareExtended.h"

#include <cstdint>
#include <cstring>
#include <string>

// The x87's long double and the software type share one layout: a 64-bit
// significand, then sign and exponent in 16 bits.
namespace ortalvin::test {

inline SoftwareExtended softwareFrom(long double value) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + sizeof significand,
                sizeof signAndExponent);
    return SoftwareExtended::fromBits(signAndExponent, significand);
}

inline long double hardwareFrom(std::uint16_t signAndExponent, std::uint64_t significand) {
    long double value = 0;
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + sizeof significand, &signAndExponent,
                sizeof signAndExponent);
    return value;
}

inline long double hardwareFrom(SoftwareExtended value) {
    return hardwareFrom(value.signAndExponent(), value.significand());
}

inline bool sameBits(long double hardware, SoftwareExtended software) {
    const SoftwareExtended asSoftware = softwareFrom(hardware);
    return asSoftware.signAndExponent() == software.signAndExponent() &&
           asSoftware.significand() == software.significand();
}

// "3fff:8000000000000000" for 1.
std::string bitsText(SoftwareExtended value);

inline std::string bitsText(long double value) {
    return bitsText(softwareFrom(value));
}

} // namespace ortalvin::test
