#include "arithmetic/SoftwareExtended.h"

#include "arithmetic/UInt128.h"
#include "arithmetic/private/SoftwareExtendedRounding.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace ortalvin {

using softwareExtended::defaultNaN;
using softwareExtended::quieted;
using softwareExtended::rounded;
using softwareExtended::roundsUp;
using softwareExtended::Unpacked;
using softwareExtended::unpacked;

namespace softwareExtended {

Unpacked unpacked(SoftwareExtended x) {
    const int biased = x.biasedExponent();
    if (biased == 0) {
        const int shift = std::countl_zero(x.significand());
        return {x.isNegative(), 1 - SoftwareExtended::exponentBias - shift,
                x.significand() << shift};
    }
    return {x.isNegative(), biased - SoftwareExtended::exponentBias, x.significand()};
}

Operand operandFrom(SoftwareExtended x) {
    const Unpacked value = unpacked(x);
    return {value.negative ? SoftwareExtended::signBit : std::uint16_t{0},
            value.exponent + SoftwareExtended::exponentBias, value.significand};
}

// At 64 bits, or where the subnormals end; beyond the largest number it is
// ±∞. The low word's lowest bit stands for every bit a caller already
// dropped.
SoftwareExtended rounded(bool negative, int exponent, UInt128 significand) {
    const std::uint16_t sign = negative ? SoftwareExtended::signBit : 0;
    int biased = exponent + SoftwareExtended::exponentBias;
    if (biased <= 0) {
        // Subnormal: the significand loses as many bits as the exponent lacks.
        significand = shiftedRightSticky(significand, 1 - biased);
        biased = 0;
    }
    std::uint64_t kept = significand.high;
    if (roundsUp(kept, significand.low)) {
        ++kept;
        if (kept == 0) {
            kept = SoftwareExtended::integerBit;
            ++biased;
        } else if (biased == 0 && (kept & SoftwareExtended::integerBit) != 0) {
            // Rounded up from the largest subnormal to the smallest normal.
            biased = 1;
        }
    }
    if (biased >= SoftwareExtended::exponentMask) {
        return SoftwareExtended::fromBits(sign | SoftwareExtended::exponentMask,
                                          SoftwareExtended::integerBit);
    }
    return SoftwareExtended::fromBits(sign | static_cast<std::uint16_t>(biased), kept);
}

} // namespace softwareExtended

namespace {

SoftwareExtended infinity(bool negative) {
    return SoftwareExtended::fromBits((negative ? SoftwareExtended::signBit : 0) |
                                          SoftwareExtended::exponentMask,
                                      SoftwareExtended::integerBit);
}

SoftwareExtended zero(bool negative) {
    return SoftwareExtended::fromBits(negative ? SoftwareExtended::signBit : 0, 0);
}

// A whole number from its sign and a magnitude of up to 64 bits.
SoftwareExtended wholeNumber(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) {
        return zero(negative);
    }
    const int shift = std::countl_zero(magnitude);
    return SoftwareExtended::fromBits(
        (negative ? SoftwareExtended::signBit : 0) |
            static_cast<std::uint16_t>(63 - shift + SoftwareExtended::exponentBias),
        magnitude << shift);
}

// A finite number as the x87 writes it: a pseudo-denormal's value at
// exponent 1, where its integer bit belongs.
SoftwareExtended asWritten(SoftwareExtended x) {
    if (x.biasedExponent() == 0 && (x.significand() & SoftwareExtended::integerBit) != 0) {
        return SoftwareExtended::fromBits(x.signAndExponent() | 1, x.significand());
    }
    return x;
}

bool eitherInvalid(SoftwareExtended a, SoftwareExtended b) {
    return a.isInvalidOperand() || b.isInvalidOperand();
}

// With two NaNs the x87 keeps a quiet one over a signalling one, then the
// larger significand, then the positive sign.
SoftwareExtended nanResult(SoftwareExtended a, SoftwareExtended b) {
    if (!b.isNaN()) {
        return quieted(a);
    }
    if (!a.isNaN()) {
        return quieted(b);
    }
    const bool aQuiet = (a.significand() & SoftwareExtended::quietBit) != 0;
    const bool bQuiet = (b.significand() & SoftwareExtended::quietBit) != 0;
    if (aQuiet != bQuiet) {
        return quieted(aQuiet ? a : b);
    }
    if (a.significand() != b.significand()) {
        return quieted(a.significand() > b.significand() ? a : b);
    }
    return quieted(a.isNegative() ? b : a);
}

// ⌊√n⌋ for 2^126 ≤ n < 2^128: a double's guess, one Newton step on the
// remainder, then exact corrections of a unit or two.
std::uint64_t integerSquareRoot(UInt128 n) {
    constexpr double wordScale = 0x1p64;
    const auto asDouble = [](UInt128 value) {
        return static_cast<double>(value.high) * wordScale + static_cast<double>(value.low);
    };
    const double guess = std::sqrt(asDouble(n));
    std::uint64_t root = guess >= wordScale ? ~std::uint64_t{0} : static_cast<std::uint64_t>(guess);
    const UInt128 square = multiply(root, root);
    const double twiceRoot = 2.0 * static_cast<double>(root);
    if (square < n) {
        // The root may lie just below 2^64, where a step of 1 would wrap.
        const auto step = static_cast<std::uint64_t>(asDouble(n - square) / twiceRoot);
        root = step > ~root ? ~std::uint64_t{0} : root + step;
    } else {
        root -= static_cast<std::uint64_t>(asDouble(square - n) / twiceRoot);
    }
    while (n < multiply(root, root)) {
        --root;
    }
    while (root != ~std::uint64_t{0} && !(n < multiply(root + 1, root + 1))) {
        ++root;
    }
    return root;
}

} // namespace

namespace softwareExtended {

SoftwareExtended generalSum(SoftwareExtended a, SoftwareExtended b) {
    if (eitherInvalid(a, b)) {
        return defaultNaN;
    }
    if (a.isNaN() || b.isNaN()) {
        return nanResult(a, b);
    }
    if (a.isInfinity()) {
        return b.isInfinity() && a.isNegative() != b.isNegative() ? defaultNaN : a;
    }
    if (b.isInfinity()) {
        return b;
    }
    if (a.isZero()) {
        return b.isZero() ? zero(a.isNegative() && b.isNegative()) : asWritten(b);
    }
    if (b.isZero()) {
        return asWritten(a);
    }
    Operand x = operandFrom(a);
    Operand y = operandFrom(b);
    if (x.biased < y.biased || (x.biased == y.biased && x.significand < y.significand)) {
        std::swap(x, y);
    }
    return orderedSumOf(x, y);
}

// A NaN keeps its sign: only numbers are negated.
SoftwareExtended generalDifference(SoftwareExtended a, SoftwareExtended b) {
    if (eitherInvalid(a, b)) {
        return defaultNaN;
    }
    if (a.isNaN() || b.isNaN()) {
        return nanResult(a, b);
    }
    return a + -b;
}

SoftwareExtended generalProduct(SoftwareExtended a, SoftwareExtended b) {
    if (eitherInvalid(a, b)) {
        return defaultNaN;
    }
    if (a.isNaN() || b.isNaN()) {
        return nanResult(a, b);
    }
    const bool negative = a.isNegative() != b.isNegative();
    if (a.isInfinity() || b.isInfinity()) {
        return a.isZero() || b.isZero() ? defaultNaN : infinity(negative);
    }
    if (a.isZero() || b.isZero()) {
        return zero(negative);
    }
    return productOf(operandFrom(a), operandFrom(b));
}

SoftwareExtended generalQuotient(SoftwareExtended a, SoftwareExtended b) {
    if (eitherInvalid(a, b)) {
        return defaultNaN;
    }
    if (a.isNaN() || b.isNaN()) {
        return nanResult(a, b);
    }
    const bool negative = a.isNegative() != b.isNegative();
    if (a.isInfinity()) {
        return b.isInfinity() ? defaultNaN : infinity(negative);
    }
    if (b.isInfinity()) {
        return zero(negative);
    }
    if (b.isZero()) {
        return a.isZero() ? defaultNaN : infinity(negative);
    }
    if (a.isZero()) {
        return zero(negative);
    }
    return quotientOf(operandFrom(a), operandFrom(b));
}

} // namespace softwareExtended

SoftwareExtended sqrt(SoftwareExtended x) {
    if (x.isInvalidOperand()) {
        return defaultNaN;
    }
    if (x.isNaN()) {
        return quieted(x);
    }
    if (x.isZero()) {
        return x;
    }
    if (x.isNegative()) {
        return defaultNaN;
    }
    if (x.isInfinity()) {
        return x;
    }
    const Unpacked value = unpacked(x);
    // A radicand of 127 or 128 bits with an even power of two beside it.
    UInt128 radicand{value.significand, 0};
    int exponent = 0;
    if ((value.exponent & 1) != 0) {
        exponent = (value.exponent - 1) / 2;
    } else {
        radicand = shiftedRight(radicand, 1);
        exponent = value.exponent / 2;
    }
    const std::uint64_t root = integerSquareRoot(radicand);
    const UInt128 remainder = radicand - multiply(root, root);
    // The root passes r + 1/2 exactly when the remainder passes r; it
    // never lands on it.
    std::uint64_t dropped = 0;
    if (UInt128{0, root} < remainder) {
        dropped = 1ull << 63 | 1;
    } else if (!(remainder == UInt128{})) {
        dropped = 1;
    }
    return rounded(false, exponent, {root, dropped});
}

namespace softwareExtended {

double doubleBeyondNormals(Operand x) {
    constexpr int droppedBits = 64 - 53;
    constexpr int doubleBiasBelow = SoftwareExtended::exponentBias - 1023;
    const std::uint64_t sign = static_cast<std::uint64_t>(x.sign) << 48;
    int biased = x.biased - doubleBiasBelow;
    if (biased >= 0x7FF) {
        return bitCast<double>(sign | 0x7FFull << 52);
    }
    // A subnormal double keeps as many bits fewer as its exponent lacks.
    const int dropped = droppedBits + 1 - biased;
    if (dropped > 64) {
        return bitCast<double>(sign);
    }
    std::uint64_t kept = dropped == 64 ? 0 : x.significand >> dropped;
    const std::uint64_t rest =
        dropped == 64 ? x.significand : x.significand & ((1ull << dropped) - 1);
    kept += roundsUp(kept, rest, 1ull << (dropped - 1)) ? 1 : 0;
    // A carry into the integer bit makes it the smallest normal.
    return bitCast<double>(sign | kept);
}

double generalDouble(SoftwareExtended x) {
    if (x.isInvalidOperand()) {
        x = defaultNaN;
    }
    constexpr int droppedBits = 64 - 53;
    const std::uint64_t sign = x.isNegative() ? 1ull << 63 : 0;
    if (x.biasedExponent() == SoftwareExtended::exponentMask) {
        constexpr std::uint64_t doubleInfinity = 0x7FFull << 52;
        if (x.isInfinity()) {
            return bitCast<double>(sign | doubleInfinity);
        }
        constexpr std::uint64_t doubleQuietBit = 1ull << 51;
        return bitCast<double>(sign | doubleInfinity | doubleQuietBit |
                               (x.significand() & ~SoftwareExtended::integerBit) >> droppedBits);
    }
    if (x.isZero()) {
        return bitCast<double>(sign);
    }
    return doubleOf(operandFrom(x));
}

} // namespace softwareExtended

SoftwareExtended::operator std::int32_t() const {
    constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
    if (isNaN() || isInfinity()) {
        return indefinite;
    }
    if (isZero()) {
        return 0;
    }
    const Unpacked value = unpacked(*this);
    if (value.exponent < 0) {
        return 0;
    }
    if (value.exponent > 31) {
        return indefinite;
    }
    // From 2^31 on only −2^31 fits, and it is the indefinite's own value.
    const std::uint64_t magnitude = value.significand >> (63 - value.exponent);
    if (magnitude >= 1ull << 31) {
        return indefinite;
    }
    const auto whole = static_cast<std::int32_t>(magnitude);
    return value.negative ? -whole : whole;
}

namespace {

// NaN (quieted), zero, ∞ and numbers from 2^63 up have no fraction to take
// off: each is its own whole number.
std::optional<SoftwareExtended> wholeAlready(SoftwareExtended x) {
    if (x.isInvalidOperand()) {
        return defaultNaN;
    }
    if (x.isNaN()) {
        return quieted(x);
    }
    if (x.isZero() || x.isInfinity() || unpacked(x).exponent >= 63) {
        return x;
    }
    return std::nullopt;
}

} // namespace

SoftwareExtended trunc(SoftwareExtended x) {
    if (const std::optional<SoftwareExtended> whole = wholeAlready(x)) {
        return *whole;
    }
    const Unpacked value = unpacked(x);
    if (value.exponent < 0) {
        return zero(value.negative);
    }
    const int fractionBits = 63 - value.exponent;
    return SoftwareExtended::fromBits(x.signAndExponent(),
                                      value.significand >> fractionBits << fractionBits);
}

SoftwareExtended nearbyint(SoftwareExtended x) {
    if (const std::optional<SoftwareExtended> whole = wholeAlready(x)) {
        return *whole;
    }
    const Unpacked value = unpacked(x);
    if (value.exponent < -1) {
        return zero(value.negative);
    }
    // Up to 64 fraction bits: round the significand at the binary point.
    const int fractionBits = 63 - value.exponent;
    const UInt128 split = shiftedRight({value.significand, 0}, fractionBits);
    std::uint64_t whole = split.high;
    if (roundsUp(whole, split.low)) {
        ++whole;
    }
    return wholeNumber(value.negative, whole);
}

} // namespace ortalvin
