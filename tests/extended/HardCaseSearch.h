#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The search for arguments where e^x, in the x87's format, lies next to a
// halfway point between two neighbours, which the exponential's table of
// hard cases comes from. It computes with MPFR alone, so that every machine
// finds the same arguments.
namespace ortalvin::test {

struct HardArgument {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
    // e^x correctly rounded to 64 bits.
    std::uint16_t resultSignAndExponent;
    std::uint64_t resultSignificand;
    // How far e^x lies from the nearest halfway point, as log2 of the
    // distance in units of the result's last place (−1 is a result that
    // is representable exactly).
    double log2Distance;
};

// Draws in a block of the plot's range.
inline constexpr int drawsPerBlock = 1 << 20;

// The plot's range [−600, 0]: of the drawsPerBlock arguments of block
// `block`, the one whose e^x lies nearest a halfway point. Draw r of
// std::mt19937_64 seeded with `block` stands for −600 · r / 2^64, rounded to
// 64 bits.
HardArgument nearestHalfwayInPlotBlock(std::uint64_t block);

// Near 1, for x of one sign with 2^exponent ≤ |x| < 2^(exponent + 1): of
// `tries` arguments, each the x whose e^x is a halfway point there, rounded
// to 64 bits, the one whose e^x lies nearest a halfway point. The halfway
// points are drawn with std::mt19937_64 seeded with nearOneSeed.
HardArgument nearestHalfwayNearOne(int exponent, bool negative, int tries);
std::uint64_t nearOneSeed(int exponent, bool negative);

// What the table holds of the search: the nearest of each of the first
// plotBlocks blocks of the plot's range, and near 1 the nearest of
// nearOneTries arguments for each of these exponents and both signs.
inline constexpr int plotBlocks = 11;
inline constexpr int nearOneExponents[] = {-20, -24, -28, -31, -32, -40, -50};
inline constexpr int nearOneTries = 4096;

struct SearchedRow {
    std::string name;
    HardArgument argument;
};

// The table's searched rows, of the plot's range its first `blocks` only.
std::vector<SearchedRow> searchedRows(int blocks);

// A row as the table writes it.
std::string tableRow(const SearchedRow& row);

} // namespace ortalvin::test
