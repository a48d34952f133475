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

inline constexpr std::uint32_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kOs2HeaderSize = 64;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kAlphaBitfields = 6,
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

// The raw value of pixel x of a stored row. Wider pixels are little-endian,
// 24 bits stored blue, green, red and read as 0xRRGGBB.
inline std::uint32_t readPixel(std::span<const std::uint8_t> row, int bits, std::size_t x) {
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const std::size_t perByte = static_cast<std::size_t>(8 / bits);
        return unpackIndex(row[x / perByte], bits, x % perByte);
    }
    case 16:
        return std::uint32_t{row[2 * x]} | std::uint32_t{row[2 * x + 1]} << 8;
    case 24:
        return std::uint32_t{row[3 * x + 2]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 |
               row[3 * x];
    default:
        return std::uint32_t{row[4 * x]} | std::uint32_t{row[4 * x + 1]} << 8 |
               std::uint32_t{row[4 * x + 2]} << 16 | std::uint32_t{row[4 * x + 3]} << 24;
    }
}

// Puts a raw value, cut to the format's bits, at pixel x of a zeroed row.
inline void writePixel(std::span<std::uint8_t> row, int bits, std::size_t x, std::uint32_t raw) {
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const std::size_t perByte = static_cast<std::size_t>(8 / bits);
        row[x / perByte] |= packIndex(raw, bits, x % perByte);
        break;
    }
    default: {
        const std::size_t size = static_cast<std::size_t>(bits / 8);
        for (std::size_t i = 0; i < size; ++i) {
            row[size * x + i] = static_cast<std::uint8_t>(raw >> (8 * i));
        }
        break;
    }
    }
}

// 24-bit pixels, blue first, are the low three bytes of a little-endian word:
// where the machine is little-endian a four-byte load or store takes one
// pixel, and the last pixel, whose fourth byte may lie past the row, goes
// byte by byte.
inline void readRow24(std::span<const std::uint8_t> row, std::span<std::uint32_t> values) {
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 1 < values.size(); ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, &row[3 * x], sizeof word);
            values[x] = word & 0xFFFFFFu;
        }
    }
    for (; x < values.size(); ++x) {
        values[x] =
            std::uint32_t{row[3 * x + 2]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
    }
}

// Each four-byte store's top byte is overwritten by the next pixel.
inline void writeRow24(std::span<const std::uint32_t> values, std::span<std::uint8_t> row) {
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 1 < values.size(); ++x) {
            std::memcpy(&row[3 * x], &values[x], sizeof(std::uint32_t));
        }
    }
    for (; x < values.size(); ++x) {
        row[3 * x] = static_cast<std::uint8_t>(values[x]);
        row[3 * x + 1] = static_cast<std::uint8_t>(values[x] >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(values[x] >> 16);
    }
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(3 * values.size()), row.end(), 0);
}

// The raw values of a stored row, `values.size()` of them.
inline void readRow(std::span<const std::uint8_t> row, int bits, std::span<std::uint32_t> values) {
    // One loop per width, as a choice made per pixel would cost more than the pixel.
    switch (bits) {
    case 24:
        readRow24(row, values);
        break;
    case 32:
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(values.data(), row.data(), values.size_bytes());
        } else {
            for (std::size_t x = 0; x < values.size(); ++x) {
                values[x] = readPixel(row, 32, x);
            }
        }
        break;
    case 16:
        for (std::size_t x = 0; x < values.size(); ++x) {
            values[x] = readPixel(row, 16, x);
        }
        break;
    case 8:
        std::copy_n(row.begin(), values.size(), values.begin());
        break;
    default:
        for (std::size_t x = 0; x < values.size(); ++x) {
            values[x] = readPixel(row, bits, x);
        }
        break;
    }
}

// A stored row of raw values, each cut to the format's bits; the padding is zero.
inline void writeRow(std::span<const std::uint32_t> values, int bits, std::span<std::uint8_t> row) {
    switch (bits) {
    case 24:
        writeRow24(values, row);
        break;
    default:
        std::fill(row.begin(), row.end(), 0);
        for (std::size_t x = 0; x < values.size(); ++x) {
            writePixel(row, bits, x, values[x]);
        }
        break;
    }
}

} // namespace ortalvin::bmp
