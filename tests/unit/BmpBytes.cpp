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

Bytes BmpFixture::bytes() const {
    Bytes header;
    put32(header, headerSize);
    if (headerSize == 12) {
        put16(header, static_cast<std::uint32_t>(width));
        put16(header, static_cast<std::uint32_t>(height));
        put16(header, planes);
        put16(header, bits);
    } else {
        put32(header, static_cast<std::uint32_t>(width));
        put32(header, static_cast<std::uint32_t>(height));
        put16(header, planes);
        put16(header, bits);
        put32(header, compression);
        put32(header, imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
        put32(header, 2835);
        put32(header, 2835);
        put32(header, colorsUsed);
        put32(header, 0);
    }
    const bool masksInside = headerSize > 40 && headerSize != 64;
    for (const std::uint32_t mask : masksInside ? masks : std::vector<std::uint32_t>{}) {
        put32(header, mask);
    }
    header.resize(headerSize, 0);
    for (const std::uint32_t mask : masksInside ? std::vector<std::uint32_t>{} : masks) {
        put32(header, mask);
    }
    for (const Color color : table) {
        header.insert(header.end(), {color.blue, color.green, color.red});
        if (headerSize != 12) {
            header.push_back(0);
        }
    }
    header.resize(header.size() + gap, 0);

    const std::size_t offset = 14 + header.size();
    Bytes out{'B', 'M'};
    put32(out, fileSize.value_or(static_cast<std::uint32_t>(offset + pixels.size())));
    put32(out, 0);
    put32(out, pixelOffset.value_or(static_cast<std::uint32_t>(offset)));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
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
    MemorySource source(bytes);
    return messageOf(source);
}

std::string messageOf(ByteSource& source) {
    try {
        readBmp(source);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace test
} // namespace ortalvin
