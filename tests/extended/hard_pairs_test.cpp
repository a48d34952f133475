#include "CaseNames.h"
#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The operands where one step of an operation decides the result and a
// random sweep seldom lands: ties, carries out of the significand, results
// crossing between subnormal and normal, exponent gaps around the width of
// the significand, and the boundaries of ∞. Whole in every build, the small
// sweep's included, each against the x87.

namespace ortalvin::test {
namespace {

using test::PrintTo;

struct Bits {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

struct Pair {
    Bits a;
    Bits b;
};

constexpr std::uint16_t bias = 16383;

// Significands with the last bit, the half below it, or every bit set.
constexpr std::uint64_t significands[] = {0x8000000000000000, 0x8000000000000001,
                                          0xC000000000000000, 0xFFFFFFFFFFFFFFFF,
                                          0xFFFFFFFFFFFFFFFE, 0xAAAAAAAAAAAAAAAB};

// One operand of 1 or just above, the other 2^-62 to 2^-130 of it, both
// signs: which bits of the smaller one survive the alignment, and which
// only as the sticky bit.
std::vector<Pair> exponentGaps() {
    std::vector<Pair> pairs;
    for (int gap = 62; gap <= 130; ++gap) {
        for (const std::uint64_t larger : significands) {
            for (const std::uint64_t smaller : significands) {
                for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
                    pairs.push_back({{bias, larger},
                                     {static_cast<std::uint16_t>(sign | (bias - gap)), smaller}});
                }
            }
        }
    }
    return pairs;
}

// A normal number near the subnormals and a factor or divisor near 2^-k:
// results from the smallest normals down past the smallest subnormal, some
// rounding up across the boundary.
std::vector<Pair> aroundTheSubnormals() {
    std::vector<Pair> pairs;
    for (int shift = 0; shift <= 66; ++shift) {
        for (const std::uint64_t first : significands) {
            for (const std::uint64_t second : significands) {
                pairs.push_back({{1, first}, {static_cast<std::uint16_t>(bias - shift), second}});
                pairs.push_back({{1, first}, {static_cast<std::uint16_t>(bias + shift), second}});
                pairs.push_back(
                    {{static_cast<std::uint16_t>(shift), first >> 1}, {bias - 1, second}});
            }
        }
    }
    return pairs;
}

const Pair namedPairs[] = {
    // × rounds the largest subnormal up to the smallest normal.
    {{0x0000, 0x4000000000000001}, {0x3FFF, 0xFFFFFFFFFFFFFFFC}},
    // Ties to even: 1 + half a unit, odd + half a unit, 1.5 · (1 + 2^-63).
    {{0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000000}},
    {{0x3FFF, 0x8000000000000001}, {0x3FBF, 0x8000000000000000}},
    {{0x3FFF, 0xC000000000000000}, {0x3FFF, 0x8000000000000001}},
    // Carries out of the significand, at the same exponent and one apart.
    {{0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0xFFFFFFFFFFFFFFFF}},
    {{0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FBF, 0x8000000000000000}},
    {{0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}},
    {{0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}},
    // Subnormal and normal into each other.
    {{0x0000, 0x4000000000000000}, {0x0000, 0x4000000000000000}},
    {{0x0000, 0x7FFFFFFFFFFFFFFF}, {0x0000, 0x0000000000000001}},
    {{0x0001, 0x8000000000000000}, {0x8000, 0x0000000000000001}},
    {{0x0001, 0x8000000000000000}, {0x3FFE, 0x8000000000000000}},
    {{0x0001, 0xFFFFFFFFFFFFFFFF}, {0x4000, 0x8000000000000000}},
    {{0x0000, 0x0000000000000001}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}},
    // Cancellation down to the last bit, and into the subnormals.
    {{0x3FFF, 0x8000000000000000}, {0xBFFE, 0xFFFFFFFFFFFFFFFF}},
    {{0x0002, 0x8000000000000000}, {0x8001, 0xFFFFFFFFFFFFFFFF}},
    // The largest number and ∞ next to it.
    {{0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000001}},
    {{0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FBE, 0x8000000000000000}},
    {{0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}},
};

std::vector<Pair> everyPair() {
    std::vector<Pair> pairs(std::begin(namedPairs), std::end(namedPairs));
    for (const auto& family : {exponentGaps(), aroundTheSubnormals()}) {
        pairs.insert(pairs.end(), family.begin(), family.end());
    }
    return pairs;
}

struct BinaryCase {
    const char* name;
    const char* symbol;
    std::function<long double(long double, long double)> hardware;
    std::function<SoftwareExtended(SoftwareExtended, SoftwareExtended)> software;
};

const BinaryCase binaryCases[] = {
    {"add", "+", std::plus<long double>(), std::plus<SoftwareExtended>()},
    {"subtract", "-", std::minus<long double>(), std::minus<SoftwareExtended>()},
    {"multiply", "*", std::multiplies<long double>(), std::multiplies<SoftwareExtended>()},
    {"divide", "/", std::divides<long double>(), std::divides<SoftwareExtended>()},
};

class HardPairs : public testing::TestWithParam<BinaryCase> {};

// Each pair both ways round.
TEST_P(HardPairs, agreeWithTheX87) {
    std::vector<std::string> findings;
    for (const Pair& pair : everyPair()) {
        for (const auto& [first, second] : {std::pair{pair.a, pair.b}, std::pair{pair.b, pair.a}}) {
            const SoftwareExtended x =
                SoftwareExtended::fromBits(first.signAndExponent, first.significand);
            const SoftwareExtended y =
                SoftwareExtended::fromBits(second.signAndExponent, second.significand);
            const long double a = hardwareFrom(x);
            const long double b = hardwareFrom(y);
            const long double hardware = GetParam().hardware(a, b);
            const SoftwareExtended software = GetParam().software(x, y);
            if (!sameBits(hardware, software)) {
                findings.push_back(bitsText(a) + " " + GetParam().symbol + " " + bitsText(b) +
                                   ": x87 " + bitsText(hardware) + ", software " +
                                   bitsText(software));
            }
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " differ, among them " << findings.front();
}

INSTANTIATE_TEST_SUITE_P(SoftwareExtended, HardPairs, testing::ValuesIn(binaryCases),
                         [](const auto& info) { return info.param.name; });

std::uint64_t doubleBits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Conversion to double: ties and their neighbours at 53 bits, from the
// largest double past ∞ down through the subnormal doubles to 0.
TEST(HardConversions, toDoubleAgreesWithTheX87) {
    constexpr std::uint64_t tie = 0x400;
    std::vector<std::string> findings;
    std::vector<int> exponents = {1023, 1024, 0, -1, 1};
    for (int exponent = -1022 - 60; exponent <= -1020; ++exponent) {
        exponents.push_back(exponent);
    }
    for (const int exponent : exponents) {
        for (const std::uint64_t significand :
             {0x8000000000000000, 0x8000000000000000 | tie, 0x8000000000000800 | tie,
              0x8000000000000000 | (tie - 1), 0x8000000000000000 | (tie + 1), 0xFFFFFFFFFFFFFC00,
              0xFFFFFFFFFFFFFBFF, 0xFFFFFFFFFFFFFFFF, 0xC000000000000000}) {
            for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
                const long double a =
                    hardwareFrom(static_cast<std::uint16_t>(sign | (exponent + bias)), significand);
                const double hardware = static_cast<double>(a);
                const double software = static_cast<double>(softwareFrom(a));
                if (doubleBits(hardware) != doubleBits(software)) {
                    findings.push_back("double(" + bitsText(a) + ")");
                }
            }
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " differ, among them "
                                  << testing::PrintToString(findings);
}

} // namespace
} // namespace ortalvin::test
