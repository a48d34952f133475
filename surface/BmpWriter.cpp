#include "surface/BmpWriter.h"

#include "surface/BmpLayout.h"
#include "surface/Error.h"

#include <algorithm>
#include <limits>
#include <span>

namespace ortalvin {

namespace {

constexpr std::uint32_t kMasksSize = 12;
constexpr std::uint32_t kTableEntrySize = 4;

// The file's sizes and offsets, all worked out before a byte is written.
struct FileLayout {
    int bits = 0;
    bool ownMasks = false; // masks other than the format's default, written as bitfields
    std::size_t tableSize = 0;
    std::uint64_t rowStride = 0;
    std::uint64_t pixelOffset = 0;
    std::uint64_t imageSize = 0;
    std::uint64_t fileSize = 0;
};

FileLayout layoutOf(const Bitmap& bitmap) {
    const PixelFormat format = bitmap.format();
    FileLayout layout;
    layout.bits = bitsPerPixel(format);
    layout.ownMasks = (format == PixelFormat::Bits16 || format == PixelFormat::Bits32) &&
                      bitmap.masks() != defaultMasks(format);
    // Entries past what the pixels can address could not be read back.
    layout.tableSize =
        std::min(bitmap.colorTable().size(), static_cast<std::size_t>(colorTableCapacity(format)));
    layout.rowStride = bmp::rowStride(static_cast<std::uint64_t>(bitmap.width()), layout.bits);
    layout.pixelOffset = bmp::kFileHeaderSize + bmp::kInfoHeaderSize +
                         (layout.ownMasks ? kMasksSize : 0) + layout.tableSize * kTableEntrySize;

    const std::uint64_t height = static_cast<std::uint64_t>(bitmap.height());
    // Every size field of the file is 32 bits wide.
    const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - layout.pixelOffset;
    if (layout.rowStride > room / height) {
        throw Error("Bitmap image is too large");
    }
    layout.imageSize = layout.rowStride * height;
    layout.fileSize = layout.pixelOffset + layout.imageSize;
    return layout;
}

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFFu);
    putU16(out, value >> 16);
}

void putFileHeader(std::vector<std::uint8_t>& out, const FileLayout& layout) {
    out.push_back('B');
    out.push_back('M');
    putU32(out, static_cast<std::uint32_t>(layout.fileSize));
    putU32(out, 0); // reserved
    putU32(out, static_cast<std::uint32_t>(layout.pixelOffset));
}

void putInfoHeader(std::vector<std::uint8_t>& out, const Bitmap& bitmap, const FileLayout& layout) {
    putU32(out, bmp::kInfoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(bitmap.width()));
    putU32(out, static_cast<std::uint32_t>(bitmap.height())); // positive: rows bottom-up
    putU16(out, 1);                                           // planes
    putU16(out, static_cast<std::uint32_t>(layout.bits));
    putU32(out, layout.ownMasks ? bmp::kBitfields : bmp::kRgb);
    putU32(out, static_cast<std::uint32_t>(layout.imageSize));
    putU32(out, 0); // horizontal resolution: the bitmap carries none
    putU32(out, 0); // vertical resolution
    putU32(out, static_cast<std::uint32_t>(layout.tableSize)); // colours used
    putU32(out, 0);                                            // important colours: all
}

// After a 40-byte header the bitfields masks follow it.
void putMasks(std::vector<std::uint8_t>& out, ChannelMasks masks) {
    putU32(out, masks.red);
    putU32(out, masks.green);
    putU32(out, masks.blue);
}

void putColorTable(std::vector<std::uint8_t>& out, std::span<const Color> table) {
    for (const Color color : table) {
        out.push_back(color.blue);
        out.push_back(color.green);
        out.push_back(color.red);
        out.push_back(0);
    }
}

// Rows go bottom-up, each padded with zeros to the row stride.
void putRows(std::vector<std::uint8_t>& out, const Bitmap& bitmap, const FileLayout& layout) {
    out.resize(static_cast<std::size_t>(layout.fileSize), 0);
    const std::span<std::uint8_t> pixels =
        std::span<std::uint8_t>(out).subspan(static_cast<std::size_t>(layout.pixelOffset));
    const auto stride = static_cast<std::size_t>(layout.rowStride);
    const auto height = static_cast<std::size_t>(bitmap.height());
    for (std::size_t row = 0; row < height; ++row) {
        const std::vector<std::uint32_t> raw =
            bitmap.row(static_cast<std::int32_t>(height - 1 - row));
        const std::span<std::uint8_t> stored = pixels.subspan(row * stride, stride);
        for (std::size_t x = 0; x < raw.size(); ++x) {
            bmp::writePixel(stored, layout.bits, x, raw[x]);
        }
    }
}

} // namespace

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    // A BMP file cannot hold an empty picture; zero bytes read back as one.
    if (bitmap.isEmpty()) {
        return {};
    }
    const FileLayout layout = layoutOf(bitmap);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(layout.fileSize));
    putFileHeader(out, layout);
    putInfoHeader(out, bitmap, layout);
    if (layout.ownMasks) {
        putMasks(out, bitmap.masks());
    }
    putColorTable(out, std::span(bitmap.colorTable()).first(layout.tableSize));
    putRows(out, bitmap, layout);
    return out;
}

} // namespace ortalvin
