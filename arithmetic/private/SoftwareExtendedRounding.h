#pragma once

#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"

#include <cstdint>

// The steps every operation of the software extended type shares: taking a
// finite number apart, and the one rounding that puts a result together.
namespace ortalvin::softwareExtended {

// A finite nonzero number as significand · 2^(exponent − 63), with the
// significand's top bit set, subnormals included.
struct Unpacked {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

Unpacked unpacked(SoftwareExtended x);

// significand · 2^(exponent − 127), significand's top bit set, rounded to
// nearest with ties to even: at 64 bits, or where the subnormals end;
// beyond the largest number it is ±∞. The low word's lowest bit stands for
// every bit that a caller already dropped.
SoftwareExtended rounded(bool negative, int exponent, UInt128 significand);

// The x87's answer to an invalid operation, the "real indefinite".
inline constexpr SoftwareExtended defaultNaN =
    SoftwareExtended::fromBits(0xFFFF, SoftwareExtended::integerBit | SoftwareExtended::quietBit);

constexpr SoftwareExtended quieted(SoftwareExtended nan) {
    return SoftwareExtended::fromBits(nan.signAndExponent(),
                                      nan.significand() | SoftwareExtended::quietBit);
}

} // namespace ortalvin::softwareExtended
