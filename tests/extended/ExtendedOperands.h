#pragma once

#include <cstdint>
#include <random>

namespace ortalvin::test {

// Operands for holding the software type against the x87: random bit
// patterns over the whole exponent range, a share of special values, and
// operands placed where a rounding decides. Only the encodings the x87
// itself produces: the integer bit set exactly when the exponent is not 0.
class ExtendedOperands {
  public:
    explicit ExtendedOperands(std::uint64_t seed) : random_(seed) {}

    // Anything: zeros, subnormals, normals of every size, ±∞, NaNs.
    long double any();
    // A second operand for `first` that makes the operation interesting:
    // close to it, a power of two away, or anything.
    long double partnerFor(long double first);
    // A value whose conversion to double is a tie or next to one, subnormal
    // doubles and the overflow boundary included.
    long double nearDoubleTie();
    // A value at, or next to, a half between two whole numbers, or anywhere
    // from tiny to past 2^64.
    long double nearHalf();
    // Any double, NaN payloads and subnormals included.
    double anyDouble();
    // A whole number of a random width, both signs.
    std::int64_t anyInt64();
    // A value whose whole part fits an int32, fraction included.
    long double withinInt32();

  private:
    std::uint64_t bits() { return random_(); }
    std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
    std::uint16_t sign() { return (random_() & 1) != 0 ? 0x8000 : 0; }
    long double special();

    std::mt19937_64 random_;
};

} // namespace ortalvin::test
