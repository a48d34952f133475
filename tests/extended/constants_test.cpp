/*
 * Recomputes the fixed-point constants behind the software exponential, and its π, with MPFR at
 * 512 bits and demands equality in every bit. Each test hands nearestScaled a lambda that fills in
 * the value and the scale its constant is stored at. The resulting 128-bit integer is then
 * compared as text, so a failure shows the differing bits.
 */
#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/UInt128.h"
#include "arithmetic/private/ExponentialConstants.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <mpfr.h>
#include <numbers>
#include <string>

namespace ortalvin::test {
namespace {

namespace constants = exponentialConstants;

// The value MPFR computes, times 2^scale, rounded to the nearest whole
// number: what a fixed-point constant at that scale must hold.
UInt128 nearestScaled(const std::function<void(mpfr_t)>& compute, int scale) {
    mpfr_t value;
    mpfr_init2(value, 512);
    compute(value);
    mpfr_mul_2si(value, value, scale, MPFR_RNDN);
    mpfr_rint(value, value, MPFR_RNDN);
    mpfr_t word;
    mpfr_init2(word, 512);
    // The floor matters: rounding to nearest would carry into the high word whenever the low word
    // is 2^63 or more, and the subtraction below would turn negative. The value must lie in [0,
    // 2^128) for both words to fit.
    mpfr_div_2ui(word, value, 64, MPFR_RNDN);
    mpfr_rint_floor(word, word, MPFR_RNDN);
    const std::uint64_t high = mpfr_get_uj(word, MPFR_RNDN);
    mpfr_mul_2ui(word, word, 64, MPFR_RNDN);
    mpfr_sub(value, value, word, MPFR_RNDN);
    const std::uint64_t low = mpfr_get_uj(value, MPFR_RNDN);
    mpfr_clear(word);
    mpfr_clear(value);
    return {high, low};
}

// The zero sign and exponent are only a carrier for printing each word as a significand; no number
// is meant.
std::string text(UInt128 value) {
    return bitsText(SoftwareExtended::fromBits(0, value.high)) + " " +
           bitsText(SoftwareExtended::fromBits(0, value.low));
}

TEST(ExtendedConstants, piIsTheNearestExtendedNumber) {
    // π · 2^62 fills the 64-bit significand of an exponent of 1.
    const UInt128 nearest = nearestScaled([](mpfr_t v) { mpfr_const_pi(v, MPFR_RNDN); }, 62);
    // Only with an empty high word is the low word the whole significand, so the test stops here
    // otherwise.
    ASSERT_EQ(nearest.high, 0u);
    EXPECT_EQ(bitsText(softwarePi), bitsText(SoftwareExtended::fromBits(0x4000, nearest.low)));
    EXPECT_EQ(bitsText(softwarePi), bitsText(std::numbers::pi_v<long double>));
}

TEST(ExtendedConstants, ln2HasAllOf128Bits) {
    const UInt128 nearest = nearestScaled([](mpfr_t v) { mpfr_const_log2(v, MPFR_RNDN); }, 128);
    EXPECT_EQ(text(constants::ln2), text(nearest));
}

TEST(ExtendedConstants, log2eHasAllOf64Bits) {
    const UInt128 nearest = nearestScaled(
        [](mpfr_t v) {
            mpfr_set_ui(v, 1, MPFR_RNDN);
            mpfr_exp(v, v, MPFR_RNDN);
            mpfr_log2(v, v, MPFR_RNDN);
        },
        63);
    EXPECT_EQ(text({0, constants::log2e}), text(nearest));
}

TEST(ExtendedConstants, everyPowerOfTwoInTheTable) {
    for (int j = 0; j < constants::tableSize; ++j) {
        const UInt128 nearest = nearestScaled(
            [j](mpfr_t v) {
                mpfr_set_si(v, j, MPFR_RNDN);
                // Exact for a power-of-two table size, so only the exp2 rounds. Entries run from
                // 2^127 at j = 0 to just below 2^128.
                mpfr_div_ui(v, v, constants::tableSize, MPFR_RNDN);
                mpfr_exp2(v, v, MPFR_RNDN);
            },
            127);
        EXPECT_EQ(text(constants::powersOfTwo[static_cast<std::size_t>(j)]), text(nearest))
            << "2^(" << j << "/128)";
    }
}

TEST(ExtendedConstants, everyPolynomialCoefficient) {
    for (std::size_t i = 0; i < constants::polynomialCoefficients.size(); ++i) {
        // The table starts at 1/3!, and 2^66/6 ≈ 0.67 · 2^64 still fits one word, while a scale of
        // 67 would not.
        const unsigned k = static_cast<unsigned>(i) + 3;
        const UInt128 nearest = nearestScaled(
            [k](mpfr_t v) {
                mpfr_fac_ui(v, k, MPFR_RNDN);
                mpfr_ui_div(v, 1, v, MPFR_RNDN);
            },
            66);
        EXPECT_EQ(text({0, constants::polynomialCoefficients[i]}), text(nearest))
            << "1/" << k << "!";
    }
}

} // namespace
} // namespace ortalvin::test
