#pragma once

#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/LayerOnly.h"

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

// The x87's answer to an invalid operation, the "real indefinite".
inline constexpr SoftwareExtended defaultNaN =
    SoftwareExtended::fromBits(0xFFFF, SoftwareExtended::integerBit | SoftwareExtended::quietBit);

constexpr SoftwareExtended quieted(SoftwareExtended nan) {
    return SoftwareExtended::fromBits(nan.signAndExponent(),
                                      nan.significand() | SoftwareExtended::quietBit);
}

} // namespace ortalvin::softwareExtended
