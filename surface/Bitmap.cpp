#include "surface/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ortalvin {

int bitsPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Indexed1:
        return 1;
    case PixelFormat::Indexed4:
        return 4;
    case PixelFormat::Indexed8:
        return 8;
    case PixelFormat::Bits16:
        return 16;
    case PixelFormat::Bits24:
        return 24;
    case PixelFormat::Bits32:
        return 32;
    }
    return 0;
}

int colorTableCapacity(PixelFormat format) {
    const int bits = bitsPerPixel(format);
    return bits <= 8 ? 1 << bits : 0;
}

ChannelMasks defaultMasks(PixelFormat format) {
    switch (format) {
    case PixelFormat::Bits16:
        return {0x7C00, 0x03E0, 0x001F};
    case PixelFormat::Bits24:
    case PixelFormat::Bits32:
        return {0xFF0000, 0x00FF00, 0x0000FF};
    default:
        return {};
    }
}

namespace {

struct Channel {
    int shift = 0;
    int width = 0; // span from the lowest to the highest set bit
};

Channel channelOf(std::uint32_t mask) {
    if (mask == 0) {
        return {};
    }
    const int shift = std::countr_zero(mask);
    return {shift, 32 - std::countl_zero(mask) - shift};
}

// Wide channels keep their top 8 bits; narrow ones are scaled to the full
// 0..255 range so that their maximum is white, not a shade below it.
std::uint8_t readChannel(std::uint32_t raw, std::uint32_t mask) {
    const Channel channel = channelOf(mask);
    if (channel.width == 0) {
        return 0;
    }
    const std::uint64_t value = (raw & mask) >> channel.shift;
    if (channel.width >= 8) {
        return static_cast<std::uint8_t>(value >> (channel.width - 8));
    }
    const std::uint64_t maximum = (std::uint64_t{1} << channel.width) - 1;
    return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
}

std::uint32_t writeChannel(std::uint8_t level, std::uint32_t mask) {
    const Channel channel = channelOf(mask);
    if (channel.width == 0) {
        return 0;
    }
    const std::uint64_t value = channel.width >= 8 ? std::uint64_t{level} << (channel.width - 8)
                                                   : std::uint64_t{level} >> (8 - channel.width);
    return static_cast<std::uint32_t>(value << channel.shift) & mask;
}

std::size_t storedBytes(PixelFormat format) {
    switch (format) {
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed4:
    case PixelFormat::Indexed8:
        return 1;
    case PixelFormat::Bits16:
        return 2;
    case PixelFormat::Bits24:
        return 3;
    case PixelFormat::Bits32:
        return 4;
    }
    return 4;
}

// Raw values are kept lowest byte first, in as many bytes as the format's
// pixel takes in a BMP file, so that a stored row of 8 bits and more is the
// row as the file holds it.
std::uint32_t lowestByteFirst(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= std::uint32_t{bytes[i]} << (8 * i);
    }
    return value;
}

void putLowestByteFirst(std::uint8_t* bytes, std::size_t count, std::uint32_t value) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A whole row at a fixed width, which the compiler can unroll, where a
// choice made per pixel would cost more than the pixel.
template <std::size_t Bytes>
void loadRow(std::span<const std::uint8_t> stored, std::span<std::uint32_t> raw) {
    for (std::size_t x = 0; x < raw.size(); ++x) {
        raw[x] = lowestByteFirst(&stored[Bytes * x], Bytes);
    }
}

template <std::size_t Bytes>
void storeRow(std::span<const std::uint32_t> raw, std::span<std::uint8_t> stored) {
    for (std::size_t x = 0; x < raw.size(); ++x) {
        putLowestByteFirst(&stored[Bytes * x], Bytes, raw[x]);
    }
}

int squaredDistance(Color a, Color b) {
    const int red = a.red - b.red;
    const int green = a.green - b.green;
    const int blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

} // namespace

Bitmap::Bitmap(std::int32_t width, std::int32_t height, PixelFormat format,
               std::vector<Color> colorTable)
    : width_(width), height_(height), format_(format), colorTable_(std::move(colorTable)),
      masks_(defaultMasks(format)), bytesPerPixel_(storedBytes(format)) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("Bitmap size must not be negative");
    }
    pixels_ = ZeroedBytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                          bytesPerPixel_);
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height, PixelFormat format, ChannelMasks masks)
    : Bitmap(width, height, format) {
    masks_ = masks;
}

std::size_t Bitmap::offset(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("Pixel outside the bitmap");
    }
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)) *
           bytesPerPixel_;
}

std::uint32_t Bitmap::load(std::size_t offset) const {
    return lowestByteFirst(pixels_.data() + offset, bytesPerPixel_);
}

void Bitmap::store(std::size_t offset, std::uint32_t raw) {
    putLowestByteFirst(pixels_.data() + offset, bytesPerPixel_, raw);
}

std::uint32_t Bitmap::rawPixel(std::int32_t x, std::int32_t y) const {
    return load(offset(x, y));
}

void Bitmap::setRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw) {
    store(offset(x, y), raw);
}

void Bitmap::checkRowWidth(std::size_t size) const {
    if (size != static_cast<std::size_t>(width_)) {
        throw std::invalid_argument("A row must be as wide as the bitmap");
    }
}

void Bitmap::readRow(std::int32_t y, std::span<std::uint32_t> raw) const {
    checkRowWidth(raw.size());
    const std::span<const std::uint8_t> stored = storedRow(y);
    switch (bytesPerPixel_) {
    case 1:
        std::copy(stored.begin(), stored.end(), raw.begin());
        break;
    case 2:
        loadRow<2>(stored, raw);
        break;
    case 3:
        loadRow<3>(stored, raw);
        break;
    default:
        loadRow<4>(stored, raw);
        break;
    }
}

void Bitmap::setRow(std::int32_t y, std::span<const std::uint32_t> raw) {
    checkRowWidth(raw.size());
    const std::span<std::uint8_t> stored = storedRow(y);
    switch (bytesPerPixel_) {
    case 1:
        std::transform(raw.begin(), raw.end(), stored.begin(),
                       [](std::uint32_t value) { return static_cast<std::uint8_t>(value); });
        break;
    case 2:
        storeRow<2>(raw, stored);
        break;
    case 3:
        storeRow<3>(raw, stored);
        break;
    default:
        storeRow<4>(raw, stored);
        break;
    }
}

template <typename Self>
auto Bitmap::storedRowOf(Self& bitmap, std::int32_t y) -> decltype(bitmap.pixels_.span()) {
    if (bitmap.width_ == 0) {
        return {};
    }
    return bitmap.pixels_.span().subspan(
        bitmap.offset(0, y), static_cast<std::size_t>(bitmap.width_) * bitmap.bytesPerPixel_);
}

std::span<std::uint8_t> Bitmap::storedRow(std::int32_t y) {
    return storedRowOf(*this, y);
}

std::span<const std::uint8_t> Bitmap::storedRow(std::int32_t y) const {
    return storedRowOf(*this, y);
}

void Bitmap::fillRow(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t raw) {
    if (left >= right) {
        return;
    }
    const std::size_t start = offset(left, y);
    const std::size_t end = offset(right - 1, y) + bytesPerPixel_;
    if (bytesPerPixel_ == 1) {
        std::fill(pixels_.data() + start, pixels_.data() + end, static_cast<std::uint8_t>(raw));
        return;
    }
    store(start, raw);
    // Doubling copies fill the rest with the first pixel's bytes.
    for (std::size_t filled = bytesPerPixel_; start + filled < end;) {
        const std::size_t chunk = std::min(filled, end - start - filled);
        std::memcpy(&pixels_[start + filled], &pixels_[start], chunk);
        filled += chunk;
    }
}

std::uint32_t Bitmap::encode(Color color) const {
    if (colorTableCapacity(format_) > 0) {
        // The lowest index wins a tie, as the first match found.
        std::uint32_t nearest = 0;
        int best = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < colorTable_.size(); ++i) {
            const int distance = squaredDistance(color, colorTable_[i]);
            if (distance < best) {
                best = distance;
                nearest = static_cast<std::uint32_t>(i);
            }
        }
        return nearest;
    }
    if (format_ == PixelFormat::Bits24) {
        return std::uint32_t{color.red} << 16 | std::uint32_t{color.green} << 8 | color.blue;
    }
    return writeChannel(color.red, masks_.red) | writeChannel(color.green, masks_.green) |
           writeChannel(color.blue, masks_.blue);
}

Color Bitmap::decode(std::uint32_t raw) const {
    if (colorTableCapacity(format_) > 0) {
        // An index past the table shows black.
        return raw < colorTable_.size() ? colorTable_[raw] : clBlack;
    }
    return {readChannel(raw, masks_.red), readChannel(raw, masks_.green),
            readChannel(raw, masks_.blue)};
}

void Bitmap::rgb32Row(std::int32_t y, std::span<std::uint32_t> out) const {
    readRow(y, out);
    const bool eightBitChannels =
        (format_ == PixelFormat::Bits24 || format_ == PixelFormat::Bits32) &&
        masks_ == defaultMasks(format_);
    if (eightBitChannels) {
        // Already 0xRRGGBB, below a 32-bit word's unused top byte.
        for (std::uint32_t& value : out) {
            value = 0xFF000000u | (value & 0xFFFFFFu);
        }
        return;
    }
    for (std::uint32_t& value : out) {
        const Color color = decode(value);
        value = 0xFF000000u | std::uint32_t{color.red} << 16 | std::uint32_t{color.green} << 8 |
                color.blue;
    }
}

} // namespace ortalvin
