#include "arithmetic/SoftwareExtended.h"
#include "plot/ExpiryModel.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <utility>

// The layers' tables and constants are in place before any code runs: a
// static initialiser of another program's file, which may run before the
// layers' own, gets the same answers as a call made from main.

namespace ortalvin {
namespace {

// Near −5 · ln2/128, where the reduction steps back by one multiple.
constexpr SoftwareExtended nearAStep = SoftwareExtended::fromBits(0xBFF9, 0xDDCE9DF5C6435831);

std::pair<std::uint16_t, std::uint64_t> bitsOf(SoftwareExtended value) {
    return {value.signAndExponent(), value.significand()};
}

const SoftwareExtended exponentialAtStart = exp(nearAStep);
const double curveValueAtStart = curveValue(ExpiryModel::Uniform, 0.5, 0.3);

TEST(StaticInitialisation, eToTheXIsRightBeforeMainRuns) {
    EXPECT_EQ(bitsOf(exponentialAtStart), std::pair(std::uint16_t{0x3FFE}, 0xF92959BB5DD4BA73));
    EXPECT_EQ(bitsOf(exponentialAtStart), bitsOf(exp(nearAStep)));
}

TEST(StaticInitialisation, aCurveValueIsRightBeforeMainRuns) {
    EXPECT_EQ(curveValueAtStart, curveValue(ExpiryModel::Uniform, 0.5, 0.3));
}

} // namespace
} // namespace ortalvin
