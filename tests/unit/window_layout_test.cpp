#include "cycle/WindowLayout.h"

#include <gtest/gtest.h>

namespace {

using ortalvin::layout::steppedSpinValue;

struct SpinStep {
    std::int32_t value;
    std::int32_t steps;
    std::int32_t expected;
};

TEST(WindowLayout, SpinValueStepsByFiveWithinItsLimits) {
    for (const SpinStep step :
         {SpinStep{30, 1, 35}, SpinStep{30, -1, 25}, SpinStep{95, 1, 100}, SpinStep{100, 1, 100},
          SpinStep{10, -1, 5}, SpinStep{5, -1, 5}, SpinStep{30, 20, 100}, SpinStep{30, -20, 5}}) {
        EXPECT_EQ(steppedSpinValue(step.value, step.steps), step.expected)
            << step.value << " stepped " << step.steps;
    }
}

TEST(WindowLayout, ClientAreaIsAtLeastTheControlsBoundingBox) {
    EXPECT_EQ(ortalvin::layout::minimumClientWidth, 505);
    EXPECT_EQ(ortalvin::layout::minimumClientHeight, 185);
}

} // namespace
