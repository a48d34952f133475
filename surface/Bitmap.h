#pragma once

#include "surface/Color.h"
#include "surface/ZeroedBytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ortalvin {

// The layouts a figure file can have; a bitmap keeps the one it was read in.
enum class PixelFormat { Indexed1, Indexed4, Indexed8, Bits16, Bits24, Bits32 };

int bitsPerPixel(PixelFormat format);
// Number of colour-table entries the format can address (0 for direct colour).
int colorTableCapacity(PixelFormat format);

// Where red, green and blue lie in a 16-, 24- or 32-bit pixel value.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;

    friend constexpr bool operator==(ChannelMasks, ChannelMasks) = default;
};

// 5-5-5 for 16 bits, 8-8-8 for 24 and 32 bits, none for indexed formats.
ChannelMasks defaultMasks(PixelFormat format);

// A picture in its own pixel format. Each pixel is held as its raw value: a
// colour-table index, or a 16-, 24- or 32-bit word read through the masks
// (0xRRGGBB for 24 bits). An index takes one byte, and a word as many bytes
// as it has bits to the byte.
class Bitmap {
  public:
    Bitmap() = default; // the empty 0 × 0 picture

    // Every pixel starts at raw value 0.
    Bitmap(std::int32_t width, std::int32_t height, PixelFormat format,
           std::vector<Color> colorTable = {});
    Bitmap(std::int32_t width, std::int32_t height, PixelFormat format, ChannelMasks masks);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    PixelFormat format() const { return format_; }
    const std::vector<Color>& colorTable() const { return colorTable_; }
    ChannelMasks masks() const { return masks_; }

    Color pixel(std::int32_t x, std::int32_t y) const { return decode(rawPixel(x, y)); }
    std::uint32_t rawPixel(std::int32_t x, std::int32_t y) const;
    void setRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw);

    // The raw value that stands for a colour in this format: the nearest
    // colour-table entry, or the colour reduced to the format's bits.
    std::uint32_t encode(Color color) const;
    Color decode(std::uint32_t raw) const;

    // One row's raw values, left to right, for callers that copy in bulk.
    void readRow(std::int32_t y, std::span<std::uint32_t> raw) const;
    void setRow(std::int32_t y, std::span<const std::uint32_t> raw);
    // One row's raw values as the bitmap keeps them, for copying a row whole:
    // each value lowest byte first, an index in one byte and a word in as many
    // as it has bits to the byte.
    std::span<std::uint8_t> storedRow(std::int32_t y);
    std::span<const std::uint8_t> storedRow(std::int32_t y) const;
    // Sets the pixels from left up to, not including, right.
    void fillRow(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t raw);

    // One row as 0xFFRRGGBB per pixel, for showing and saving, written into
    // a row as wide as the bitmap.
    void rgb32Row(std::int32_t y, std::span<std::uint32_t> out) const;

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

  private:
    // storedRow's one body, for the bitmap and for its const view.
    template <typename Self>
    static auto storedRowOf(Self& bitmap, std::int32_t y) -> decltype(bitmap.pixels_.span());
    void checkRowWidth(std::size_t size) const;
    std::size_t offset(std::int32_t x, std::int32_t y) const;
    std::uint32_t load(std::size_t offset) const;
    void store(std::size_t offset, std::uint32_t raw);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelFormat format_ = PixelFormat::Bits24;
    std::vector<Color> colorTable_;
    ChannelMasks masks_ = defaultMasks(PixelFormat::Bits24);
    std::size_t bytesPerPixel_ = 3;
    ZeroedBytes pixels_;
};

} // namespace ortalvin
