#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace ortalvin {

// An unsigned 128-bit number as two words, with just the operations the
// software extended type needs. Sums and differences wrap around.
struct UInt128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend constexpr bool operator==(UInt128, UInt128) = default;
};

constexpr bool operator<(UInt128 a, UInt128 b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr UInt128 shiftedLeft(UInt128 value, int count) {
    if (count == 0) {
        return value;
    }
    if (count >= 128) {
        return {};
    }
    if (count >= 64) {
        return {value.low << (count - 64), 0};
    }
    return {value.high << count | value.low >> (64 - count), value.low << count};
}

constexpr UInt128 shiftedRight(UInt128 value, int count) {
    if (count == 0) {
        return value;
    }
    if (count >= 128) {
        return {};
    }
    if (count >= 64) {
        return {0, value.high >> (count - 64)};
    }
    return {value.high >> count, value.low >> count | value.high << (64 - count)};
}

// Shifted right, with every bit shifted out folded into the lowest bit, so
// that a later rounding still knows the value was not exact.
constexpr UInt128 shiftedRightSticky(UInt128 value, int count) {
    const UInt128 kept = shiftedRight(value, count);
    const bool lost = !(shiftedLeft(kept, count) == value);
    return {kept.high, kept.low | (lost ? 1 : 0)};
}

constexpr int leadingZeros(UInt128 value) {
    return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

// The full product of two words from four products of 32-bit halves, for
// compilers that offer neither of the ways below.
constexpr UInt128 multiplyInHalves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFF;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFF;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFF) + (lowHigh & 0xFFFFFFFF);
    return {aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

// The full product of two words: the one place that uses what each compiler
// offers for it. In a constant expression, for the tables, the halves.
constexpr UInt128 multiply(std::uint64_t a, std::uint64_t b) {
    if (std::is_constant_evaluated()) {
        return multiplyInHalves(a, b);
    }
// WebAssembly has the 128-bit type but no instruction for its product: it
// calls a routine for the full 128 × 128 bits, slower than the halves.
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
    // __extension__ keeps -Wpedantic quiet about the non-standard type.
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#elif defined(_MSC_VER) && defined(_M_X64)
    std::uint64_t high = 0;
    const std::uint64_t low = _umul128(a, b, &high);
    return {high, low};
#else
    return multiplyInHalves(a, b);
#endif
}

// The upper 128 bits of a 128 × 128-bit product. The low words' product is
// left out, so the result may fall short by up to two units.
inline UInt128 multiplyHigh(UInt128 a, UInt128 b) {
    const UInt128 highHigh = multiply(a.high, b.high);
    const UInt128 highLow = multiply(a.high, b.low);
    const UInt128 lowHigh = multiply(a.low, b.high);
    return highHigh + UInt128{0, highLow.high} + UInt128{0, lowHigh.high};
}

struct Division {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
};

// (numerator.high : numerator.low) / divisor for a divisor with its top bit
// set and numerator.high < divisor, so that the quotient fits a word: long
// division in 32-bit digits, each estimated by one word division and
// corrected at most twice. For compilers that offer nothing better.
inline Division divideInDigits(UInt128 numerator, std::uint64_t divisor) {
    constexpr std::uint64_t digit = 1ull << 32;
    const std::uint64_t divisorHigh = divisor >> 32;
    const std::uint64_t divisorLow = divisor & 0xFFFFFFFF;

    const auto nextDigit = [&](std::uint64_t partial, std::uint64_t nextNumeratorDigit) {
        std::uint64_t estimate = partial / divisorHigh;
        std::uint64_t rest = partial - estimate * divisorHigh;
        while (estimate >= digit || estimate * divisorLow > (rest << 32 | nextNumeratorDigit)) {
            --estimate;
            rest += divisorHigh;
            if (rest >= digit) {
                break;
            }
        }
        return estimate;
    };

    const std::uint64_t upperDigit = numerator.low >> 32;
    const std::uint64_t lowerDigit = numerator.low & 0xFFFFFFFF;
    const std::uint64_t quotientHigh = nextDigit(numerator.high, upperDigit);
    const std::uint64_t middle = (numerator.high << 32 | upperDigit) - quotientHigh * divisor;
    const std::uint64_t quotientLow = nextDigit(middle, lowerDigit);
    const std::uint64_t remainder = (middle << 32 | lowerDigit) - quotientLow * divisor;
    return {quotientHigh << 32 | quotientLow, remainder};
}

// The same division, where x86-64 does it in one instruction.
inline Division divide(UInt128 numerator, std::uint64_t divisor) {
#if defined(__GNUC__) && defined(__x86_64__)
    // The compilers would call a library routine for the general 128-bit
    // division instead.
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    asm("divq %4"
        : "=a"(quotient), "=d"(remainder)
        : "a"(numerator.low), "d"(numerator.high), "rm"(divisor));
    return {quotient, remainder};
#else
    return divideInDigits(numerator, divisor);
#endif
}

// numerator / divisor, rounded down, for any divisor but 0.
inline UInt128 quotient(UInt128 numerator, std::uint64_t divisor) {
    if (numerator.high == 0) {
        return {0, numerator.low / divisor};
    }
    const std::uint64_t high = numerator.high / divisor;
    const std::uint64_t rest = numerator.high % divisor;
    // Normalised, the divisor has its top bit set and rest · 2^64 + low keeps
    // below it times 2^64, as divide asks.
    const int shift = std::countl_zero(divisor);
    const UInt128 normalized = shiftedLeft({rest, numerator.low}, shift);
    return {high, divide(normalized, divisor << shift).quotient};
}

} // namespace ortalvin
