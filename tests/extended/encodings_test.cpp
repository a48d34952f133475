#include "X87Bits.h"
#include "arithmetic/SoftwareExtended.h"

#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every bit pattern is a number to the x87, if only an invalid one: the
// unnormals, pseudo-infinities and pseudo-NaNs (the integer bit clear above
// the subnormals) are invalid operands, whose answer is the default NaN, and
// a pseudo-denormal (the integer bit set at exponent 0) is taken at its
// value. Each through every operation, against the x87 itself, beside the
// ordinary numbers it meets them with.

namespace ortalvin::test {
namespace {

struct Encoding {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

const Encoding oddEncodings[] = {
    {0x3FD0, 0x0000000000000001}, // unnormal
    {0x3FFF, 0x4000000000000000}, {0xBFFF, 0x7FFFFFFFFFFFFFFF},
    {0x0001, 0x0000000000000000}, {0x0001, 0x7FFFFFFFFFFFFFFF},
    {0x7FFE, 0x0000000000000000}, {0x403E, 0x4000000000000000},
    {0x7FFF, 0x0000000000000000},                               // pseudo-infinity
    {0xFFFF, 0x0000000000000000}, {0x7FFF, 0x4000000000000000}, // pseudo-NaN
    {0xFFFF, 0x0000000000000001}, {0x7FFF, 0x3FFFFFFFFFFFFFFF},
    {0x0000, 0x8000000000000000}, // pseudo-denormal
    {0x8000, 0x8000000000000001}, {0x0000, 0xFFFFFFFFFFFFFFFF},
    {0x0000, 0xC000000000000000},
};

const Encoding ordinaryEncodings[] = {
    {0x0000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, // ±0
    {0x3FFF, 0x8000000000000000}, {0xBFFF, 0xC000000000000000}, // 1, −1.5
    {0x3FFE, 0x8000000000000000}, {0x4000, 0xA000000000000000}, // 0.5, 2.5
    {0x403E, 0x8000000000000000}, {0xC03E, 0x8000000000000000}, // ±2^63
    {0xC01E, 0x8000000000000000}, {0x401D, 0xFFFFFFFFFFFFFFFF}, // −2^31, below 2^31
    {0x0001, 0x8000000000000000}, {0x0001, 0x8000000000000001}, // smallest normals
    {0x0000, 0x0000000000000001}, {0x8000, 0x4000000000000000}, // subnormals
    {0x3FD0, 0x8000000000000001}, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, // a normal, the largest
    {0x7FFF, 0x8000000000000000}, {0xFFFF, 0x8000000000000000}, // ±∞
    {0x7FFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}, // quiet NaNs
    {0x7FFF, 0x8000000000000001}, {0xFFFF, 0xA000000000000000}, // signalling NaNs
};

std::vector<Encoding> everyEncoding() {
    std::vector<Encoding> all(std::begin(oddEncodings), std::end(oddEncodings));
    all.insert(all.end(), std::begin(ordinaryEncodings), std::end(ordinaryEncodings));
    return all;
}

SoftwareExtended softwareOf(Encoding encoding) {
    return SoftwareExtended::fromBits(encoding.signAndExponent, encoding.significand);
}

long double hardwareOf(Encoding encoding) {
    return hardwareFrom(encoding.signAndExponent, encoding.significand);
}

const char* orderText(std::partial_ordering order) {
    if (order == std::partial_ordering::less) {
        return "less";
    }
    if (order == std::partial_ordering::greater) {
        return "greater";
    }
    return order == std::partial_ordering::equivalent ? "equivalent" : "unordered";
}

// The x87's own conversion towards zero, which answers every value: the
// "integer indefinite" 0x80000000 for NaN and anything beyond int32.
std::int32_t hardwareInt32(long double value) {
    std::int32_t result = 0;
    asm("fisttpl %0" : "=m"(result) : "t"(value) : "st");
    return result;
}

std::uint64_t doubleBits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every pair, odd and ordinary, through + − × ÷ and the order.
TEST(Encodings, everyPairGivesTheX87sAnswer) {
    const std::vector<Encoding> all = everyEncoding();
    std::vector<std::string> findings;
    const auto check = [&](const char* symbol, long double a, long double b, long double hardware,
                           SoftwareExtended software) {
        if (!sameBits(hardware, software)) {
            findings.push_back(bitsText(a) + " " + symbol + " " + bitsText(b) + ": x87 " +
                               bitsText(hardware) + ", software " + bitsText(software));
        }
    };
    for (const Encoding& first : all) {
        for (const Encoding& second : all) {
            const long double a = hardwareOf(first);
            const long double b = hardwareOf(second);
            const SoftwareExtended x = softwareOf(first);
            const SoftwareExtended y = softwareOf(second);
            check("+", a, b, a + b, x + y);
            check("-", a, b, a - b, x - y);
            check("*", a, b, a * b, x * y);
            check("/", a, b, a / b, x / y);
            if (hardwareOrder(a, b) != (x <=> y)) {
                findings.push_back(bitsText(a) + " <=> " + bitsText(b) + ": x87 " +
                                   orderText(hardwareOrder(a, b)) + ", software " +
                                   orderText(x <=> y));
            }
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " differ:\n"
                                  << testing::PrintToString(findings);
}

// Each encoding through the operations of one operand and the conversions.
TEST(Encodings, everyOneAloneGivesTheX87sAnswer) {
    std::vector<std::string> findings;
    for (const Encoding& encoding : everyEncoding()) {
        const long double a = hardwareOf(encoding);
        const SoftwareExtended x = softwareOf(encoding);
        const auto check = [&](const char* name, long double hardware, SoftwareExtended software) {
            if (!sameBits(hardware, software)) {
                findings.push_back(std::string(name) + "(" + bitsText(a) + "): x87 " +
                                   bitsText(hardware) + ", software " + bitsText(software));
            }
        };
        check("sqrt", std::sqrt(a), sqrt(x));
        check("trunc", std::trunc(a), trunc(x));
        check("nearbyint", std::nearbyint(a), nearbyint(x));
        check("fabs", std::fabs(a), fabs(x));
        if (doubleBits(static_cast<double>(a)) != doubleBits(static_cast<double>(x))) {
            findings.push_back("double(" + bitsText(a) + ") differs");
        }
        if (hardwareInt32(a) != static_cast<std::int32_t>(x)) {
            findings.push_back("int32(" + bitsText(a) + "): x87 " +
                               std::to_string(hardwareInt32(a)) + ", software " +
                               std::to_string(static_cast<std::int32_t>(x)));
        }
        if (std::isnan(a) != isnan(x) || std::isinf(a) != isinf(x)) {
            findings.push_back("class of " + bitsText(a) + " differs");
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " differ:\n"
                                  << testing::PrintToString(findings);
}

// e^x, which the x87 has no instruction for, answers as its operations do:
// the default NaN for an invalid operand, and a pseudo-denormal's e^x is 1.
TEST(Encodings, eToTheXOfAnOddOneIsTheDefaultNaNOrOne) {
    for (const Encoding& encoding : oddEncodings) {
        const SoftwareExtended x = softwareOf(encoding);
        const bool pseudoDenormal = (encoding.signAndExponent & 0x7FFF) == 0;
        EXPECT_EQ(bitsText(exp(x)),
                  pseudoDenormal ? "3fff:8000000000000000" : "ffff:c000000000000000")
            << bitsText(x);
    }
}

} // namespace
} // namespace ortalvin::test
