#include "SweepSize.h"
#include "arithmetic/UInt128.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace ortalvin::test {
namespace {

// The compiler's own 128-bit type, where it has one, as the reference.
__extension__ typedef unsigned __int128 Reference;

Reference reference(UInt128 value) {
    return static_cast<Reference>(value.high) << 64 | value.low;
}

// Word values with runs of ones and zeros at both ends, where carries go
// furthest, then random ones.
std::uint64_t operandFrom(std::mt19937_64& random) {
    switch (random() % 4) {
    case 0:
        return ~std::uint64_t{0} >> (random() % 64);
    case 1:
        return ~std::uint64_t{0} << (random() % 64);
    default:
        return random();
    }
}

TEST(UInt128, theProductInHalvesIsTheFullProduct) {
    std::mt19937_64 random(128);
    for (long i = 0; i < sweepCount(1'000'000); ++i) {
        const std::uint64_t a = operandFrom(random);
        const std::uint64_t b = operandFrom(random);
        ASSERT_EQ(reference(multiplyInHalves(a, b)), static_cast<Reference>(a) * b)
            << a << " · " << b;
    }
    EXPECT_EQ(reference(multiplyInHalves(0, ~std::uint64_t{0})), 0u);
}

TEST(UInt128, divisionGivesQuotientAndRemainder) {
    std::mt19937_64 random(64);
    for (long i = 0; i < sweepCount(1'000'000); ++i) {
        const std::uint64_t divisor = operandFrom(random) | 1ull << 63;
        const UInt128 numerator{operandFrom(random) % divisor, operandFrom(random)};
        for (const Division division :
             {divide(numerator, divisor), divideInDigits(numerator, divisor)}) {
            ASSERT_EQ(division.quotient, reference(numerator) / divisor)
                << numerator.high << ":" << numerator.low << " / " << divisor;
            ASSERT_EQ(division.remainder, reference(numerator) % divisor);
        }
    }
}

// Any divisor, any numerator, the quotient past 64 bits included: the
// canvas divides products of two 33-bit spans this way.
TEST(UInt128, quotientOfAnyNumeratorByAnyDivisor) {
    std::mt19937_64 random(33);
    for (long i = 0; i < sweepCount(1'000'000); ++i) {
        const std::uint64_t divisor =
            std::max<std::uint64_t>(operandFrom(random) >> (random() % 64), 1);
        const UInt128 numerator{operandFrom(random) >> (random() % 64), operandFrom(random)};
        ASSERT_EQ(reference(quotient(numerator, divisor)), reference(numerator) / divisor)
            << numerator.high << ":" << numerator.low << " / " << divisor;
    }
    EXPECT_EQ(reference(quotient({~std::uint64_t{0}, ~std::uint64_t{0}}, 1)), ~Reference{0});
}

} // namespace
} // namespace ortalvin::test
