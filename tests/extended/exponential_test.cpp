#include "CaseNames.h"
#include "ExtendedOperands.h"
#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <mpfr.h>
#include <random>
#include <string>

namespace ortalvin::test {
namespace {

// e^x of the x87's format, correctly rounded: 64 bits, the format's own
// exponent range, its subnormals.
class CorrectlyRounded {
  public:
    CorrectlyRounded() {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        mpfr_init2(argument_, 64);
        mpfr_init2(result_, 64);
    }
    ~CorrectlyRounded() {
        mpfr_clear(argument_);
        mpfr_clear(result_);
    }
    CorrectlyRounded(const CorrectlyRounded&) = delete;
    CorrectlyRounded& operator=(const CorrectlyRounded&) = delete;

    long double exp(long double x) {
        mpfr_set_ld(argument_, x, MPFR_RNDN);
        const int inexact = mpfr_exp(result_, argument_, MPFR_RNDN);
        mpfr_subnormalize(result_, inexact, MPFR_RNDN);
        return mpfr_get_ld(result_, MPFR_RNDN);
    }

  private:
    mpfr_t argument_;
    mpfr_t result_;
};

// The place of a non-negative value among all the format's values, so that
// neighbours differ by one.
std::uint64_t placeOf(SoftwareExtended value) {
    const auto biased = static_cast<std::uint64_t>(value.biasedExponent());
    const std::uint64_t significand = value.significand();
    return biased == 0 ? significand : (biased - 1) * (1ull << 63) + significand;
}

std::uint64_t ulpsBetween(long double expected, SoftwareExtended actual) {
    const std::uint64_t a = placeOf(softwareFrom(expected));
    const std::uint64_t b = placeOf(actual);
    return a > b ? a - b : b - a;
}

struct Tally {
    long differing = 0;
    std::uint64_t largestUlps = 0;
    std::string largestAt;

    void add(long double x, long double expected, SoftwareExtended actual) {
        if (sameBits(expected, actual)) {
            return;
        }
        ++differing;
        const std::uint64_t ulps = ulpsBetween(expected, actual);
        if (ulps > largestUlps) {
            largestUlps = ulps;
            largestAt = bitsText(x);
        }
    }
};

std::ostream& operator<<(std::ostream& out, const Tally& tally) {
    return out << tally.differing << " differ, at most " << tally.largestUlps << " ulp"
               << (tally.largestAt.empty() ? "" : " (at " + tally.largestAt + ")");
}

struct RangeCase {
    const char* name;
    long double lower;
    long double upper;
    long operands;
};

using test::PrintTo;

class Exponential : public testing::TestWithParam<RangeCase> {};

// Random arguments with all 64 significand bits in use.
TEST_P(Exponential, staysWithinOneUlpOfTheCorrectRoundingAndOfTheX87) {
    const RangeCase& range = GetParam();
    std::mt19937_64 random(std::hash<std::string>{}(range.name));
    CorrectlyRounded correctlyRounded;
    Tally againstMpfr;
    Tally againstX87;
    for (long i = 0; i < range.operands; ++i) {
        const long double fraction = static_cast<long double>(random()) * 0x1p-64L;
        const long double x = range.lower + (range.upper - range.lower) * fraction;
        const SoftwareExtended software = exp(softwareFrom(x));
        againstMpfr.add(x, correctlyRounded.exp(x), software);
        againstX87.add(x, std::exp(x), software);
    }
    std::cout << "e^x on " << range.operands << " arguments in ["
              << static_cast<double>(range.lower) << ", " << static_cast<double>(range.upper)
              << "]: against MPFR " << againstMpfr << "; against the x87's expl " << againstX87
              << "\n";
    RecordProperty("differFromMpfr", static_cast<int>(againstMpfr.differing));
    RecordProperty("differFromExpl", static_cast<int>(againstX87.differing));
    EXPECT_LE(againstMpfr.largestUlps, 1u) << againstMpfr;
    EXPECT_LE(againstX87.largestUlps, 1u) << againstX87;
}

// The plot's exponents lie in [−600, 0]; ten million of them, in four
// shards that can run side by side. The whole domain beyond them reaches
// the subnormal results, and overflow to ∞.
INSTANTIATE_TEST_SUITE_P(
    SoftwareExtended, Exponential,
    testing::Values(RangeCase{"plotRangeFirstQuarter", -600.0L, -450.0L, 2'500'000},
                    RangeCase{"plotRangeSecondQuarter", -450.0L, -300.0L, 2'500'000},
                    RangeCase{"plotRangeThirdQuarter", -300.0L, -150.0L, 2'500'000},
                    RangeCase{"plotRangeLastQuarter", -150.0L, 0.0L, 2'500'000},
                    RangeCase{"nearZero", -0x1p-20L, 0x1p-20L, 200'000},
                    RangeCase{"wholeFiniteRange", -11500.0L, 11400.0L, 1'000'000}),
    [](const auto& info) { return info.param.name; });

// The x87 build's expl and the software e^x agree on what is not a number
// to round: NaNs come out quiet, ∞ and 0 are exact, and far enough out
// the result is ∞ or 0.
TEST(SoftwareExponential, specialArgumentsAgreeWithTheX87) {
    const long double infinity = std::numeric_limits<long double>::infinity();
    const long double cases[] = {
        0.0L,
        -0.0L,
        infinity,
        -infinity,
        hardwareFrom(0x7FFF, 0xC000000000001234),
        hardwareFrom(0xFFFF, 0x8000000000005678), // signalling
        0x1p-80L,
        -0x1p-80L,
        20000.0L,
        -20000.0L,
        std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::lowest(),
    };
    for (const long double x : cases) {
        EXPECT_EQ(bitsText(exp(softwareFrom(x))), bitsText(std::exp(x))) << bitsText(x);
    }
}

// Where e^x crosses into the subnormals, near the overflow, and next to 1,
// the software result is the correctly rounded one.
TEST(SoftwareExponential, isCorrectlyRoundedAtTheEndsOfTheRange) {
    const long double cases[] = {
        -11355.0L, -11355.137111933024L,
        -11356.0L, -11398.0L,
        -11399.4L, -11399.5L,
        -11400.0L, 11356.0L,
        11356.52L, 11356.5234062941439L,
        11357.0L,  0x1p-64L,
        -0x1p-65L, 0x1p-63L,
        -0x1p-64L,
    };
    CorrectlyRounded correctlyRounded;
    for (const long double x : cases) {
        EXPECT_EQ(bitsText(exp(softwareFrom(x))), bitsText(correctlyRounded.exp(x))) << bitsText(x);
    }
}

// Near 1, e^x lies within x²/2 of a halfway point between neighbours, and
// the power of two ±2^-65 sits right beside one: every such argument is
// correctly rounded.
TEST(SoftwareExponential, isCorrectlyRoundedNextToOne) {
    std::mt19937_64 random(65);
    CorrectlyRounded correctlyRounded;
    long differing = 0;
    for (int exponent = -75; exponent <= -28; ++exponent) {
        for (int i = 0; i < 2000; ++i) {
            const std::uint64_t significand = i == 0 ? 1ull << 63 : random() | 1ull << 63;
            const auto biased = static_cast<std::uint16_t>(exponent + 16383);
            for (const std::uint16_t sign : {0, 0x8000}) {
                const long double x = hardwareFrom(sign | biased, significand);
                if (!sameBits(correctlyRounded.exp(x), exp(softwareFrom(x)))) {
                    ++differing;
                    ADD_FAILURE() << "e^" << bitsText(x) << " is " << bitsText(exp(softwareFrom(x)))
                                  << ", correctly rounded " << bitsText(correctlyRounded.exp(x));
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace ortalvin::test
