#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// How a BMP file lays out its headers and pixel rows, in one place so that the
// reader and the writer cannot disagree on it.

namespace ortalvin::bmp {

inline constexpr std::uint32_t fileHeaderSize = 14;
// The info headers by their size, each the one before it with fields added.
inline constexpr std::uint32_t coreHeaderSize = 12; // OS/2 1.x, 16-bit sides
inline constexpr std::uint32_t infoHeaderSize = 40;
inline constexpr std::uint32_t v2HeaderSize = 52;  // with the red, green and blue masks
inline constexpr std::uint32_t v3HeaderSize = 56;  // and the alpha mask
inline constexpr std::uint32_t os2HeaderSize = 64; // OS/2 2.x, no masks
inline constexpr std::uint32_t v4HeaderSize = 108;
inline constexpr std::uint32_t v5HeaderSize = 124;
// The masks after a 40-byte header: red, green and blue, and alpha after them
// for AlphaBitfields.
inline constexpr std::uint32_t masksSize = 12;
inline constexpr std::uint32_t alphaMaskSize = 4;
// A colour table entry: blue, green, red and, past the core header, a byte unused.
inline constexpr std::uint32_t coreTableEntrySize = 3;
inline constexpr std::uint32_t tableEntrySize = 4;

enum Compression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
    AlphaBitfields = 6,
};

// Bytes one stored row takes, padded to a multiple of 4.
constexpr std::uint64_t rowStride(std::uint64_t width, int bits) {
    return (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
}

// Bytes a row's pixels take without the padding, which the last row may lack.
constexpr std::uint64_t rowPixelBytes(std::uint64_t width, int bits) {
    return (width * static_cast<std::uint64_t>(bits) + 7) / 8;
}

// Indices of 1, 4 or 8 bits share a byte, the leftmost in its most significant
// bits; `slot` counts the indices of one byte from the left.
constexpr std::uint32_t unpackIndex(std::uint8_t byte, int bits, std::size_t slot) {
    const int shift = 8 - bits * (static_cast<int>(slot) + 1);
    return static_cast<std::uint32_t>(byte >> shift) & ((1u << bits) - 1);
}

// The bits of a byte that hold `index` at `slot`; the index is cut to its bits.
constexpr std::uint8_t packIndex(std::uint32_t index, int bits, std::size_t slot) {
    const int shift = 8 - bits * (static_cast<int>(slot) + 1);
    return static_cast<std::uint8_t>((index & ((1u << bits) - 1)) << shift);
}

// The indices of a stored row of 1 or 4 bits per pixel, `indices.size()` of them.
inline void readPackedRow(std::span<const std::uint8_t> row, int bits,
                          std::span<std::uint32_t> indices) {
    const std::size_t perByte = static_cast<std::size_t>(8 / bits);
    for (std::size_t x = 0; x < indices.size(); ++x) {
        indices[x] = unpackIndex(row[x / perByte], bits, x % perByte);
    }
}

// A stored row of 1 or 4 bits per pixel, each index cut to its bits; the
// padding is zero.
inline void writePackedRow(std::span<const std::uint32_t> indices, int bits,
                           std::span<std::uint8_t> row) {
    std::fill(row.begin(), row.end(), 0);
    const std::size_t perByte = static_cast<std::size_t>(8 / bits);
    for (std::size_t x = 0; x < indices.size(); ++x) {
        row[x / perByte] |= packIndex(indices[x], bits, x % perByte);
    }
}

} // namespace ortalvin::bmp
