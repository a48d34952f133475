/*
 * Runs each arithmetic operation, conversion and comparison of the software extended type against
 * the x87 on the same operands and counts the results that differ. Each row of the case table
 * draws its operands from a shared ExtendedOperands generator, computes both results and returns
 * an empty string for agreement or a text describing the mismatch. The parameterised test owns the
 * generator, calls its row in a loop, counts the non-empty texts and reports a few of them once
 * the loop is done.
 */
#include "CaseNames.h"
#include "ExtendedOperands.h"
#include "SweepSize.h"
#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace ortalvin::test {
namespace {

// The count goes through sweepCount before use, so it sets the scale of a run rather than the
// exact number of operands.
constexpr long operandsPerOperation = 10'000'000;

// What one comparison found: nothing when both agree bit for bit, else the
// operands and both results.
using Finding = std::string;

// The description of the operands is only built for a mismatch.
template <typename Describe>
Finding differs(long double hardware, SoftwareExtended software, Describe describe) {
    // The empty string means agreement to the loop in the test, so a mismatch must never yield an
    // empty text.
    if (sameBits(hardware, software)) {
        return {};
    }
    return describe() + ": x87 " + bitsText(hardware) + ", software " + bitsText(software);
}

Finding binary(const char* symbol, long double a, long double b, long double hardware,
               SoftwareExtended software) {
    // Capturing by reference is enough here because differs calls the lambda before it returns and
    // doesn't keep it.
    return differs(hardware, software,
                   [&] { return bitsText(a) + " " + symbol + " " + bitsText(b); });
}

Finding unary(const char* name, long double a, long double hardware, SoftwareExtended software) {
    return differs(hardware, software, [&] { return std::string(name) + "(" + bitsText(a) + ")"; });
}

// The name is also the test's suffix and the seed of its operands, so renaming a row changes the
// values it is tried on.
struct OperationCase {
    const char* name;
    std::function<Finding(ExtendedOperands&)> compareOnce;
};

using test::PrintTo;

const OperationCase operationCases[] = {
    {"add",
     [](ExtendedOperands& operands) {
         const long double a = operands.any();
         // The second operand is chosen to suit the first, so the two draws need separate
         // statements in this order.
         const long double b = operands.partnerFor(a);
         return binary("+", a, b, a + b, softwareFrom(a) + softwareFrom(b));
     }},
    {"subtract",
     [](ExtendedOperands& operands) {
         const long double a = operands.any();
         const long double b = operands.partnerFor(a);
         return binary("-", a, b, a - b, softwareFrom(a) - softwareFrom(b));
     }},
    {"multiply",
     [](ExtendedOperands& operands) {
         const long double a = operands.any();
         const long double b = operands.partnerFor(a);
         return binary("*", a, b, a * b, softwareFrom(a) * softwareFrom(b));
     }},
    {"divide",
     [](ExtendedOperands& operands) {
         const long double a = operands.any();
         const long double b = operands.partnerFor(a);
         return binary("/", a, b, a / b, softwareFrom(a) / softwareFrom(b));
     }},
    {"squareRoot",
     [](ExtendedOperands& operands) {
         const long double a = operands.any();
         // The unqualified sqrt is found through its argument's namespace, while std::sqrt picks
         // the long double overload. The rows for trunc, nearbyint and fabs work the same way.
         return unary("sqrt", a, std::sqrt(a), sqrt(softwareFrom(a)));
     }},
    {"truncate",
     [](ExtendedOperands& operands) {
         const long double a = operands.nearHalf();
         return unary("trunc", a, std::trunc(a), trunc(softwareFrom(a)));
     }},
    {"roundToNearestEven",
     [](ExtendedOperands& operands) {
         const long double a = operands.nearHalf();
         // In the default rounding mode std::nearbyint takes ties to the even neighbour: 2.5 gives
         // 2 and 3.5 gives 4.
         return unary("nearbyint", a, std::nearbyint(a), nearbyint(softwareFrom(a)));
     }},
    {"fromDouble",
     [](ExtendedOperands& operands) {
         const double a = operands.anyDouble();
         return differs(static_cast<long double>(a), SoftwareExtended(a), [a] {
             // The double is described by its bit pattern as a decimal integer, which is exact:
             // 1.0 appears as 4607182418800017408.
             return "double " + std::to_string(std::bit_cast<std::uint64_t>(a));
         });
     }},
    {"fromInt64",
     [](ExtendedOperands& operands) {
         const std::int64_t a = operands.anyInt64();
         return differs(static_cast<long double>(a), SoftwareExtended(a),
                        [a] { return "int64 " + std::to_string(a); });
     }},
    {"fromInt32",
     [](ExtendedOperands& operands) {
         // Keeps the low 32 bits of the draw, so 0x100000005 becomes 5 and negative values turn up
         // too.
         const auto a = static_cast<std::int32_t>(operands.anyInt64());
         return differs(static_cast<long double>(a), SoftwareExtended(a),
                        [a] { return "int32 " + std::to_string(a); });
     }},
    {"toDouble",
     [](ExtendedOperands& operands) -> Finding {
         const long double a = operands.any();
         // Both values are drawn before either is checked, so an early return for the first leaves
         // the generator where a full pass would.
         const long double b = operands.nearDoubleTie();
         for (const long double value : {a, b}) {
             // Comparing bit patterns tells -0 from +0 and lets equal NaNs match, neither of which
             // == on doubles would do.
             const auto hardware = std::bit_cast<std::uint64_t>(static_cast<double>(value));
             const auto software =
                 std::bit_cast<std::uint64_t>(static_cast<double>(softwareFrom(value)));
             if (hardware != software) {
                 return "double(" + bitsText(value) + "): x87 " + std::to_string(hardware) +
                        ", software " + std::to_string(software);
             }
         }
         return {};
     }},
    {"toInt32",
     [](ExtendedOperands& operands) -> Finding {
         // Converting a floating value outside the int32 range is undefined in C++, so the
         // operands must stay inside it.
         const long double a = operands.withinInt32();
         const auto hardware = static_cast<std::int32_t>(a);
         const auto software = static_cast<std::int32_t>(softwareFrom(a));
         if (hardware == software) {
             return {};
         }
         return "int32(" + bitsText(a) + "): x87 " + std::to_string(hardware) + ", software " +
                std::to_string(software);
     }},
    {"compare",
     [](ExtendedOperands& operands) -> Finding {
         const long double a = operands.any();
         const long double b = operands.partnerFor(a);
         if (hardwareOrder(a, b) == (softwareFrom(a) <=> softwareFrom(b))) {
             return {};
         }
         return bitsText(a) + " <=> " + bitsText(b) + " differs";
     }},
    {"absoluteAndClass",
     [](ExtendedOperands& operands) -> Finding {
         const long double a = operands.any();
         const SoftwareExtended x = softwareFrom(a);
         // The class is checked first because its mismatch has no pair of results to print; only
         // then are the absolute values compared.
         if (std::isnan(a) != isnan(x) || std::isinf(a) != isinf(x)) {
             return "class of " + bitsText(a) + " differs";
         }
         return unary("fabs", a, std::fabs(a), fabs(x));
     }},
};

class Operation : public testing::TestWithParam<OperationCase> {};

TEST_P(Operation, agreesWithTheX87BitForBit) {
    // Each operation has its own generator, so its operands don't depend on which other tests ran
    // before it.
    ExtendedOperands operands(std::hash<std::string>{}(GetParam().name));
    long mismatches = 0;
    std::vector<Finding> examples;
    const long operandCount = sweepCount(operandsPerOperation);
    for (long i = 0; i < operandCount; ++i) {
        Finding finding = GetParam().compareOnce(operands);
        if (!finding.empty()) {
            ++mismatches;
            // Only the first five mismatches are kept as text, while the count goes on, so an
            // operation that fails everywhere doesn't fill memory.
            if (examples.size() < 5) {
                examples.push_back(std::move(finding));
            }
        }
    }
    std::cout << GetParam().name << ": " << mismatches << " of " << operandCount
              << " operands differ\n";
    RecordProperty("mismatches", static_cast<int>(mismatches));
    // Checked after the loop and the output, so the full count is printed and recorded for a
    // failing operation as well.
    EXPECT_EQ(mismatches, 0) << testing::PrintToString(examples);
}

// GoogleTest builds the test name from this, so row names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(SoftwareExtended, Operation, testing::ValuesIn(operationCases),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace ortalvin::test
