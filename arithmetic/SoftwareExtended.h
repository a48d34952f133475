#pragma once

#include "arithmetic/BitCast.h"
#include "arithmetic/UInt128.h"

#include <bit>
#include <compare>
#include <cstdint>
#include <utility>

// For the few hot paths whose call costs more than their body: the
// compilers leave them out of line by their own measure.
#if defined(__GNUC__)
#define ORTALVIN_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define ORTALVIN_ALWAYS_INLINE __forceinline
#else
#define ORTALVIN_ALWAYS_INLINE inline
#endif

namespace ortalvin {

// The x87's 80-bit extended format computed in software, for targets whose
// long double is another format: a sign, a 15-bit exponent and a 64-bit
// significand with an explicit integer bit, subnormals, ±0, ±∞ and NaN.
// Every operation rounds once, to nearest with ties to even, at 64 bits, and
// gives the x87's result bit for bit, NaNs included. e^x, which the x87
// leaves to the C library, is correctly rounded for every argument.
class SoftwareExtended {
  public:
    static constexpr std::uint16_t signBit = 0x8000;
    static constexpr std::uint16_t exponentMask = 0x7FFF;
    static constexpr int exponentBias = 16383;
    static constexpr std::uint64_t integerBit = 1ull << 63;
    static constexpr std::uint64_t quietBit = 1ull << 62;

    constexpr SoftwareExtended() = default;

    // Exact. A signalling NaN comes out quiet, as the x87 loads it.
    constexpr SoftwareExtended(double value) {
        constexpr int doubleBias = 1023;
        constexpr std::uint64_t fractionMask = (1ull << 52) - 1;
        const std::uint64_t bits = bitCast<std::uint64_t>(value);
        const std::uint16_t sign = (bits >> 63) != 0 ? signBit : 0;
        const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & fractionMask;
        if (exponent == 0x7FF) {
            signAndExponent_ = sign | exponentMask;
            significand_ = integerBit | (fraction != 0 ? quietBit : 0) | fraction << 11;
        } else if (exponent != 0) {
            signAndExponent_ =
                sign | static_cast<std::uint16_t>(exponent - doubleBias + exponentBias);
            significand_ = integerBit | fraction << 11;
        } else if (fraction != 0) {
            // A subnormal double, fraction · 2^-1074, is a normal number here.
            const int shift = std::countl_zero(fraction);
            signAndExponent_ = sign | static_cast<std::uint16_t>(63 - shift - 1074 + exponentBias);
            significand_ = fraction << shift;
        } else {
            signAndExponent_ = sign;
        }
    }

    // Exact.
    constexpr SoftwareExtended(std::int64_t value) {
        if (value == 0) {
            return;
        }
        const std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        const int shift = std::countl_zero(magnitude);
        signAndExponent_ =
            (value < 0 ? signBit : 0) | static_cast<std::uint16_t>(63 - shift + exponentBias);
        significand_ = magnitude << shift;
    }

    constexpr SoftwareExtended(std::int32_t value) : SoftwareExtended(std::int64_t{value}) {}

    // The number with these bits, laid out as the x87 stores it. Every
    // pattern is one the operations answer as the x87 does: with the
    // integer bit clear above exponent 0 (an unnormal, pseudo-infinity or
    // pseudo-NaN) it is an invalid operand, giving the default NaN; with it
    // set at exponent 0 (a pseudo-denormal) it counts at its value.
    static constexpr SoftwareExtended fromBits(std::uint16_t signAndExponent,
                                               std::uint64_t significand) {
        SoftwareExtended value;
        value.signAndExponent_ = signAndExponent;
        value.significand_ = significand;
        return value;
    }

    constexpr std::uint16_t signAndExponent() const { return signAndExponent_; }
    constexpr std::uint64_t significand() const { return significand_; }

    // Rounded once to nearest, ties to even, subnormal doubles included;
    // beyond the largest double it is ±∞.
    explicit inline operator double() const;

    // Drops the fraction. NaN and every value whose whole part is beyond
    // int32 give the x87's "integer indefinite", the smallest int32.
    explicit operator std::int32_t() const;

    constexpr SoftwareExtended operator-() const {
        return fromBits(signAndExponent_ ^ signBit, significand_);
    }

    // NaN is unordered, and −0 equals +0. Inline, as the plot checks every
    // held value against the double range.
    ORTALVIN_ALWAYS_INLINE friend constexpr std::partial_ordering operator<=>(SoftwareExtended a,
                                                                              SoftwareExtended b) {
        if (a.isNaN() || b.isNaN()) {
            return std::partial_ordering::unordered;
        }
        if (a.isZero() && b.isZero()) {
            return std::partial_ordering::equivalent;
        }
        const bool aNegative = a.isNegative();
        if (aNegative != b.isNegative()) {
            return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
        }
        return aNegative ? magnitudeOrder(b, a) : magnitudeOrder(a, b);
    }

    friend constexpr bool operator==(SoftwareExtended a, SoftwareExtended b) {
        return (a <=> b) == 0;
    }

    constexpr bool isNegative() const { return (signAndExponent_ & signBit) != 0; }
    constexpr bool isZero() const { return significand_ == 0 && biasedExponent() == 0; }
    // An invalid operand is unordered too.
    constexpr bool isNaN() const {
        return (biasedExponent() == exponentMask && (significand_ & ~integerBit) != 0) ||
               isInvalidOperand();
    }
    constexpr bool isInfinity() const {
        return biasedExponent() == exponentMask && significand_ == integerBit;
    }
    // An unnormal, pseudo-infinity or pseudo-NaN.
    constexpr bool isInvalidOperand() const {
        return biasedExponent() != 0 && (significand_ & integerBit) == 0;
    }
    constexpr int biasedExponent() const { return signAndExponent_ & exponentMask; }
    // Neither zero, subnormal, infinite nor NaN: what the operations' fast
    // paths take.
    constexpr bool isNormal() const {
        return static_cast<unsigned>(biasedExponent() - 1) < exponentMask - 1 &&
               (significand_ & integerBit) != 0;
    }

  private:
    // Exponent first, then significand, as the encoding orders magnitudes;
    // exponent 0 scales as 1 does, which puts a pseudo-denormal among the
    // smallest normals, where its value lies.
    static constexpr std::strong_ordering magnitudeOrder(SoftwareExtended a, SoftwareExtended b) {
        const int aExponent = a.biasedExponent() + (a.biasedExponent() == 0 ? 1 : 0);
        const int bExponent = b.biasedExponent() + (b.biasedExponent() == 0 ? 1 : 0);
        if (aExponent != bExponent) {
            return aExponent <=> bExponent;
        }
        return a.significand_ <=> b.significand_;
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

// The operations in every case: special values, subnormals and results
// beyond the normal range. The operators below take only the common case,
// two normal operands, themselves, inline, as the plot's inner loop calls
// them thousands of times a redraw.
namespace softwareExtended {

SoftwareExtended generalSum(SoftwareExtended a, SoftwareExtended b);
SoftwareExtended generalDifference(SoftwareExtended a, SoftwareExtended b);
SoftwareExtended generalProduct(SoftwareExtended a, SoftwareExtended b);
SoftwareExtended generalQuotient(SoftwareExtended a, SoftwareExtended b);
double generalDouble(SoftwareExtended x);

// Round to nearest, ties to even: whether the kept bits go up by one for
// the rest dropped below them, half being half a unit of the last kept bit.
// One comparison, as an odd last bit takes a tie as more than half: the
// data decide it half the time, so a branch would be mispredicted as often.
constexpr bool roundsUp(std::uint64_t kept, std::uint64_t rest, std::uint64_t half = 1ull << 63) {
    return rest > half - (kept & 1);
}

// significand · 2^(exponent − 127), the significand's top bit set, rounded
// to nearest, ties to even, wherever the result falls.
SoftwareExtended rounded(bool negative, int exponent, UInt128 significand);

// The same with the exponent biased, for a normal result without the
// general steps: a carry out of the significand raises the exponent, to ∞
// past the largest number.
inline SoftwareExtended roundedBiased(std::uint16_t sign, int biased, UInt128 significand) {
    if (biased < 1 || biased >= SoftwareExtended::exponentMask) [[unlikely]] {
        return rounded(sign != 0, biased - SoftwareExtended::exponentBias, significand);
    }
    std::uint64_t kept = significand.high;
    kept += roundsUp(kept, significand.low) ? 1 : 0;
    if (kept == 0) [[unlikely]] {
        kept = SoftwareExtended::integerBit;
        ++biased;
    }
    return SoftwareExtended::fromBits(sign | static_cast<std::uint16_t>(biased), kept);
}

// A significand shifted right by distance places into 128 bits; the bits
// beyond fold into the lowest, so that the rounding still sees them.
inline UInt128 alignedSignificand(std::uint64_t significand, int distance) {
    if (distance == 0) {
        return {significand, 0};
    }
    if (distance < 64) {
        return {significand >> distance, significand << (64 - distance)};
    }
    if (distance == 64) {
        return {0, significand};
    }
    if (distance < 128) {
        const int shift = distance - 64;
        const bool lost = (significand << (64 - shift)) != 0;
        return {0, significand >> shift | (lost ? 1 : 0)};
    }
    return {0, 1};
}

// A finite nonzero number as the operations' cores take it: its sign bit,
// its biased exponent, at or below 0 for a subnormal, and its significand
// with the top bit set.
struct Operand {
    std::uint16_t sign = 0;
    int biased = 0;
    std::uint64_t significand = 0;
};

constexpr Operand operandOf(SoftwareExtended normal) {
    return {static_cast<std::uint16_t>(normal.signAndExponent() & SoftwareExtended::signBit),
            normal.biasedExponent(), normal.significand()};
}

// The significand steps of each operation, one core for both the inline
// path of two normal operands and the general path, which takes the
// special values apart first and hands on subnormals normalized.

// x + y with |x| ≥ |y|. Within 128 bits the smaller operand keeps its 64
// bits exactly up to a distance of 64; beyond that its lost bits only
// matter as a sticky bit.
ORTALVIN_ALWAYS_INLINE SoftwareExtended orderedSumOf(Operand x, Operand y) {
    const UInt128 larger{x.significand, 0};
    const UInt128 smaller = alignedSignificand(y.significand, x.biased - y.biased);
    if (x.sign == y.sign) {
        const UInt128 total = larger + smaller;
        if (total.high < larger.high) {
            // The carry out becomes the top bit. It needs the operands
            // within 64 places of each other, where the smaller one's lowest
            // bit is 0: the bit shifted out is 0 as well.
            const UInt128 halved{total.high >> 1 | SoftwareExtended::integerBit,
                                 total.low >> 1 | total.high << 63};
            return roundedBiased(x.sign, x.biased + 1, halved);
        }
        return roundedBiased(x.sign, x.biased, total);
    }
    const UInt128 difference = larger - smaller;
    if (difference == UInt128{}) {
        return {};
    }
    const int shift = leadingZeros(difference);
    return roundedBiased(x.sign, x.biased - shift, shiftedLeft(difference, shift));
}

// The sum of two normal numbers, ordered by swapping the numbers themselves:
// two words, where the operands' three would cost the plot's sums a tenth
// more.
ORTALVIN_ALWAYS_INLINE SoftwareExtended normalSum(SoftwareExtended a, SoftwareExtended b) {
    if (a.biasedExponent() < b.biasedExponent() ||
        (a.biasedExponent() == b.biasedExponent() && a.significand() < b.significand())) {
        std::swap(a, b);
    }
    return orderedSumOf(operandOf(a), operandOf(b));
}

ORTALVIN_ALWAYS_INLINE SoftwareExtended productOf(Operand x, Operand y) {
    const int biased = x.biased + y.biased - SoftwareExtended::exponentBias;
    const UInt128 product = multiply(x.significand, y.significand);
    // Two significands in [1, 2) make a product in [1, 4): below 2 it moves
    // up a place, without a branch the data would decide.
    const int below = static_cast<int>(~product.high >> 63);
    const UInt128 normalized{product.high << below | (product.low >> 1) >> (63 - below),
                             product.low << below};
    return roundedBiased(x.sign ^ y.sign, biased + 1 - below, normalized);
}

ORTALVIN_ALWAYS_INLINE SoftwareExtended quotientOf(Operand x, Operand y) {
    // The quotient of the significands, scaled to fill a word exactly. A
    // branch, as the plot's quotients come in long runs that take the same
    // side.
    int biased = x.biased - y.biased + SoftwareExtended::exponentBias;
    UInt128 numerator{x.significand, 0};
    if (x.significand < y.significand) {
        --biased;
    } else {
        numerator = shiftedRight(numerator, 1);
    }
    const Division division = divide(numerator, y.significand);
    // The remainder decides the rest: above or below half a unit, never on
    // it, as that would take a quotient of 65 significant bits, and two
    // 64-bit significands have none but a power of two's.
    const std::uint64_t toNext = y.significand - division.remainder;
    const std::uint64_t halfBit = static_cast<std::uint64_t>(division.remainder > toNext) << 63;
    const std::uint64_t stickyBit = division.remainder != 0 ? 1 : 0;
    return roundedBiased(x.sign ^ y.sign, biased, {division.quotient, halfBit | stickyBit});
}

// Rounded once to nearest, ties to even, to a double, subnormal doubles
// included; beyond the largest double it is ±∞. Near or past either end of
// the double range, out of line.
double doubleBeyondNormals(Operand x);

ORTALVIN_ALWAYS_INLINE double doubleOf(Operand x) {
    constexpr int droppedBits = 64 - 53;
    constexpr int doubleBiasBelow = SoftwareExtended::exponentBias - 1023;
    const int biased = x.biased - doubleBiasBelow;
    if (static_cast<unsigned>(biased - 1) >= 0x7FE) [[unlikely]] {
        return doubleBeyondNormals(x);
    }
    std::uint64_t kept = x.significand >> droppedBits;
    const std::uint64_t rest = x.significand & ((1ull << droppedBits) - 1);
    kept += roundsUp(kept, rest, 1ull << (droppedBits - 1)) ? 1 : 0;
    // The kept integer bit adds one to the exponent field, and a carry out
    // of the significand one more, up to ∞.
    const std::uint64_t sign = static_cast<std::uint64_t>(x.sign) << 48;
    const auto exponentField = static_cast<std::uint64_t>(biased - 1) << 52;
    return bitCast<double>(sign | (exponentField + kept));
}

} // namespace softwareExtended

inline SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b) {
    if (!a.isNormal() || !b.isNormal()) [[unlikely]] {
        return softwareExtended::generalSum(a, b);
    }
    return softwareExtended::normalSum(a, b);
}

inline SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b) {
    if (!a.isNormal() || !b.isNormal()) [[unlikely]] {
        return softwareExtended::generalDifference(a, b);
    }
    return softwareExtended::normalSum(a, -b);
}

inline SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b) {
    if (!a.isNormal() || !b.isNormal()) [[unlikely]] {
        return softwareExtended::generalProduct(a, b);
    }
    return softwareExtended::productOf(softwareExtended::operandOf(a),
                                       softwareExtended::operandOf(b));
}

inline SoftwareExtended operator/(SoftwareExtended a, SoftwareExtended b) {
    if (!a.isNormal() || !b.isNormal()) [[unlikely]] {
        return softwareExtended::generalQuotient(a, b);
    }
    return softwareExtended::quotientOf(softwareExtended::operandOf(a),
                                        softwareExtended::operandOf(b));
}

// A normal number is rounded here; zero, a subnormal, ∞, NaN or an invalid
// operand in general.
SoftwareExtended::operator double() const {
    if (!isNormal()) [[unlikely]] {
        return softwareExtended::generalDouble(*this);
    }
    return softwareExtended::doubleOf(softwareExtended::operandOf(*this));
}

SoftwareExtended sqrt(SoftwareExtended x);
// e^x, correctly rounded, subnormal results included.
SoftwareExtended exp(SoftwareExtended x);
// Towards zero; the sign of a zero result is the argument's.
SoftwareExtended trunc(SoftwareExtended x);
// To nearest, ties to even; the sign of a zero result is the argument's.
SoftwareExtended nearbyint(SoftwareExtended x);

constexpr SoftwareExtended fabs(SoftwareExtended x) {
    return SoftwareExtended::fromBits(x.signAndExponent() & SoftwareExtended::exponentMask,
                                      x.significand());
}
constexpr bool isnan(SoftwareExtended x) {
    return x.isNaN();
}
constexpr bool isinf(SoftwareExtended x) {
    return x.isInfinity();
}

// The extended number nearest π.
inline constexpr SoftwareExtended softwarePi =
    SoftwareExtended::fromBits(0x4000, 0xC90FDAA22168C235);

} // namespace ortalvin
