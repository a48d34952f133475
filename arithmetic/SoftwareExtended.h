#pragma once

#include "arithmetic/BitCast.h"

#include <bit>
#include <compare>
#include <cstdint>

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

    // The number with these bits, laid out as the x87 stores it. Only the
    // encodings the x87 itself produces: the integer bit set exactly when
    // the exponent field is not 0.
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
    explicit operator double() const;

    // Drops the fraction; for values whose whole part fits an int32.
    explicit operator std::int32_t() const;

    constexpr SoftwareExtended operator-() const {
        return fromBits(signAndExponent_ ^ signBit, significand_);
    }

    friend SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b);
    friend SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b);
    friend SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b);
    friend SoftwareExtended operator/(SoftwareExtended a, SoftwareExtended b);

    // NaN is unordered, and −0 equals +0.
    friend constexpr std::partial_ordering operator<=>(SoftwareExtended a, SoftwareExtended b) {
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
    constexpr bool isNaN() const {
        return biasedExponent() == exponentMask && (significand_ & ~integerBit) != 0;
    }
    constexpr bool isInfinity() const {
        return biasedExponent() == exponentMask && (significand_ & ~integerBit) == 0;
    }
    constexpr int biasedExponent() const { return signAndExponent_ & exponentMask; }

  private:
    // Exponent first, then significand, as the encoding orders magnitudes.
    static constexpr std::strong_ordering magnitudeOrder(SoftwareExtended a, SoftwareExtended b) {
        if (a.biasedExponent() != b.biasedExponent()) {
            return a.biasedExponent() <=> b.biasedExponent();
        }
        return a.significand_ <=> b.significand_;
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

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
