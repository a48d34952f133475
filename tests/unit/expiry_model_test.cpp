/*
 * Checks the expiry models from their parts up to their faults. expiryComponents yields pairs of
 * expiry time and weight, curveValue gives the height of a model's curve at t, and componentSum is
 * called directly with components the models would not normally give. Valid input is compared with
 * worked values. For refused input failureOf turns the thrown error into its message, so the tests
 * tell an invalid operation, a division by zero, an overflow and a bad model index apart by text.
 */
#include "CaseNames.h"
#include "Failure.h"
#include "plot/ExpiryModel.h"

#include <cfenv>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <string>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::failureOf;

struct ComponentsCase {
    const char* name;
    ExpiryModel model;
    std::size_t count;
    ExpiryComponent first;
    ExpiryComponent last;
    // Not 1 for every model: linear weights add up to 29/30 and quarter-circle weights to about
    // 0.9765.
    double weightSum;
};

class ExpiryComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(ExpiryComponents, atThirtyPercent) {
    const ComponentsCase& expected = GetParam();
    const auto components = expiryComponents(expected.model, 0.30);
    ASSERT_EQ(components.size(), expected.count);
    // front() and back() need at least one element, and the models without components have nothing
    // further to compare.
    if (components.empty()) {
        return;
    }
    // The expected numbers are written to six decimals, so half a unit of the last one is allowed.
    // The weight sum below has a wider margin because 0.9765 carries only four.
    EXPECT_NEAR(components.front().expiry, expected.first.expiry, 5e-7);
    EXPECT_NEAR(components.front().weight, expected.first.weight, 5e-7);
    EXPECT_NEAR(components.back().expiry, expected.last.expiry, 5e-7);
    EXPECT_NEAR(components.back().weight, expected.last.weight, 5e-7);
    // The start value must be 0.0: with an int 0 the running sum would be an int, cut back to 0
    // after each weight.
    const double weightSum = std::accumulate(
        components.begin(), components.end(), 0.0,
        [](double sum, const ExpiryComponent& component) { return sum + component.weight; });
    EXPECT_NEAR(weightSum, expected.weightSum, 5e-5);
    for (std::size_t i = 1; i < components.size(); ++i) {
        // Strictly rising, so a repeated expiry time fails as well.
        EXPECT_LT(components[i - 1].expiry, components[i].expiry) << "component " << i;
    }
}

// With τ = 0.30, uniform takes τ_i = iτ/30, from 0.01 to 0.30, each weighing 1/30. Linear takes
// 2iτ/30 for i = 1 to 29 with weight 2/30 · (1 − i/30): the first is 0.02 with 0.064444, the last
// 0.58 with 0.002222. Quarter circle takes 4iτ/(30π), so its first is 1.2/(30π) = 0.012732.
INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, ExpiryComponents,
    testing::Values(
        ComponentsCase{
            "uniform", ExpiryModel::Uniform, 30, {0.01, 1.0 / 30}, {0.30, 1.0 / 30}, 1.0},
        ComponentsCase{
            "linear", ExpiryModel::Linear, 29, {0.02, 0.064444}, {0.58, 0.002222}, 29.0 / 30},
        ComponentsCase{"quarterCircle",
                       ExpiryModel::QuarterCircle,
                       29,
                       {0.012732, 0.042418},
                       {0.369239, 0.010867},
                       0.9765},
        ComponentsCase{"calibrate", ExpiryModel::Calibrate, 0, {}, {}, 0.0},
        ComponentsCase{"single", ExpiryModel::Single, 0, {}, {}, 0.0},
        ComponentsCase{"unknownIndex", static_cast<ExpiryModel>(7), 0, {}, {}, 0.0}),
    [](const testing::TestParamInfo<ComponentsCase>& info) { return info.param.name; });

// Compared without tolerance: adding up steps of τ/30 could end a last bit away from 0.30 and
// would fail here.
TEST(ExpiryComponents, uniformExpiriesAreExactMultiples) {
    const auto components = expiryComponents(ExpiryModel::Uniform, 0.30);
    EXPECT_EQ(components.front().expiry, 0.01);
    EXPECT_EQ(components.back().expiry, 0.30);
    EXPECT_EQ(components.front().weight, 1.0 / 30);
}

struct CurveCase {
    const char* name;
    ExpiryModel model;
    double t;
    double expiryTime;
    double expected;
    // Zero demands equality, which the start of each curve and the end of the calibration line
    // must meet.
    double tolerance;
};

class CurveValue : public testing::TestWithParam<CurveCase> {};

TEST_P(CurveValue, matches) {
    const CurveCase& curve = GetParam();
    EXPECT_NEAR(curveValue(curve.model, curve.t, curve.expiryTime), curve.expected,
                curve.tolerance);
}

// At τ = 0.05 the curves have levelled off by t = 1. The slowest uniform component leaves e^-20,
// about 2e-9, so the result is the sum of the weights to within the tolerance: 1, 29/30 or
// 0.97653.
INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, CurveValue,
    testing::Values(
        CurveCase{"calibrateStartsAtZero", ExpiryModel::Calibrate, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"singleStartsAtZero", ExpiryModel::Single, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"uniformStartsAtZero", ExpiryModel::Uniform, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"linearStartsAtZero", ExpiryModel::Linear, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"quarterCircleStartsAtZero", ExpiryModel::QuarterCircle, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"calibrateEndsAtOneExactly", ExpiryModel::Calibrate, 1.0, 0.30, 1.0, 0.0},
        CurveCase{"singleAtItsExpiryTime", ExpiryModel::Single, 1.0, 1.0, 1.0 - std::exp(-1.0),
                  1e-16},
        CurveCase{"singleAtThirtyPercent", ExpiryModel::Single, 0.30, 0.30, 0.6321205588285577,
                  1e-15},
        CurveCase{"uniformLevelsOffAtOne", ExpiryModel::Uniform, 1.0, 0.05, 1.0, 1e-6},
        CurveCase{"linearLevelsOffBelowOne", ExpiryModel::Linear, 1.0, 0.05, 29.0 / 30, 1e-6},
        CurveCase{"quarterCircleLevelsOffAtItsWeights", ExpiryModel::QuarterCircle, 1.0, 0.05,
                  0.97653, 5e-5}),
    [](const testing::TestParamInfo<CurveCase>& info) { return info.param.name; });

TEST(ExpiryModelAt, givesTheModelOfEachRadioItem) {
    EXPECT_EQ(expiryModelAt(0), ExpiryModel::Calibrate);
    EXPECT_EQ(expiryModelAt(1), ExpiryModel::Single);
    EXPECT_EQ(expiryModelAt(2), ExpiryModel::Uniform);
    EXPECT_EQ(expiryModelAt(3), ExpiryModel::Linear);
    EXPECT_EQ(expiryModelAt(4), ExpiryModel::QuarterCircle);
}

// -1 and 5 lie just outside the valid range 0 to 4. The smallest int32 has no positive
// counterpart, so a message built by negating the index would overflow.
TEST(ExpiryModelAt, refusesAnIndexThatNamesNoItem) {
    const struct {
        std::int32_t index;
        std::string message;
    } cases[] = {
        {-1, "List index out of bounds (-1)"},
        {5, "List index out of bounds (5)"},
        {7, "List index out of bounds (7)"},
        {std::numeric_limits<std::int32_t>::min(), "List index out of bounds (-2147483648)"},
    };
    for (const auto& refused : cases) {
        EXPECT_EQ(failureOf([&] { expiryModelAt(refused.index); }), refused.message)
            << refused.index;
    }
    // A value made by a cast gets no curve either.
    EXPECT_EQ(failureOf([] { curveValue(static_cast<ExpiryModel>(7), 0.5, 0.30); }),
              "List index out of bounds (7)");
}

TEST(CurveValue, steepestExponentRaisesNoFloatingPointError) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "WebAssembly keeps no floating-point exception flags";
#else
    // τ = 0.05 at t = 1 puts the first uniform component at e^-600.
    std::feclearexcept(FE_ALL_EXCEPT);
    // The flags are sticky, so they are cleared just before this call and tested right after it.
    // Underflow and inexact are not tested, as ordinary rounding raises inexact.
    const double a = curveValue(ExpiryModel::Uniform, 1.0, 0.05);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
    // 1 − Σ e^(−1/τᵢ)/30, the largest term e^(−20)/30.
    EXPECT_DOUBLE_EQ(a, 0.99999999986780197);
#endif
}

constexpr const char* invalidOperation = "Invalid floating point operation";
constexpr const char* divisionByZero = "Floating point division by zero";
constexpr const char* overflow = "Floating point overflow";

// The smallest positive double, so dividing it by 30 rounds to zero.
constexpr double smallest = std::numeric_limits<double>::denorm_min();
constexpr double largest = std::numeric_limits<double>::max();

struct RefusedExpiryCase {
    const char* name;
    double expiryTime;
};

class RefusedExpiryTime : public testing::TestWithParam<RefusedExpiryCase> {};

// The value 7 shows the order of the checks: with a valid τ it gives the list index message, but
// here τ is refused first. Calibrate is refused too, although its line does not depend on τ.
TEST_P(RefusedExpiryTime, isAnInvalidOperationForEveryModel) {
    const double expiryTime = GetParam().expiryTime;
    for (const ExpiryModel model :
         {ExpiryModel::Calibrate, ExpiryModel::Single, ExpiryModel::Uniform, ExpiryModel::Linear,
          ExpiryModel::QuarterCircle, static_cast<ExpiryModel>(7)}) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        EXPECT_EQ(failureOf([&] { expiryComponents(model, expiryTime); }), invalidOperation);
        EXPECT_EQ(failureOf([&] { curveValue(model, 0.5, expiryTime); }), invalidOperation);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, RefusedExpiryTime,
    testing::Values(RefusedExpiryCase{"zero", 0.0}, RefusedExpiryCase{"negativeZero", -0.0},
                    RefusedExpiryCase{"negative", -0.05},
                    RefusedExpiryCase{"notANumber", std::numeric_limits<double>::quiet_NaN()},
                    RefusedExpiryCase{"infinity", std::numeric_limits<double>::infinity()},
                    RefusedExpiryCase{"negativeInfinity",
                                      -std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return info.param.name; });

struct FaultCase {
    const char* name;
    // Holding the call as a function lets one test body cover curveValue, componentSum and
    // expiryComponents alike.
    std::function<void()> call;
    const char* message;
};

class ModelFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ModelFault, throws) {
    const FaultCase& fault = GetParam();
    EXPECT_EQ(failureOf(fault.call), fault.message);
}

// The message depends on where the arithmetic breaks. Quarter-circle expiry times exceed τ from i
// = 24 on, since 4 · 24/(30π) is about 1.02, so the largest double overflows there, while uniform
// ones never pass τ.
INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, ModelFault,
    testing::Values(
        // The smallest τ rounds τ_1 = τ/30 to zero.
        FaultCase{"zeroExpiryComponentAtTheStart",
                  [] { curveValue(ExpiryModel::Uniform, 0.0, smallest); }, invalidOperation},
        FaultCase{"zeroExpiryComponentLater",
                  [] { curveValue(ExpiryModel::Uniform, 0.5, smallest); }, divisionByZero},
        FaultCase{"givenZeroExpiryAtTheStart",
                  [] {
                      // With τ_i = 0 the quotient t/τ_i decides the message: 0/0 is an invalid
                      // operation, and so is a NaN over zero, but 0.25/0 is a division by zero.
                      componentSum({{0.0, 1.0}}, 0.0);
                  },
                  invalidOperation},
        FaultCase{"givenZeroExpiryAtNotANumber",
                  [] {
                      componentSum({{0.0, 1.0}}, std::numeric_limits<double>::quiet_NaN());
                  },
                  invalidOperation},
        FaultCase{"givenZeroExpiryLater",
                  [] {
                      componentSum({{0.0, 1.0}}, 0.25);
                  },
                  divisionByZero},
        // Three times the smallest τ rounds some quarter-circle τ_i up so far
        // that 1 − q² is negative.
        FaultCase{"quarterCircleWithoutSquareRoot",
                  [] { expiryComponents(ExpiryModel::QuarterCircle, 3 * smallest); },
                  invalidOperation},
        // τ_i = 2iτ/30 passes the largest double from i = 27 on.
        FaultCase{"linearExpiryPastTheLargestDouble",
                  [] { expiryComponents(ExpiryModel::Linear, 1e308); }, overflow},
        FaultCase{"linearCurvePastTheLargestDouble",
                  [] { curveValue(ExpiryModel::Linear, 0.5, 1e308); }, overflow},
        FaultCase{"quarterCircleExpiryPastTheLargestDouble",
                  [] { expiryComponents(ExpiryModel::QuarterCircle, largest); }, overflow},
        // Before the start the curve falls like −e^(1/τ): e^1000 still fits
        // a long double, e^30000 not even that.
        FaultCase{"singleBeforeTheStartPastTheLargestDouble",
                  [] { curveValue(ExpiryModel::Single, -1.0, 0.001); }, overflow},
        FaultCase{"uniformBeforeTheStartPastTheLargestDouble",
                  [] { curveValue(ExpiryModel::Uniform, -1.0, 0.001); }, overflow}),
    [](const auto& info) { return info.param.name; });

// 30 · τ does not fit a double here, so forming iτ in double before dividing by 30 would overflow
// although the last expiry time is τ itself. With such long times t/τ_i is so small that each
// exponential rounds to 1, and the curve is exactly 0 even at t = 1.
TEST(ExpiryComponents, uniformExpiriesStayWithinTheLargestExpiryTime) {
    const auto components = expiryComponents(ExpiryModel::Uniform, largest);
    ASSERT_EQ(components.size(), 30u);
    EXPECT_EQ(components.back().expiry, largest);
    EXPECT_EQ(curveValue(ExpiryModel::Uniform, 1.0, largest), 0.0);
}

} // namespace
} // namespace ortalvin
