#include "BmpBytes.h"

#include "surface/BmpReader.h"
#include "surface/Error.h"

namespace ortalvin {

void PrintTo(const Bitmap& bitmap, std::ostream* os) {
    *os << bitmap.width() << "x" << bitmap.height() << " at " << bitsPerPixel(bitmap.format())
        << " bits, " << bitmap.colorTable().size() << " colours";
}

namespace test {

void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

std::vector<std::uint32_t> rgb32Pixels(const Bitmap& bitmap) {
    const auto width = static_cast<std::size_t>(bitmap.width());
    std::vector<std::uint32_t> pixels(width * static_cast<std::size_t>(bitmap.height()));
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        bitmap.rgb32Row(y, std::span(pixels).subspan(static_cast<std::size_t>(y) * width, width));
    }
    return pixels;
}

std::string messageOf(std::span<const std::uint8_t> bytes) {
    try {
        readBmp(bytes);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace test
} // namespace ortalvin
