#include "CaseNames.h"
#include "ExtendedOperands.h"
#include "HardCaseSearch.h"
#include "SweepSize.h"
#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"
#include "arithmetic/private/ExponentialParts.h"

#include <algorithm>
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
TEST_P(Exponential, isCorrectlyRoundedAndWithinOneUlpOfTheX87) {
    const RangeCase& range = GetParam();
    std::mt19937_64 random(std::hash<std::string>{}(range.name));
    CorrectlyRounded correctlyRounded;
    Tally againstMpfr;
    Tally againstX87;
    const long operands = sweepCount(range.operands);
    for (long i = 0; i < operands; ++i) {
        const long double fraction = static_cast<long double>(random()) * 0x1p-64L;
        const long double x = range.lower + (range.upper - range.lower) * fraction;
        const SoftwareExtended software = exp(softwareFrom(x));
        againstMpfr.add(x, correctlyRounded.exp(x), software);
        againstX87.add(x, std::exp(x), software);
    }
    std::cout << "e^x on " << operands << " arguments in [" << static_cast<double>(range.lower)
              << ", " << static_cast<double>(range.upper) << "]: against MPFR " << againstMpfr
              << "; against the x87's expl " << againstX87 << "\n";
    RecordProperty("differFromMpfr", static_cast<int>(againstMpfr.differing));
    RecordProperty("differFromExpl", static_cast<int>(againstX87.differing));
    EXPECT_EQ(againstMpfr.differing, 0) << againstMpfr;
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

struct HardCase {
    const char* name;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
    std::uint16_t resultSignAndExponent;
    std::uint64_t resultSignificand;
};

// Arguments where a wrong step shows, each with its correctly rounded e^x
// as MPFR gives it: where the first guess of the reduction's multiple was
// one off; results next to a halfway point, in the plot's range and near 1;
// and both sides of every threshold: the overflow, the subnormal results,
// the results that round to 0, the bound past which e^x is ∞ or 0 outright,
// the start of the reduction, the start of the near-one sum, and where e^x
// stops rounding to 1.
//
// The rows plotHalfwayInBlock… and nearOneHalfway{Positive,Negative}… are
// what exponential_hard_cases prints (HardCaseSearch.h): of each block of
// 2^20 arguments drawn over the plot's range, and near 1 of 4096 for each
// exponent and sign, the argument whose e^x lies nearest a halfway point.
// HardCaseSearch.findsTheTablesFirstRowsAgain runs part of that search
// again. The rows plotHalfway1 to 11 and nearOneHalfway1 to 14 come from
// an earlier search of the same kind, whose draws were not kept.
const HardCase hardCases[] = {
    {"reductionOneTooLargeBelowOne", 0xbff7, 0xb17217f7d1cf81ab, 0x3ffe, 0xfe9e115c7b8f883c},
    {"reductionOneTooLargeTwoSteps", 0xbff8, 0xb17217f7d1df79ab, 0x3ffe, 0xfd3e0c0cf4868225},
    {"reductionOneTooLargeNearTheSubnormals", 0xc00c, 0x85e2bde593e63327, 0x0fb4,
     0xffffffffffffa183},
    {"reductionOneTooSmallPositive", 0x400c, 0xadbdb776c8481714, 0x7ea8, 0xf67a416c733f76a4},
    {"plotHalfway1", 0xc008, 0x8c9fef78d37f79cd, 0x3cd3, 0xb3355d2995c2a1d0},
    {"plotHalfway2", 0xc008, 0x80729811c4ae69ab, 0x3d19, 0xd84f0874b3b690a1},
    {"plotHalfway3", 0xc006, 0xd3e62b58995c57f5, 0x3ecd, 0x9cf4dc40da83aac1},
    {"plotHalfway4", 0xc007, 0x829cb38575d72021, 0x3e86, 0x8c5ef8946f330b33},
    {"plotHalfway5", 0xc008, 0x91e82929e6afa2a9, 0x3cb5, 0x804f2f32bfb297a6},
    {"plotHalfway6", 0xc006, 0xd20339e6e7330550, 0x3ed0, 0x816a3879e38ebdc7},
    {"plotHalfway7", 0xc007, 0xc6008c2b6cc68d48, 0x3dc3, 0xce035c83bef944d7},
    {"plotHalfway8", 0xc005, 0x82049eda13c5a849, 0x3fa1, 0x943dc069361b3760},
    {"plotHalfway9", 0xc007, 0xcda2f1e135cbf0bf, 0x3dad, 0xca095f76df673136},
    {"plotHalfway10", 0xc008, 0x91d848d5b1859ad3, 0x3cb5, 0xa46f2b3d1522e7d3},
    {"plotHalfway11", 0xc005, 0xe464646208fa8b4d, 0x3f5a, 0x9834cea84ef376e2},
    {"plotHalfwayInBlock0", 0xc007, 0x9c2a6cb421a59a7b, 0x3e3c, 0xa902ecd7c374dc0b},
    {"plotHalfwayInBlock1", 0xc007, 0xc5189cfc651f7c1f, 0x3dc6, 0x9daac0155c4309f7},
    {"plotHalfwayInBlock2", 0xc006, 0xe4586409dea0784a, 0x3eb5, 0xbdad594502aceb7e},
    {"plotHalfwayInBlock3", 0xc007, 0xca4ad8ffe6298ba6, 0x3db7, 0x9e6afac5bdf5e3fb},
    {"plotHalfwayInBlock4", 0xc008, 0x801d8e62663a2a58, 0x3d1b, 0xcc34b0dfef139f9c},
    {"plotHalfwayInBlock5", 0xc007, 0xf1ea11374479cb08, 0x3d44, 0xfcf78e04eaceed94},
    {"plotHalfwayInBlock6", 0xc007, 0xabfc78600183bc56, 0x3e0e, 0xd7abd9bb8b132ea0},
    {"plotHalfwayInBlock7", 0xc008, 0x92a59636d7c775a4, 0x3cb0, 0xd4cf4f9ce160b150},
    {"plotHalfwayInBlock8", 0xc002, 0xf69e254c22abb4aa, 0x3fe8, 0xd9327aba9f298dad},
    {"plotHalfwayInBlock9", 0xc007, 0x92577aaca792c6a3, 0x3e58, 0xd6d4ff2cde706016},
    {"plotHalfwayInBlock10", 0xc004, 0xc84f533cf51f6a78, 0x3fb6, 0xd7ca649080c3bafe},
    {"nearOneHalfway1", 0x3fdf, 0xc11f6531ee4fa591, 0x3fff, 0x80000000c11f6533},
    {"nearOneHalfway2", 0xbfdf, 0xf3056754a6b34247, 0x3ffe, 0xfffffffe19f53159},
    {"nearOneHalfway3", 0x3fe0, 0x9e0edcc0fcd34d49, 0x3fff, 0x800000013c1db983},
    {"nearOneHalfway4", 0xbfe0, 0xe4546c04f74cf87e, 0x3ffe, 0xfffffffc6eae4ff2},
    {"nearOneHalfway5", 0x3fe3, 0xa42a5f87d39ae93b, 0x3fff, 0x8000000a42a5f8e7},
    {"nearOneHalfway6", 0xbfe3, 0x8e1a95d202180f5f, 0x3ffe, 0xffffffee3cad465d},
    {"nearOneHalfway7", 0x3fe7, 0xd52039de8cdb42ab, 0x3fff, 0x800000d5203a8ffc},
    {"nearOneHalfway8", 0xbfe7, 0xe694f6378f409cbc, 0x3ffe, 0xfffffe32d6153042},
    {"nearOneHalfway9", 0x3feb, 0xc1d51c773e68a856, 0x3fff, 0x80000c1d525a36f2},
    {"nearOneHalfway10", 0xbfeb, 0xb7c8aabd2e133587, 0x3ffe, 0xffffe906ebb03b38},
    {"nearOneHalfway11", 0x3fd7, 0xc178817fff6dc914, 0x3fff, 0x8000000000c17881},
    {"nearOneHalfway12", 0xbfd7, 0x989fd3c0005afe2f, 0x3ffe, 0xfffffffffecec059},
    {"nearOneHalfway13", 0x3fcd, 0xe5bdffffffffcc75, 0x3fff, 0x8000000000003970},
    {"nearOneHalfway14", 0xbfcd, 0xcefb0000000029d6, 0x3ffe, 0xffffffffffff9883},
    {"nearOneHalfwayPositive20", 0x3feb, 0x81057848226cbd02, 0x3fff, 0x8000081057c588ac},
    {"nearOneHalfwayNegative20", 0xbfeb, 0x8b13baee6eb8e5d2, 0x3ffe, 0xffffee9d89394f03},
    {"nearOneHalfwayPositive24", 0x3fe7, 0x9e8320e6a8601014, 0x3fff, 0x8000009e832148ce},
    {"nearOneHalfwayNegative24", 0xbfe7, 0xa7f0198f38e2589d, 0x3ffe, 0xfffffeb01fcdbde5},
    {"nearOneHalfwayPositive28", 0x3fe3, 0xadd5512b175fe884, 0x3fff, 0x8000000add551327},
    {"nearOneHalfwayNegative28", 0xbfe3, 0xaeeeed64849a9af8, 0x3ffe, 0xffffffea2222545e},
    {"nearOneHalfwayPositive31", 0x3fe0, 0x938146dc16048ead, 0x3fff, 0x8000000127028dba},
    {"nearOneHalfwayNegative31", 0xbfe0, 0x99b781cfd899b96a, 0x3ffe, 0xfffffffd9921f8c3},
    {"nearOneHalfwayPositive32", 0x3fdf, 0xab7d5b0b0d1f4afd, 0x3fff, 0x80000000ab7d5b0c},
    {"nearOneHalfwayNegative32", 0xbfdf, 0xa8a3369faf169fc0, 0x3ffe, 0xfffffffeaeb992c2},
    {"nearOneHalfwayPositive40", 0x3fd7, 0xb3ae3e7fff81e2de, 0x3fff, 0x8000000000b3ae3f},
    {"nearOneHalfwayNegative40", 0xbfd7, 0x9ded43c000616ce1, 0x3ffe, 0xfffffffffec42579},
    {"nearOneHalfwayPositive50", 0x3fcd, 0x89b1ffffffffed7c, 0x3fff, 0x800000000000226c},
    {"nearOneHalfwayNegative50", 0xbfcd, 0x839b0000000010ea, 0x3ffe, 0xffffffffffffbe32},
    {"lastFinite", 0x400c, 0xb17217f7d1cf79ab, 0x7ffe, 0xffffffffffffcd87},
    {"firstInfinite", 0x400c, 0xb17217f7d1cf79ac, 0x7fff, 0x8000000000000000},
    {"lastSubnormal", 0xc00c, 0xb16c8c671210eb30, 0x0000, 0x7fffffffffffff91},
    {"firstNormal", 0xc00c, 0xb16c8c671210eb2f, 0x0001, 0x8000000000001f91},
    {"lastZero", 0xc00c, 0xb21dfe7f09e2baaa, 0x0000, 0x0000000000000000},
    {"firstSmallestSubnormal", 0xc00c, 0xb21dfe7f09e2baa9, 0x0000, 0x0000000000000001},
    {"exponentBound", 0x400d, 0x8000000000000000, 0x7fff, 0x8000000000000000},
    {"belowExponentBound", 0x400c, 0xffffffffffffffff, 0x7fff, 0x8000000000000000},
    {"negativeExponentBound", 0xc00d, 0x8000000000000000, 0x0000, 0x0000000000000000},
    {"belowNegativeExponentBound", 0xc00c, 0xffffffffffffffff, 0x0000, 0x0000000000000000},
    {"halfTheExponentBound", 0x400c, 0x8000000000000000, 0x6e29, 0xbc6a67ca24e9ba38},
    {"negativeHalfTheExponentBound", 0xc00c, 0x8000000000000000, 0x11d4, 0xade9d29e7bfeb08e},
    {"fastPathStart", 0x3fdf, 0x8000000000000000, 0x3fff, 0x8000000080000000},
    {"belowFastPathStart", 0x3fde, 0xffffffffffffffff, 0x3fff, 0x8000000080000000},
    {"negativeFastPathStart", 0xbfdf, 0x8000000000000000, 0x3ffe, 0xffffffff00000000},
    {"belowNegativeFastPathStart", 0xbfde, 0xffffffffffffffff, 0x3ffe, 0xffffffff00000001},
    {"nearOneStart", 0x3fb9, 0x8000000000000000, 0x3fff, 0x8000000000000000},
    {"belowNearOneStart", 0x3fb8, 0xffffffffffffffff, 0x3fff, 0x8000000000000000},
    {"negativeNearOneStart", 0xbfb9, 0x8000000000000000, 0x3fff, 0x8000000000000000},
    {"belowNegativeNearOneStart", 0xbfb8, 0xffffffffffffffff, 0x3fff, 0x8000000000000000},
    {"firstBelowOne", 0xbfbe, 0x8000000000000001, 0x3ffe, 0xffffffffffffffff},
    {"lastRoundingToOneBelow", 0xbfbe, 0x8000000000000000, 0x3fff, 0x8000000000000000},
    {"firstAboveOne", 0x3fbf, 0x8000000000000000, 0x3fff, 0x8000000000000001},
    {"lastRoundingToOneAbove", 0x3fbe, 0xffffffffffffffff, 0x3fff, 0x8000000000000000},
};

class ExponentialHardCase : public testing::TestWithParam<HardCase> {};

TEST_P(ExponentialHardCase, isCorrectlyRounded) {
    const HardCase& hardCase = GetParam();
    const long double x = hardwareFrom(hardCase.signAndExponent, hardCase.significand);
    const SoftwareExtended expected =
        SoftwareExtended::fromBits(hardCase.resultSignAndExponent, hardCase.resultSignificand);
    CorrectlyRounded correctlyRounded;
    EXPECT_EQ(bitsText(correctlyRounded.exp(x)), bitsText(expected));
    EXPECT_EQ(bitsText(exp(softwareFrom(x))), bitsText(expected));
}

INSTANTIATE_TEST_SUITE_P(SoftwareExponential, ExponentialHardCase, testing::ValuesIn(hardCases),
                         [](const auto& info) { return info.param.name; });

// The search's first block of the plot's range and its rows near 1, found
// again; exponential_hard_cases prints every searched row of the table.
TEST(HardCaseSearch, findsTheTablesFirstRowsAgain) {
    for (const SearchedRow& found : searchedRows(1)) {
        const auto* const row = std::find_if(
            std::begin(hardCases), std::end(hardCases),
            [&found](const HardCase& hardCase) { return found.name == hardCase.name; });
        ASSERT_NE(row, std::end(hardCases)) << found.name << " is not in the table";
        const SearchedRow inTable{row->name,
                                  {row->signAndExponent, row->significand,
                                   row->resultSignAndExponent, row->resultSignificand, 0}};
        EXPECT_EQ(tableRow(inTable), tableRow(found));
    }
}

// x = n · ln2/128 and its neighbours, where the remainder of the reduction
// is 0 or next to it, for every n of the plot's range [−600, 0].
TEST(SoftwareExponential, isCorrectlyRoundedNextToEveryMultipleOfTheReductionStep) {
    CorrectlyRounded correctlyRounded;
    mpfr_t step;
    mpfr_t multiple;
    mpfr_init2(step, 256);
    mpfr_init2(multiple, 64);
    mpfr_const_log2(step, MPFR_RNDN);
    mpfr_div_ui(step, step, 128, MPFR_RNDN);
    long differing = 0;
    long arguments = 0;
    for (long n = -110'807; n <= 0; n += sweepStride()) {
        mpfr_mul_si(multiple, step, n, MPFR_RNDN);
        long double x = mpfr_get_ld(multiple, MPFR_RNDN);
        for (int i = 0; i < 2; ++i) {
            x = std::nextafter(x, -1.0L);
        }
        for (int i = 0; i < 5; ++i, x = std::nextafter(x, 1.0L)) {
            ++arguments;
            if (!sameBits(correctlyRounded.exp(x), exp(softwareFrom(x)))) {
                ++differing;
                ADD_FAILURE() << "e^" << bitsText(x) << " is " << bitsText(exp(softwareFrom(x)))
                              << ", correctly rounded " << bitsText(correctlyRounded.exp(x));
            }
        }
    }
    mpfr_clear(step);
    mpfr_clear(multiple);
    std::cout << arguments << " arguments next to multiples of ln2/128\n";
    EXPECT_EQ(differing, 0);
}

// MPFR's whole exponent range while it lives; the range before comes back
// after, also when a test ends early.
class WholeExponentRange {
  public:
    WholeExponentRange() {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~WholeExponentRange() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    WholeExponentRange(const WholeExponentRange&) = delete;
    WholeExponentRange& operator=(const WholeExponentRange&) = delete;

  private:
    mpfr_exp_t emin_ = mpfr_get_emin();
    mpfr_exp_t emax_ = mpfr_get_emax();
};

// How far the approximation lies from e^x, in units of its last bit.
double distanceInUnits(long double x, const softwareExponential::Approximation& approximation) {
    // e^x past the extended range too: the approximation has no bound on
    // its exponent.
    const WholeExponentRange wholeRange;
    mpfr_t exact;
    mpfr_t approximate;
    mpfr_init2(exact, 256);
    mpfr_init2(approximate, 256);
    mpfr_set_ld(exact, x, MPFR_RNDN);
    mpfr_exp(exact, exact, MPFR_RNDN);
    mpfr_mul_2si(exact, exact, 127 - approximation.exponent, MPFR_RNDN);
    mpfr_set_uj(approximate, approximation.significand.high, MPFR_RNDN);
    mpfr_mul_2ui(approximate, approximate, 64, MPFR_RNDN);
    mpfr_t low;
    mpfr_init2(low, 64);
    mpfr_set_uj(low, approximation.significand.low, MPFR_RNDN);
    mpfr_add(approximate, approximate, low, MPFR_RNDN);
    mpfr_sub(approximate, approximate, exact, MPFR_RNDN);
    const double distance = std::fabs(mpfr_get_d(approximate, MPFR_RNDN));
    mpfr_clear(low);
    mpfr_clear(approximate);
    mpfr_clear(exact);
    return distance;
}

// The rounding test trusts each approximation to lie within its error
// bound of e^x; the bounds are derived in the code, and held here on
// random arguments of every size from 2^-70 to 2^14, in the plot's range,
// and on the hard cases.
TEST(SoftwareExponential, approximationStaysWithinItsErrorBound) {
    std::mt19937_64 random(84);
    double largestShare = 0;
    std::string largestAt;
    const auto check = [&](long double x) {
        const softwareExtended::Unpacked value = softwareExtended::unpacked(softwareFrom(x));
        const softwareExponential::BoundedApproximation bounded =
            softwareExponential::approximation(value);
        const double share =
            distanceInUnits(x, bounded.approximation) / static_cast<double>(bounded.errorBound);
        if (share > largestShare) {
            largestShare = share;
            largestAt = bitsText(x);
        }
    };
    for (long i = 0; i < sweepCount(300'000); ++i) {
        const int exponent = static_cast<int>(random() % 84) - 70;
        const std::uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
        check(hardwareFrom(sign | static_cast<std::uint16_t>(exponent + 16383),
                           random() | 1ull << 63));
        check(-600.0L * static_cast<long double>(random()) * 0x1p-64L);
    }
    for (const HardCase& hardCase : hardCases) {
        const int exponent = (hardCase.signAndExponent & 0x7FFF) - 16383;
        if (exponent >= -70 && exponent < 14) {
            check(hardwareFrom(hardCase.signAndExponent, hardCase.significand));
        }
    }
    // The largest error the whole sweep finds, 2^43.2 units: a bound of
    // 2^43 fails here in the small sweep too.
    check(hardwareFrom(0xBFE3, 0xEB0B14085E7FC098));
    std::cout << "largest error of the approximation: " << largestShare << " of its bound, at "
              << largestAt << "\n";
    EXPECT_LE(largestShare, 1.0) << largestAt;
}

// The exact path's bound, held the same way at its first precision.
TEST(SoftwareExponential, preciseApproximationStaysWithinItsErrorBound) {
    constexpr int fractionBits = 192;
    std::mt19937_64 random(192);
    const WholeExponentRange wholeRange;
    mpfr_t exact;
    mpfr_t approximate;
    mpfr_t word;
    mpfr_init2(exact, 1024);
    mpfr_init2(approximate, 1024);
    mpfr_init2(word, 64);
    double largestShare = 0;
    const auto check = [&](long double x) {
        const softwareExponential::PreciseApproximation precise =
            softwareExponential::preciseApproximation(softwareExtended::unpacked(softwareFrom(x)),
                                                      fractionBits);
        mpfr_set_ld(exact, x, MPFR_RNDN);
        mpfr_exp(exact, exact, MPFR_RNDN);
        mpfr_mul_2si(exact, exact, fractionBits - precise.powerOfTwo, MPFR_RNDN);
        mpfr_set_ui(approximate, 0, MPFR_RNDN);
        for (std::size_t i = precise.words.size(); i-- > 0;) {
            mpfr_mul_2ui(approximate, approximate, 64, MPFR_RNDN);
            mpfr_set_uj(word, precise.words[i], MPFR_RNDN);
            mpfr_add(approximate, approximate, word, MPFR_RNDN);
        }
        mpfr_sub(approximate, approximate, exact, MPFR_RNDN);
        const double share =
            std::fabs(mpfr_get_d(approximate, MPFR_RNDN)) / static_cast<double>(precise.errorBound);
        largestShare = std::max(largestShare, share);
        EXPECT_LE(share, 1.0) << bitsText(x);
    };
    for (int i = 0; i < 500; ++i) {
        const int exponent = static_cast<int>(random() % 84) - 70;
        const std::uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
        check(hardwareFrom(sign | static_cast<std::uint16_t>(exponent + 16383),
                           random() | 1ull << 63));
    }
    mpfr_clear(word);
    mpfr_clear(approximate);
    mpfr_clear(exact);
    std::cout << "largest error of the exact path at " << fractionBits << " bits: " << largestShare
              << " of its bound\n";
}

struct RoundingCase {
    const char* name;
    int exponent;
    UInt128 significand;
    std::uint64_t errorBound;
    bool decided;
};

// The rounding test looks for half a unit where the rounding falls: at 64
// bits for a normal result, higher up for a subnormal one, at the top bit
// of the 128 below half the smallest subnormal.
const RoundingCase roundingCases[] = {
    {"normalFarFromHalf", 0, {1ull << 63, 0}, 16, true},
    {"normalJustOutsideTheBound", 0, {1ull << 63, (1ull << 63) + 17}, 16, true},
    {"normalAtTheBoundBelowHalf", 0, {1ull << 63, (1ull << 63) - 16}, 16, false},
    {"normalAtTheBoundAboveHalf", 0, {1ull << 63, (1ull << 63) + 16}, 16, false},
    {"normalOnHalf", 0, {1ull << 63, 1ull << 63}, 16, false},
    {"subnormalOnItsHalf", -16393, {1ull << 63 | 1ull << 10, 0}, 16, false},
    {"subnormalJustOutsideTheBound", -16393, {1ull << 63 | 1ull << 10, 17}, 16, true},
    {"subnormalWithHalfOfThe64BitsOnly", -16393, {1ull << 63, 1ull << 63}, 16, true},
    {"belowHalfTheSmallestSubnormal", -16447, {1ull << 63, 0}, 16, true},
    {"halfTheSmallestSubnormal", -16446, {1ull << 63, 0}, 16, false},
    {"justAboveHalfTheSmallestSubnormal", -16446, {1ull << 63, 17}, 16, true},
};

class ExponentialRounding : public testing::TestWithParam<RoundingCase> {};

TEST_P(ExponentialRounding, isDecidedOnlyOutsideTheBoundOfAHalf) {
    const RoundingCase& rounding = GetParam();
    EXPECT_EQ(softwareExponential::decidesRounding({rounding.exponent, rounding.significand},
                                                   rounding.errorBound),
              rounding.decided);
}

INSTANTIATE_TEST_SUITE_P(SoftwareExponential, ExponentialRounding, testing::ValuesIn(roundingCases),
                         [](const auto& info) { return info.param.name; });

// The exact path alone, on arguments the fast paths mostly decide: every
// size from 2^-70 to the overflow, subnormal results and 0 included.
TEST(SoftwareExponential, exactPathIsCorrectlyRounded) {
    std::mt19937_64 random(192);
    CorrectlyRounded correctlyRounded;
    const auto check = [&](long double x) {
        const softwareExtended::Unpacked value = softwareExtended::unpacked(softwareFrom(x));
        EXPECT_EQ(bitsText(softwareExponential::exactExponential(value)),
                  bitsText(correctlyRounded.exp(x)))
            << bitsText(x);
    };
    for (int i = 0; i < 1500; ++i) {
        const int exponent = static_cast<int>(random() % 84) - 70;
        const std::uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
        check(hardwareFrom(sign | static_cast<std::uint16_t>(exponent + 16383),
                           random() | 1ull << 63));
        check(-11355.0L - 50.0L * static_cast<long double>(random()) * 0x1p-64L);
    }
    for (const HardCase& hardCase : hardCases) {
        const int exponent = (hardCase.signAndExponent & 0x7FFF) - 16383;
        if (exponent >= -70 && exponent < 14) {
            check(hardwareFrom(hardCase.signAndExponent, hardCase.significand));
        }
    }
}

} // namespace
} // namespace ortalvin::test
