#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/ExponentialConstants.h"
#include "arithmetic/private/SoftwareExtendedRounding.h"

#include <cstdint>

// e^x = 2^k · 2^(j/128) · e^r, with x = (128k + j) · ln2/128 + r and
// 0 ≤ r < ln2/128, all in unsigned fixed point of 128 bits. The
// reduction keeps r to 2^-111, the table and the products to 2^-125, and
// the polynomial's truncations to about 2^-95, before the one rounding at
// 64 bits: the result is within 1 ulp, and misses the correct rounding only
// where e^x lies within 2^-95 of a halfway point.

namespace ortalvin {

namespace {

using softwareExtended::quieted;
using softwareExtended::rounded;
using softwareExtended::Unpacked;
using softwareExtended::unpacked;
namespace constants = exponentialConstants;

// |x| · 2^112 leaves 16 bits for the whole part, enough below 2^14.
constexpr int argumentScale = 112;

UInt128 fixedMagnitude(const Unpacked& x) {
    const int shift = x.exponent + argumentScale - 63;
    const UInt128 significand{0, x.significand};
    return shift >= 0 ? shiftedLeft(significand, shift) : shiftedRight(significand, -shift);
}

// count · ln2/128 · 2^112, from count · (ln2 · 2^128) in three words.
UInt128 multipleOfStep(std::uint64_t count) {
    constexpr int shift = 128 + 7 - argumentScale;
    const UInt128 upper = multiply(count, constants::ln2.high);
    const UInt128 lower = multiply(count, constants::ln2.low);
    const UInt128 middle = UInt128{0, upper.low} + UInt128{0, lower.high};
    const std::uint64_t top = upper.high + middle.high;
    return {top << (64 - shift) | middle.low >> shift,
            middle.low << (64 - shift) | lower.low >> shift};
}

struct Reduction {
    std::int32_t multiple = 0; // n = 128k + j
    UInt128 remainder;         // r · 2^112
};

Reduction reduced(const Unpacked& x) {
    const UInt128 magnitude = fixedMagnitude(x);
    const UInt128 signedX = x.negative ? UInt128{} - magnitude : magnitude;
    // ⌊|x| · 128/ln2⌋ or one less, from the top word alone.
    const auto guess =
        static_cast<std::int32_t>(multiply(magnitude.high, constants::log2e).high >> 40);
    const auto remainderFor = [&](std::int32_t multiple) {
        const UInt128 step = multipleOfStep(static_cast<std::uint64_t>(
            multiple < 0 ? -static_cast<std::int64_t>(multiple) : multiple));
        const UInt128 remainder = signedX - (multiple < 0 ? UInt128{} - step : step);
        // The truncations can leave a true 0 a few units below it.
        const bool negative = (remainder.high >> 63) != 0;
        return negative ? UInt128{} : remainder;
    };
    std::int32_t multiple = x.negative ? -guess - 1 : guess;
    UInt128 remainder = remainderFor(multiple);
    if (!(remainder < multipleOfStep(1))) {
        ++multiple;
        remainder = remainderFor(multiple);
    }
    return {multiple, remainder};
}

UInt128 dividedBySix(UInt128 value) {
    constexpr std::uint64_t six = 6;
    const std::uint64_t upper = (value.high % six) << 32 | value.low >> 32;
    const std::uint64_t lower = (upper % six) << 32 | (value.low & 0xFFFFFFFF);
    return {value.high / six, (upper / six) << 32 | lower / six};
}

// e^r · 2^126 for 0 ≤ r ≤ ln2/128, given r · 2^112: 1 + r + r²/2 + r³/6 in
// full width, the rest as r^4 times a polynomial in one word.
UInt128 exponentialOfRemainder(UInt128 remainder) {
    const UInt128 r = shiftedLeft(remainder, 22);        // r · 2^134
    const UInt128 square = multiplyHigh(r, r);           // r² · 2^140
    const UInt128 cube = multiplyHigh(square, r);        // r³ · 2^146
    const UInt128 fourth = multiplyHigh(square, square); // r^4 · 2^152

    // Σ r^(k−4)/k! · 2^68 for k = 4 … 10, on r · 2^70.
    const auto& coefficients = constants::tailCoefficients;
    std::uint64_t tail = coefficients.back();
    for (auto coefficient = coefficients.rbegin() + 1; coefficient != coefficients.rend();
         ++coefficient) {
        tail = *coefficient + (multiply(tail, r.high).high >> 6);
    }
    const UInt128 tailTerm = multiply(shiftedRight(fourth, 58).low, tail); // · 2^162

    return UInt128{1ull << 62, 0} + shiftedRight(r, 8) + shiftedRight(square, 15) +
           dividedBySix(shiftedRight(cube, 20)) + shiftedRight(tailTerm, 36);
}

// e^x for 2^-70 ≤ |x| < 2^-32. Near 1 the result lies within x²/2 of a
// halfway point, too close for the fixed point above, so e^x − 1 =
// x · (1 + x/2 + x²/6 + x³/24) is carried with 128 significant bits of
// its own before 1 is added; x^5/120 is below 2^-128 of it.
SoftwareExtended exponentialNearZero(const Unpacked& x) {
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
    // e^x − 1 is never a dyadic number, so the bits past these are never
    // all zero.
    difference.low |= 1;
    const int differenceExponent = x.exponent + 2 - leading;

    const UInt128 one{1ull << 63, 0};
    const UInt128 aligned = shiftedRightSticky(difference, -differenceExponent);
    if (!x.negative) {
        return rounded(false, 0, one + aligned);
    }
    return rounded(false, -1, shiftedLeft(one - aligned, 1));
}

} // namespace

SoftwareExtended exp(SoftwareExtended x) {
    if (x.isNaN()) {
        return quieted(x);
    }
    if (x.isInfinity()) {
        return x.isNegative() ? SoftwareExtended{} : x;
    }
    if (x.isZero()) {
        return SoftwareExtended(1);
    }
    const Unpacked value = unpacked(x);
    // From 2^14 on e^x is ∞ or 0; below 2^-70 it rounds to 1.
    if (value.exponent >= 14) {
        return value.negative ? SoftwareExtended{}
                              : SoftwareExtended::fromBits(SoftwareExtended::exponentMask,
                                                           SoftwareExtended::integerBit);
    }
    if (value.exponent < -70) {
        return SoftwareExtended(1);
    }
    if (value.exponent < -32) {
        return exponentialNearZero(value);
    }
    const Reduction reduction = reduced(value);
    const std::int32_t powerOfTwo = reduction.multiple >> 7;
    const std::int32_t tableIndex = reduction.multiple & 127;
    // 2^(j/128) · 2^127 times e^r · 2^126 gives a value in [1, 2.02) · 2^125.
    const UInt128 power = multiplyHigh(constants::powersOfTwo[static_cast<std::size_t>(tableIndex)],
                                       exponentialOfRemainder(reduction.remainder));
    const int shift = leadingZeros(power);
    return rounded(false, powerOfTwo + 2 - shift, shiftedLeft(power, shift));
}

} // namespace ortalvin
