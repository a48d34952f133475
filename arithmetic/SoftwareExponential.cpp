#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/ExponentialConstants.h"
#include "arithmetic/private/ExponentialParts.h"
#include "arithmetic/private/SoftwareExtendedRounding.h"

#include <cstdint>

// e^x = 2^k · 2^(j/128) · e^r, with x = (128k + j) · ln2/128 + r and
// 0 ≤ r < ln2/128, in unsigned fixed point. The approximation is good to
// about 2^-84, relative; where it cannot tell which way e^x rounds (about
// one argument in half a million), the exact path decides.

namespace ortalvin {

namespace softwareExponential {

namespace {

using softwareExtended::Unpacked;
namespace constants = exponentialConstants;

// |x| · 2^112 leaves 16 bits for the whole part, enough below 2^14.
constexpr int argumentScale = 112;

// count · ln2/128 · 2^112, from count · (ln2 · 2^128) in three words:
// within 1 + count · 2^-24 units of the exact value.
constexpr UInt128 multipleOfStep(std::uint64_t count) {
    constexpr int shift = 128 + 7 - argumentScale;
    const UInt128 upper = multiply(count, constants::ln2.high);
    const UInt128 lower = multiply(count, constants::ln2.low);
    const UInt128 middle = UInt128{0, upper.low} + UInt128{0, lower.high};
    const std::uint64_t top = upper.high + middle.high;
    return {top << (64 - shift) | middle.low >> shift,
            middle.low << (64 - shift) | lower.low >> shift};
}

constexpr UInt128 step = multipleOfStep(1);

struct Reduction {
    std::int32_t multiple = 0; // n = 128k + j
    UInt128 remainder;         // r · 2^112, 0 ≤ r < ln2/128 · (1 + 2^-40)
};

// For 2^-32 ≤ |x| < 2^14 every bit of x lands in the fixed point. The
// remainder is within 3 units (2^-110.4) of x − n · ln2/128.
Reduction reduced(const Unpacked& x) {
    // Shifted left by 17 to 62 places.
    const int shift = x.exponent + argumentScale - 63;
    const UInt128 magnitude{x.significand >> (64 - shift), x.significand << shift};
    // ⌊|x| · 128/ln2⌋ from the top word alone, or one off where the
    // fraction lies within 2^-40 of a whole number: the truncations make it
    // one less, log2e's rounding up one more.
    const auto guess =
        static_cast<std::int32_t>(multiply(magnitude.high, constants::log2e).high >> 40);
    // For a negative x the multiple is −guess − 1. The remainder is signed,
    // in two's complement; below 0 the multiple steps back. A multiple one
    // short leaves r within 2^-40 of a step above ln2/128, which the
    // polynomial below covers as well.
    std::int32_t multiple = x.negative ? -guess - 1 : guess;
    const UInt128 multipleValue =
        multipleOfStep(static_cast<std::uint64_t>(x.negative ? guess + 1 : guess));
    UInt128 remainder = x.negative ? multipleValue - magnitude : magnitude - multipleValue;
    if ((remainder.high >> 63) != 0) {
        --multiple;
        remainder = remainder + step;
    }
    return {multiple, remainder};
}

// e^r · 2^126 for 0 ≤ r < ln2/128 · (1 + 2^-40), given r · 2^112: 1 + r + r²/2 in full
// width, r³ · P(r) in one word, P(r) = Σ c_i r^i from the table of
// coefficients, as (c0 + c1 r) + r² (c2 + c3 r) + r^4 (c4 + c5 r) so that
// the products need not wait on each other. Below e^r by less than
// 2^-84.34: the terms from r^9/9! on leave out under 2^-86.19; P is within
// 6.6 units of 2^-66 (five products and shifts cut off, and the
// coefficients' rounding), which r³ < 2^-22.58 makes 2^-85.86; r³ is
// within 2.2 units of 2^-85, and r³ · P within 2.47 units of 2^-87 with
// its own cut, 2^-85.7; r²/2 and the sum lose under 2 units of 2^-126.
UInt128 exponentialOfRemainder(UInt128 remainder) {
    const UInt128 r = shiftedLeft(remainder, 23);  // r · 2^135, below 2^127.5
    const UInt128 high = multiply(r.high, r.high); // r.high² · 2^-128 of r²
    const std::uint64_t cross = multiply(r.high, r.low).high;
    const UInt128 square = high + UInt128{0, cross} + UInt128{0, cross};  // r² · 2^142
    const std::uint64_t fourth = multiply(square.high, square.high).high; // r^4 · 2^92

    const auto& c = constants::polynomialCoefficients;
    const auto linear = [&](std::size_t i) {
        return c[i] + (multiply(c[i + 1], r.high).high >> 7);
    };
    const std::uint64_t polynomial = linear(0) + (multiply(linear(2), square.high).high >> 14) +
                                     (multiply(linear(4), fourth).high >> 28); // P · 2^66
    const std::uint64_t cube = multiply(square.high, r.high).high;             // r³ · 2^85
    const std::uint64_t cubeTerm = multiply(cube, polynomial).high;            // r³P · 2^87

    return UInt128{1ull << 62, 0} + shiftedLeft(remainder, 14) + shiftedRight(square, 17) +
           UInt128{cubeTerm >> 25, cubeTerm << 39};
}

// The error, in units of 2^-127 of the result: e^r is below its value by
// less than 2^-84.34 (above), plus what the remainder's 3 units of 2^-112
// move it; the table's entries are within half a unit of 2^-127, and the
// product drops under 3 units of 2^-125. All told under 2^-84.3 of the
// result, which its significand's 2^127 to 2^128 turn into under 2^43.7
// units.
inline Approximation fastApproximationOf(const Unpacked& x) {
    const Reduction reduction = reduced(x);
    const std::int32_t powerOfTwo = reduction.multiple >> 7;
    const std::int32_t tableIndex = reduction.multiple & 127;
    // 2^(j/128) · 2^127 times e^r · 2^126 gives a value in [1, 2.02) · 2^125.
    const UInt128 power = multiplyHigh(constants::powersOfTwo[static_cast<std::size_t>(tableIndex)],
                                       exponentialOfRemainder(reduction.remainder));
    const int shift = leadingZeros(power);
    return {powerOfTwo + 2 - shift, shiftedLeft(power, shift)};
}

} // namespace

Approximation fastApproximation(const Unpacked& x) {
    return fastApproximationOf(x);
}

namespace {

UInt128 dividedBySix(UInt128 value) {
    constexpr std::uint64_t six = 6;
    const std::uint64_t upper = (value.high % six) << 32 | value.low >> 32;
    const std::uint64_t lower = (upper % six) << 32 | (value.low & 0xFFFFFFFF);
    return {value.high / six, (upper / six) << 32 | lower / six};
}

// How far nearOneApproximation's sum may lie from e^x, in units of 2^-127
// of the result: e^x − 1 is within 2^-123.8 of itself (the factor's four
// truncations and the term left out, the product's one), under a unit
// here, and the cut where it is aligned to 1 loses under one more, doubled
// below 1 by the shift. Decided with this margin, no bit dropped past the
// sum's 128 could round it the other way.
constexpr std::uint64_t nearOneErrorBound = 8;

// e^x for 2^-70 ≤ |x| < 2^-32. Near 1 the result often lies within x²/2 of
// a halfway point, closer than the reduction above can tell, so e^x − 1 =
// x · (1 + x/2 + x²/6 + x³/24) is carried with 128 significant bits of
// its own before 1 is added; x^4/120 is below 2^-128 of it.
Approximation nearOneApproximation(const Unpacked& x) {
    // |x| · 2^126, then the terms of the factor, each · 2^126 and signed in
    // two's complement.
    const int shift = x.exponent + 63;
    const UInt128 magnitude = shift >= 0 ? shiftedLeft({0, x.significand}, shift)
                                         : shiftedRight({0, x.significand}, -shift);
    const UInt128 square = shiftedRight(multiply(x.significand, x.significand), -2 * x.exponent);
    const UInt128 cube =
        shiftedRight(multiply(square.low, x.significand), 63 - x.exponent); // square < 2^62
    const auto signedTerm = [&](UInt128 term) { return x.negative ? UInt128{} - term : term; };
    const UInt128 factor = UInt128{1ull << 62, 0} + signedTerm(shiftedRight(magnitude, 1)) +
                           dividedBySix(square) + signedTerm(shiftedRight(dividedBySix(cube), 2));

    // |e^x − 1| = |x| · factor, 192 bits wide, kept to its top 128.
    const UInt128 upper = multiply(x.significand, factor.high);
    const UInt128 lower = multiply(x.significand, factor.low);
    const UInt128 top = upper + UInt128{0, lower.high};
    const int leading = leadingZeros(top);
    UInt128 difference = shiftedLeft(top, leading);
    if (leading > 0) {
        difference.low |= lower.low >> (64 - leading);
    }
    const int differenceExponent = x.exponent + 2 - leading;

    const UInt128 one{1ull << 63, 0};
    const UInt128 aligned = shiftedRight(difference, -differenceExponent);
    if (!x.negative) {
        return {0, one + aligned};
    }
    return {-1, shiftedLeft(one - aligned, 1)};
}

inline BoundedApproximation boundedApproximation(const Unpacked& x) {
    if (x.exponent < -32) {
        return {nearOneApproximation(x), nearOneErrorBound};
    }
    return {fastApproximationOf(x), fastErrorBound};
}

} // namespace

BoundedApproximation approximation(const Unpacked& x) {
    return boundedApproximation(x);
}

} // namespace softwareExponential

SoftwareExtended exp(SoftwareExtended x) {
    using namespace softwareExponential;
    if (x.isInvalidOperand()) {
        return softwareExtended::defaultNaN;
    }
    if (x.isNaN()) {
        return softwareExtended::quieted(x);
    }
    if (x.isInfinity()) {
        return x.isNegative() ? SoftwareExtended{} : x;
    }
    // Zero and the subnormals, as every number below 2^-70, give 1.
    if (x.biasedExponent() == 0) {
        return SoftwareExtended(1);
    }
    const softwareExtended::Unpacked value{
        x.isNegative(), x.biasedExponent() - SoftwareExtended::exponentBias, x.significand()};
    // From 2^14 on e^x is ∞ or 0; below 2^-70 it rounds to 1.
    if (value.exponent >= 14) {
        return value.negative ? SoftwareExtended{}
                              : SoftwareExtended::fromBits(SoftwareExtended::exponentMask,
                                                           SoftwareExtended::integerBit);
    }
    if (value.exponent < -70) {
        return SoftwareExtended(1);
    }
    const BoundedApproximation bounded = boundedApproximation(value);
    if (!decidesRounding(bounded.approximation, bounded.errorBound)) [[unlikely]] {
        return exactExponential(value);
    }
    // Decided, the bits below are never exactly half a unit. A normal
    // result, as every one the plot takes, is rounded without the general
    // steps.
    return softwareExtended::roundedBiased(
        0, bounded.approximation.exponent + SoftwareExtended::exponentBias,
        bounded.approximation.significand);
}

} // namespace ortalvin
