#include "CaseNames.h"
#include "ExpiryModel.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <numeric>

namespace ortalvin {
namespace {

using test::PrintTo;

struct ComponentsCase {
    const char* name;
    ExpiryModel model;
    std::size_t count;
    ExpiryComponent first;
    ExpiryComponent last;
    double weightSum;
};

class ExpiryComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(ExpiryComponents, atThirtyPercent) {
    const ComponentsCase& expected = GetParam();
    const auto components = expiryComponents(expected.model, 0.30);
    ASSERT_EQ(components.size(), expected.count);
    if (components.empty()) {
        return;
    }
    EXPECT_NEAR(components.front().expiry, expected.first.expiry, 5e-7);
    EXPECT_NEAR(components.front().weight, expected.first.weight, 5e-7);
    EXPECT_NEAR(components.back().expiry, expected.last.expiry, 5e-7);
    EXPECT_NEAR(components.back().weight, expected.last.weight, 5e-7);
    const double weightSum = std::accumulate(
        components.begin(), components.end(), 0.0,
        [](double sum, const ExpiryComponent& component) { return sum + component.weight; });
    EXPECT_NEAR(weightSum, expected.weightSum, 5e-5);
    for (std::size_t i = 1; i < components.size(); ++i) {
        EXPECT_LT(components[i - 1].expiry, components[i].expiry) << "component " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, ExpiryComponents,
    testing::Values(
        ComponentsCase{"uniform", Uniform, 30, {0.01, 1.0 / 30}, {0.30, 1.0 / 30}, 1.0},
        ComponentsCase{"linear", Linear, 29, {0.02, 0.064444}, {0.58, 0.002222}, 29.0 / 30},
        ComponentsCase{"quarterCircle", QuarterCircle, 29, {0.012732, 0.042418},
                       {0.369239, 0.010867}, 0.9765},
        ComponentsCase{"calibrate", Calibrate, 0, {}, {}, 0.0},
        ComponentsCase{"single", Single, 0, {}, {}, 0.0},
        ComponentsCase{"unknownIndex", static_cast<ExpiryModel>(7), 0, {}, {}, 0.0}),
    [](const testing::TestParamInfo<ComponentsCase>& info) { return info.param.name; });

TEST(ExpiryComponents, uniformExpiriesAreExactMultiples) {
    const auto components = expiryComponents(Uniform, 0.30);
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
    double tolerance;
};

class CurveValue : public testing::TestWithParam<CurveCase> {};

TEST_P(CurveValue, matches) {
    const CurveCase& curve = GetParam();
    EXPECT_NEAR(curveValue(curve.model, curve.t, curve.expiryTime), curve.expected,
                curve.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ExpiryModel, CurveValue,
    testing::Values(
        CurveCase{"calibrateStartsAtZero", Calibrate, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"singleStartsAtZero", Single, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"uniformStartsAtZero", Uniform, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"linearStartsAtZero", Linear, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"quarterCircleStartsAtZero", QuarterCircle, 0.0, 0.30, 0.0, 0.0},
        CurveCase{"calibrateEndsAtOneExactly", Calibrate, 1.0, 0.30, 1.0, 0.0},
        CurveCase{"singleAtItsExpiryTime", Single, 1.0, 1.0, 1.0 - std::exp(-1.0), 1e-16},
        CurveCase{"singleAtThirtyPercent", Single, 0.30, 0.30, 0.6321205588285577, 1e-15},
        CurveCase{"uniformLevelsOffAtOne", Uniform, 1.0, 0.05, 1.0, 1e-6},
        CurveCase{"linearLevelsOffBelowOne", Linear, 1.0, 0.05, 29.0 / 30, 1e-6},
        CurveCase{"quarterCircleLevelsOffAtItsWeights", QuarterCircle, 1.0, 0.05, 0.97653, 5e-5},
        CurveCase{"unknownIndexStaysAtZero", static_cast<ExpiryModel>(-1), 0.7, 0.30, 0.0, 0.0}),
    [](const testing::TestParamInfo<CurveCase>& info) { return info.param.name; });

TEST(CurveValue, steepestExponentRaisesNoFloatingPointError) {
    // τ = 0.05 at t = 1 puts the first uniform component at e^-600.
    std::feclearexcept(FE_ALL_EXCEPT);
    const double a = curveValue(Uniform, 1.0, 0.05);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
    EXPECT_TRUE(std::isfinite(a));
}

} // namespace
} // namespace ortalvin
