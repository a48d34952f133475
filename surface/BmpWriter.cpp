#include "surface/BmpWriter.h"

#include "surface/Error.h"

#include <algorithm>
#include <limits>
#include <span>

namespace ortalvin {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMasksSize = 12;
constexpr std::uint32_t kTableEntrySize = 4;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitfields = 3;

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFFu);
    putU16(out, value >> 16);
}

// Raw values are cut to the format's bits.
void packRow(std::span<const std::uint32_t> row, int bits, std::span<std::uint8_t> out) {
    for (std::size_t x = 0; x < row.size(); ++x) {
        const std::uint32_t raw = row[x];
        switch (bits) {
        case 1:
            out[x / 8] |= static_cast<std::uint8_t>((raw & 0x1u) << (7 - x % 8));
            break;
        case 4:
            out[x / 2] |= static_cast<std::uint8_t>((raw & 0xFu) << (x % 2 == 0 ? 4 : 0));
            break;
        case 8:
            out[x] = static_cast<std::uint8_t>(raw);
            break;
        case 16:
            out[2 * x] = static_cast<std::uint8_t>(raw);
            out[2 * x + 1] = static_cast<std::uint8_t>(raw >> 8);
            break;
        case 24: // blue, green, red
            out[3 * x] = static_cast<std::uint8_t>(raw);
            out[3 * x + 1] = static_cast<std::uint8_t>(raw >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(raw >> 16);
            break;
        default:
            for (std::size_t i = 0; i < 4; ++i) {
                out[4 * x + i] = static_cast<std::uint8_t>(raw >> (8 * i));
            }
            break;
        }
    }
}

} // namespace

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    // A BMP file cannot hold an empty picture; zero bytes read back as one.
    if (bitmap.isEmpty()) {
        return {};
    }
    const PixelFormat format = bitmap.format();
    const int bits = bitsPerPixel(format);
    const bool ownMasks = (format == PixelFormat::Bits16 || format == PixelFormat::Bits32) &&
                          bitmap.masks() != defaultMasks(format);
    // Entries past what the pixels can address could not be read back.
    const std::size_t tableSize =
        std::min(bitmap.colorTable().size(), static_cast<std::size_t>(colorTableCapacity(format)));

    const std::uint64_t width = static_cast<std::uint64_t>(bitmap.width());
    const std::uint64_t height = static_cast<std::uint64_t>(bitmap.height());
    const std::uint64_t rowBytes = (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    const std::uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize +
                                      (ownMasks ? kMasksSize : 0) + tableSize * kTableEntrySize;
    // Every size field of the file is 32 bits wide.
    const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - pixelOffset;
    if (rowBytes > room / height) {
        throw Error("Bitmap image is too large");
    }
    const std::uint64_t imageSize = rowBytes * height;
    const std::uint64_t fileSize = pixelOffset + imageSize;

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(fileSize));
    out.push_back('B');
    out.push_back('M');
    putU32(out, static_cast<std::uint32_t>(fileSize));
    putU32(out, 0); // reserved
    putU32(out, static_cast<std::uint32_t>(pixelOffset));

    putU32(out, kInfoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(width));
    putU32(out, static_cast<std::uint32_t>(height)); // positive: rows bottom-up
    putU16(out, 1);                                  // planes
    putU16(out, static_cast<std::uint32_t>(bits));
    putU32(out, ownMasks ? kBitfields : kRgb);
    putU32(out, static_cast<std::uint32_t>(imageSize));
    putU32(out, 0); // horizontal resolution: the bitmap carries none
    putU32(out, 0); // vertical resolution
    putU32(out, static_cast<std::uint32_t>(tableSize)); // colours used
    putU32(out, 0);                                     // important colours: all

    if (ownMasks) {
        putU32(out, bitmap.masks().red);
        putU32(out, bitmap.masks().green);
        putU32(out, bitmap.masks().blue);
    }
    for (std::size_t i = 0; i < tableSize; ++i) {
        const Color color = bitmap.colorTable()[i];
        out.push_back(color.blue);
        out.push_back(color.green);
        out.push_back(color.red);
        out.push_back(0);
    }

    out.resize(static_cast<std::size_t>(fileSize), 0);
    const std::span<std::uint8_t> pixels =
        std::span<std::uint8_t>(out).subspan(static_cast<std::size_t>(pixelOffset));
    for (std::uint64_t row = 0; row < height; ++row) {
        const std::int32_t y = static_cast<std::int32_t>(height - 1 - row);
        packRow(bitmap.row(y), bits,
                pixels.subspan(static_cast<std::size_t>(row * rowBytes),
                               static_cast<std::size_t>(rowBytes)));
    }
    return out;
}

} // namespace ortalvin
