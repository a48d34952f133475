#pragma once

#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/LayerOnly.h"
#include "arithmetic/private/SoftwareExtendedRounding.h"

#include <cstdint>
#include <vector>

// The parts of the software e^x: an approximation good to about 84 bits,
// the test of whether it decides the rounding, and the exact path for where
// it does not.
namespace ortalvin::softwareExponential {

// significand · 2^(exponent − 127), the significand's top bit set.
struct Approximation {
    int exponent = 0;
    UInt128 significand;
};

// How far the fast approximation may lie from e^x, in units of its
// significand's last bit (2^-127 of the result). The derivation is beside
// fastApproximation and exponentialOfRemainder; the comparison tests hold
// the approximation against MPFR to this bound, and fail with it set to
// 2^43. It has under one bit to spare: the derivation gives under 2^43.7
// units, and MPFR finds up to 2^43.2. A bound below the true error lets
// e^x round the wrong way without a sign; each bit above it sends twice as
// many arguments down the exact path. A change to the polynomial (its
// degree, its coefficients, their scale or the order of its products), to
// the table (its size, the entries' scale or rounding) or to the reduction
// (ln 2's words, the fixed point of r) must re-derive each term: the
// polynomial's first left-out term over the whole reduced range, r up to
// ln2/tableSize · (1 + 2^-40); the coefficients' rounding and every
// product's cut, scaled by the power of r they meet; the remainder's error
// as it moves e^r; the table entries' half unit and the final product's
// cut; then the sum in units of the result's last bit, which lies between
// 2^127 and 2^128.
inline constexpr std::uint64_t fastErrorBound = 1ull << 44;

// e^x to within fastErrorBound, for 2^-32 ≤ |x| < 2^14.
Approximation fastApproximation(const softwareExtended::Unpacked& x);

struct BoundedApproximation {
    Approximation approximation;
    std::uint64_t errorBound = 0;
};

// The approximation e^x takes first, for 2^-70 ≤ |x| < 2^14, and how far it
// may lie from e^x: the fast one, or for |x| < 2^-32 a sum of its own for
// e^x − 1 near 1, good to 2^-123.
BoundedApproximation approximation(const softwareExtended::Unpacked& x);

// Whether every number within errorBound units of the approximation rounds
// to the same extended number, subnormal results included. The rounding
// falls at 64 bits, or higher up among the subnormals; it is decided when
// the bits below lie further than the error from half a unit. Next to a
// neighbour, a number off by less rounds the same either side of it.
inline bool decidesRounding(const Approximation& approximation, std::uint64_t errorBound) {
    const int biased = approximation.exponent + SoftwareExtended::exponentBias;
    if (biased >= 1) {
        constexpr std::uint64_t half = 1ull << 63;
        return approximation.significand.low - (half - errorBound) > 2 * errorBound;
    }
    // Below half the smallest subnormal: 0, with no half to come near.
    if (biased < -63) {
        return true;
    }
    const int dropped = 65 - biased;
    const UInt128 half = shiftedLeft({0, 1}, dropped - 1);
    const UInt128 below =
        shiftedRight(shiftedLeft(approximation.significand, 128 - dropped), 128 - dropped);
    const UInt128 distance = below < half ? half - below : below - half;
    return UInt128{0, errorBound} < distance;
}

// e^x as words · 2^(powerOfTwo − fractionBits), the words a fixed-point
// number least significant first, within errorBound units of the last, for
// 2^-70 ≤ |x| < 2^14.
struct PreciseApproximation {
    std::vector<std::uint64_t> words;
    int powerOfTwo = 0;
    std::uint64_t errorBound = 0;
};

PreciseApproximation preciseApproximation(const softwareExtended::Unpacked& x, int fractionBits);

// e^x correctly rounded by working at ever higher precision until the
// rounding is decided, for 2^-70 ≤ |x| < 2^14. Slow; for the arguments
// the fast paths leave undecided.
SoftwareExtended exactExponential(const softwareExtended::Unpacked& x);

} // namespace ortalvin::softwareExponential
