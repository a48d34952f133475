#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/ExponentialParts.h"
#include "arithmetic/private/SoftwareExtendedRounding.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// e^x by Ziv's method: computed at a precision with a proven error bound,
// and again at twice the precision until no number within that bound
// rounds the other way. e^x of a nonzero dyadic x is transcendental, never
// a halfway point, so the loop ends.

namespace ortalvin::softwareExponential {

namespace {

// An unsigned fixed-point number in 64-bit words, the least significant
// first: the top word is the whole part, the others the fraction.
using Fixed = std::vector<std::uint64_t>;

Fixed sum(const Fixed& a, const Fixed& b) {
    Fixed result(a.size());
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t partial = a[i] + carry;
        result[i] = partial + b[i];
        carry = (partial < carry ? 1 : 0) + (result[i] < partial ? 1 : 0);
    }
    return result;
}

// For a ≥ b.
Fixed difference(const Fixed& a, const Fixed& b) {
    Fixed result(a.size());
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t partial = a[i] - borrow;
        result[i] = partial - b[i];
        borrow = (a[i] < borrow ? 1 : 0) + (partial < b[i] ? 1 : 0);
    }
    return result;
}

bool less(const Fixed& a, const Fixed& b) {
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

bool isZero(const Fixed& a) {
    for (const std::uint64_t word : a) {
        if (word != 0) {
            return false;
        }
    }
    return true;
}

// The product at the same scale, the fraction cut off: below the exact one
// by less than a unit.
Fixed product(const Fixed& a, const Fixed& b) {
    const std::size_t words = a.size();
    std::vector<std::uint64_t> full(2 * words + 1);
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < words; ++j) {
            const UInt128 partial =
                multiply(a[i], b[j]) + UInt128{0, full[i + j]} + UInt128{0, carry};
            full[i + j] = partial.low;
            carry = partial.high;
        }
        full[i + words] = carry;
    }
    return Fixed(full.begin() + static_cast<std::ptrdiff_t>(words - 1),
                 full.begin() + static_cast<std::ptrdiff_t>(2 * words - 1));
}

// Exact, for a product that fits.
Fixed timesSmall(const Fixed& a, std::uint64_t factor) {
    Fixed result(a.size());
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const UInt128 partial = multiply(a[i], factor) + UInt128{0, carry};
        result[i] = partial.low;
        carry = partial.high;
    }
    return result;
}

// Cut off: below the exact quotient by less than a unit.
Fixed dividedBySmall(const Fixed& a, std::uint64_t divisor) {
    Fixed result(a.size());
    std::uint64_t rest = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        result[i] = quotient({rest, a[i]}, divisor).low;
        rest = a[i] - result[i] * divisor;
    }
    return result;
}

Fixed withBit(std::size_t words, int bit) {
    Fixed result(words);
    result[static_cast<std::size_t>(bit / 64)] = 1ull << (bit % 64);
    return result;
}

// |x| exactly, with fractionBits bits of fraction.
Fixed magnitudeOf(const softwareExtended::Unpacked& x, std::size_t words, int fractionBits) {
    Fixed result(words);
    const int lowest = fractionBits + x.exponent - 63;
    const auto word = static_cast<std::size_t>(lowest / 64);
    const int offset = lowest % 64;
    result[word] = x.significand << offset;
    if (offset != 0) {
        result[word + 1] = x.significand >> (64 - offset);
    }
    return result;
}

// ln 2 = Σ 1/(k · 2^k), below it by at most fractionBits + 1 units.
Fixed ln2(std::size_t words, int fractionBits) {
    Fixed result(words);
    for (int k = 1; k <= fractionBits; ++k) {
        result = sum(result, dividedBySmall(withBit(words, fractionBits - k),
                                            static_cast<std::uint64_t>(k)));
    }
    return result;
}

int leadingBit(const Fixed& a) {
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != 0) {
            return static_cast<int>(i) * 64 + 63 - std::countl_zero(a[i]);
        }
    }
    return -1;
}

// The bits [lowest, lowest + 128) of a, as one 128-bit number.
UInt128 bitsFrom(const Fixed& a, int lowest) {
    UInt128 result;
    for (int bit = lowest + 127; bit >= lowest; --bit) {
        const auto word = static_cast<std::size_t>(bit / 64);
        result = shiftedLeft(result, 1);
        result.low |= (a[word] >> (bit % 64)) & 1;
    }
    return result;
}

Fixed lowBits(const Fixed& a, int count) {
    Fixed result(a.size());
    for (int bit = 0; bit < count; ++bit) {
        const auto word = static_cast<std::size_t>(bit / 64);
        result[word] |= a[word] & (1ull << (bit % 64));
    }
    return result;
}

} // namespace

// e^x = e^y · 2^k with y = x − k · ln2 in (0, 1.8), e^y by its Taylor
// series, every step cut off, with the bound of what that costs.
PreciseApproximation preciseApproximation(const softwareExtended::Unpacked& x, int fractionBits) {
    const std::size_t words = static_cast<std::size_t>(fractionBits / 64) + 1;
    const double approximateX = std::ldexp(static_cast<double>(x.significand), x.exponent - 63);
    // ⌊x / ln2⌋ − 1, give or take one: y lies in (0, 2.5 · ln2).
    const auto k = static_cast<std::int64_t>(
                       std::floor((x.negative ? -approximateX : approximateX) / std::log(2.0))) -
                   1;
    const Fixed magnitude = magnitudeOf(x, words, fractionBits);
    const Fixed multiple =
        timesSmall(ln2(words, fractionBits), static_cast<std::uint64_t>(k < 0 ? -k : k));
    Fixed y;
    if (x.negative) {
        y = difference(multiple, magnitude);
    } else if (k < 0) {
        y = sum(magnitude, multiple);
    } else {
        y = difference(magnitude, multiple);
    }

    const Fixed one = withBit(words, fractionBits);
    Fixed power = one;
    Fixed term = one;
    std::uint64_t terms = 0;
    while (!isZero(term)) {
        ++terms;
        term = dividedBySmall(product(term, y), terms);
        power = sum(power, term);
    }
    // Each term is off by under 5 units, the tail after the last by under
    // 12, and y's error of |k| · (fractionBits + 1) units grows with e^y < 6.
    const auto absoluteK = static_cast<std::uint64_t>(k < 0 ? -k : k);
    const std::uint64_t errorBound =
        8 * (terms + 2 + (absoluteK + 1) * static_cast<std::uint64_t>(fractionBits + 1));
    return {power, static_cast<int>(k), errorBound};
}

namespace {

struct Attempt {
    bool decided = false;
    SoftwareExtended result;
};

Attempt attemptAt(const softwareExtended::Unpacked& x, int fractionBits) {
    const PreciseApproximation precise = preciseApproximation(x, fractionBits);
    const Fixed& power = precise.words;
    const std::size_t words = power.size();
    const int leading = leadingBit(power);
    const int exponent = precise.powerOfTwo + leading - fractionBits;
    const UInt128 top = bitsFrom(power, leading - 127);
    // The bits past the top 128 are never all zero where the rounding is
    // decided: e^x is not dyadic, and within the bound of a dyadic the
    // rounding is not decided.
    const SoftwareExtended result =
        softwareExtended::rounded(false, exponent, {top.high, top.low | 1});
    const int biased = exponent + SoftwareExtended::exponentBias;
    if (biased < -63) {
        return {true, result};
    }
    const int kept = 64 - (biased < 1 ? 1 - biased : 0);
    const int dropped = leading + 1 - kept;
    const Fixed below = lowBits(power, dropped);
    const Fixed half = withBit(words, dropped - 1);
    const Fixed distance = less(below, half) ? difference(half, below) : difference(below, half);
    Fixed bound(words);
    bound[0] = precise.errorBound;
    return {less(bound, distance), result};
}

} // namespace

SoftwareExtended exactExponential(const softwareExtended::Unpacked& x) {
    for (int fractionBits = 192;; fractionBits *= 2) {
        const Attempt attempt = attemptAt(x, fractionBits);
        if (attempt.decided) {
            return attempt.result;
        }
    }
}

} // namespace ortalvin::softwareExponential
