#include "surface/BmpWriter.h"

#include "surface/BmpLayout.h"
#include "surface/Error.h"

#include <algorithm>
#include <limits>
#include <span>

namespace ortalvin {

namespace {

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
    layout.pixelOffset = bmp::fileHeaderSize + bmp::infoHeaderSize +
                         (layout.ownMasks ? bmp::masksSize : 0) +
                         layout.tableSize * bmp::tableEntrySize;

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
    putU32(out, bmp::infoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(bitmap.width()));
    putU32(out, static_cast<std::uint32_t>(bitmap.height())); // positive: rows bottom-up
    putU16(out, 1);                                           // planes
    putU16(out, static_cast<std::uint32_t>(layout.bits));
    putU32(out, layout.ownMasks ? bmp::Bitfields : bmp::Rgb);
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

// The headers, masks and colour table, up to where the pixels start.
std::vector<std::uint8_t> headOf(const Bitmap& bitmap, const FileLayout& layout) {
    std::vector<std::uint8_t> head;
    head.reserve(static_cast<std::size_t>(layout.pixelOffset));
    putFileHeader(head, layout);
    putInfoHeader(head, bitmap, layout);
    if (layout.ownMasks) {
        putMasks(head, bitmap.masks());
    }
    putColorTable(head, std::span(bitmap.colorTable()).first(layout.tableSize));
    head.resize(static_cast<std::size_t>(layout.pixelOffset), 0);
    return head;
}

// Rows go bottom-up, each padded with zeros to the row stride. A row of 8
// bits and more per pixel is kept in the bitmap as the file holds it.
void putRows(const Bitmap& bitmap, const FileLayout& layout, const ByteSink& sink) {
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(layout.rowStride));
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(bitmap.width()));
    for (std::int32_t row = bitmap.height() - 1; row >= 0; --row) {
        if (layout.bits >= 8) {
            const std::span<const std::uint8_t> kept = bitmap.storedRow(row);
            // A row that needs no padding goes out straight from the bitmap.
            if (kept.size() == stored.size()) {
                sink(kept);
                continue;
            }
            std::copy(kept.begin(), kept.end(), stored.begin());
        } else {
            bitmap.readRow(row, raw);
            bmp::writePackedRow(raw, layout.bits, stored);
        }
        sink(stored);
    }
}

} // namespace

void writeBmp(const Bitmap& bitmap, const ByteSink& sink) {
    // A BMP file cannot hold an empty picture; zero bytes read back as one.
    if (bitmap.isEmpty()) {
        return;
    }
    const FileLayout layout = layoutOf(bitmap);
    sink(headOf(bitmap, layout));
    putRows(bitmap, layout, sink);
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    std::vector<std::uint8_t> out;
    writeBmp(bitmap, [&out](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    });
    return out;
}

} // namespace ortalvin
