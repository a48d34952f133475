#include "ExtendedOperands.h"

#include "X87Bits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace ortalvin::test {

namespace {

constexpr std::uint64_t integerBit = 1ull << 63;
constexpr int bias = 16383;

// A finite value from sign, unbiased exponent and significand; below the
// normal range the exponent field is 0 and the significand is shifted down.
long double finite(std::uint16_t sign, int exponent, std::uint64_t significand) {
    significand |= integerBit;
    int biased = exponent + bias;
    if (biased <= 0) {
        const int shift = 1 - biased;
        significand = shift >= 64 ? 0 : significand >> shift;
        biased = 0;
    }
    return hardwareFrom(static_cast<std::uint16_t>(sign | biased), significand);
}

} // namespace

long double ExtendedOperands::special() {
    constexpr double smallestDouble = std::numeric_limits<double>::denorm_min();
    const std::array<long double, 23> values = {
        0.0L,
        std::numeric_limits<long double>::infinity(),
        hardwareFrom(0x7FFF, 0xC000000000000000),               // quiet NaN, no payload
        hardwareFrom(0x7FFF, 0xC000000000000000 | bits() >> 2), // quiet, payload
        hardwareFrom(0x7FFF, integerBit | 1 | bits() >> 2),     // signalling
        hardwareFrom(0x0000, 1),                                // smallest subnormal
        hardwareFrom(0x0000, integerBit - 1),                   // largest subnormal
        hardwareFrom(0x0001, integerBit),                       // smallest normal
        std::numeric_limits<long double>::max(),
        1.0L,
        0.5L,
        1.5L,
        2.5L,
        0x1p63L,
        0x1p64L,
        0x1p64L - 1,
        smallestDouble,
        smallestDouble / 2,
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        0x1p1024L - 0x1p970L, // rounds to ∞ as a double
        0x1p1024L - 0x1p970L - 0x1p960L,
        0x1p-16382L,
    };
    const long double value = values[below(values.size())];
    return sign() != 0 ? -value : value;
}

long double ExtendedOperands::any() {
    switch (below(16)) {
    case 0:
        return special();
    case 1: // every exponent field, 0x7FFF included
        return finite(sign(), static_cast<int>(below(0x8000)) - bias, bits());
    case 2: // around the subnormals
        return finite(sign(), static_cast<int>(below(200)) - bias - 100, bits());
    case 3: // around the largest numbers
        return finite(sign(), bias - static_cast<int>(below(100)), bits());
    case 4: // few significand bits, so that results are often exact or ties
        return finite(sign(), static_cast<int>(below(160)) - 80, bits() << below(64));
    case 5: // around the double range's ends
        return finite(sign(), (below(2) != 0 ? 1023 : -1074) + static_cast<int>(below(80)) - 40,
                      bits());
    default: // the magnitudes the plot works with
        return finite(sign(), static_cast<int>(below(140)) - 70, bits());
    }
}

long double ExtendedOperands::partnerFor(long double first) {
    switch (below(8)) {
    case 0: { // within a few units, either sign: cancellation
        const long double towards = below(2) != 0 ? std::numeric_limits<long double>::infinity()
                                                  : -std::numeric_limits<long double>::infinity();
        long double near = first;
        for (auto steps = below(3); steps > 0; --steps) {
            near = std::nextafter(near, towards);
        }
        return sign() != 0 ? -near : near;
    }
    case 1: // a power of two away, distances around a word's width
        return std::ldexp(first, static_cast<int>(below(140)) - 70) *
               (1 + static_cast<long double>(below(4)) * 0x1p-63L);
    case 2:
        return finite(
            sign(), softwareFrom(first).biasedExponent() - bias + static_cast<int>(below(130)) - 65,
            bits());
    default:
        return any();
    }
}

long double ExtendedOperands::nearDoubleTie() {
    // The double keeps the top 53 bits, fewer below 2^-1022, none below
    // 2^-1075; the tie sits one bit below the last bit kept.
    const int exponent =
        below(4) == 0 ? 1023 - static_cast<int>(below(3)) : -1022 - static_cast<int>(below(60));
    const int keptBits = exponent >= -1022 ? 53 : std::max(0, 53 - (-1022 - exponent));
    const int tieBit = 63 - keptBits;
    std::uint64_t significand = bits() | integerBit;
    const std::uint64_t lowerBits = (1ull << tieBit) - 1;
    significand = (significand & ~lowerBits & ~(1ull << tieBit)) | 1ull << tieBit;
    significand += below(3) - 1; // the tie, or one unit either side
    return finite(sign(), exponent, significand);
}

long double ExtendedOperands::nearHalf() {
    if (below(4) == 0) {
        return any();
    }
    // Exponents −1 … 62 leave 64 … 1 fraction bits; the half is the top one.
    const int exponent = static_cast<int>(below(64)) - 1;
    const int halfBit = 62 - exponent;
    std::uint64_t significand = bits() | integerBit;
    const std::uint64_t belowHalf = (1ull << halfBit) - 1;
    significand = (significand & ~belowHalf) | 1ull << halfBit;
    significand &= below(2) != 0 ? ~std::uint64_t{0} : ~(1ull << halfBit);
    significand += below(3) - 1;
    return finite(sign(), exponent, significand);
}

double ExtendedOperands::anyDouble() {
    const std::uint64_t pattern = bits();
    switch (below(4)) {
    case 0: // subnormal
        return std::bit_cast<double>(pattern & 0x800FFFFFFFFFFFFF);
    case 1: // ∞ and NaN
        return std::bit_cast<double>(pattern | 0x7FF0000000000000);
    default:
        return std::bit_cast<double>(pattern);
    }
}

std::int64_t ExtendedOperands::anyInt64() {
    const auto value = static_cast<std::int64_t>(bits() >> below(64));
    return below(2) != 0 ? value : -value;
}

long double ExtendedOperands::withinInt32() {
    return finite(sign(), static_cast<int>(below(33)) - 2, bits());
}

} // namespace ortalvin::test
