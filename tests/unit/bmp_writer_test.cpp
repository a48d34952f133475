#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "surface/BmpReader.h"
#include "surface/BmpWriter.h"
#include "surface/Canvas.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ortalvin::test {
namespace {

// The 54 bytes of file header and 40-byte info header this writer produces.
Bytes headers(std::uint32_t fileSize, std::uint32_t pixelOffset, std::int32_t width,
              std::int32_t height, std::uint16_t bits, std::uint32_t compression,
              std::uint32_t imageSize, std::uint32_t colorsUsed) {
    Bytes out{'B', 'M'};
    put32(out, fileSize);
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, bits);
    put32(out, compression);
    put32(out, imageSize);
    put32(out, 0);
    put32(out, 0);
    put32(out, colorsUsed);
    put32(out, 0);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bitmap withPixels(Bitmap bitmap, std::initializer_list<std::uint32_t> topDown) {
    auto value = topDown.begin();
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        for (std::int32_t x = 0; x < bitmap.width(); ++x) {
            bitmap.setRawPixel(x, y, *value++);
        }
    }
    return bitmap;
}

struct LayoutCase {
    std::string description;
    Bitmap bitmap;
    Bytes expected;
};

TEST(BmpWriter, WritesTheFileLayout) {
    const std::vector<LayoutCase> cases = {
        {"1 bit: table with its actual size, rows bottom-up, padded to 4 bytes",
         withPixels(Bitmap(2, 2, PixelFormat::Indexed1, {clBlack, clWhite}), {1, 0, 0, 1}),
         concat({headers(70, 62, 2, 2, 1, 0, 8, 2),
                 {0, 0, 0, 0, 255, 255, 255, 0},
                 {0x40, 0, 0, 0, 0x80, 0, 0, 0}})},
        {"4 bits: high nibble first; raw values are cut to the format's bits",
         withPixels(Bitmap(3, 1, PixelFormat::Indexed4, {{1, 2, 3}}), {0x13, 2, 0}),
         concat({headers(62, 58, 3, 1, 4, 0, 4, 1), {3, 2, 1, 0}, {0x32, 0x00, 0, 0}})},
        {"a table longer than the format can address is written up to its capacity",
         withPixels(Bitmap(1, 1, PixelFormat::Indexed1, {clRed, clGray, clWhite}), {1}),
         concat({headers(66, 62, 1, 1, 1, 0, 4, 2),
                 {0, 0, 255, 0, 128, 128, 128, 0},
                 {0x80, 0, 0, 0}})},
        {"16 bits with 5-5-5 masks need no bitfields",
         withPixels(Bitmap(1, 1, PixelFormat::Bits16, defaultMasks(PixelFormat::Bits16)), {0x7C1F}),
         concat({headers(58, 54, 1, 1, 16, 0, 4, 0), {0x1F, 0x7C, 0, 0}})},
        {"16 bits with other masks write them after the header",
         withPixels(Bitmap(1, 1, PixelFormat::Bits16, ChannelMasks{0xF800, 0x07E0, 0x001F}),
                    {0xF81F}),
         concat({headers(70, 66, 1, 1, 16, 3, 4, 0),
                 {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                 {0x1F, 0xF8, 0, 0}})},
        // Red's mask 0xF00F has green's bits in its gap: red's top bits go
        // into its own four at the top, none into the gap.
        {"16 bits with a split mask: a red line stays inside red's bits",
         [] {
             Bitmap bitmap(2, 1, PixelFormat::Bits16, ChannelMasks{0xF00F, 0x0FF0, 0});
             Canvas canvas(bitmap);
             canvas.pen.color = clRed;
             canvas.moveTo(0, 0);
             canvas.lineTo(2, 0);
             return bitmap;
         }(),
         concat({headers(70, 66, 2, 1, 16, 3, 4, 0),
                 {0x0F, 0xF0, 0, 0, 0xF0, 0x0F, 0, 0, 0, 0, 0, 0},
                 {0x00, 0xF0, 0x00, 0xF0}})},
        {"24 bits are written blue, green, red, with no table",
         withPixels(Bitmap(1, 1, PixelFormat::Bits24, {clRed}), {0x102030}),
         concat({headers(58, 54, 1, 1, 24, 0, 4, 0), {0x30, 0x20, 0x10, 0}})},
        {"32 bits with 8-8-8 masks keep the unused byte",
         withPixels(Bitmap(1, 1, PixelFormat::Bits32, defaultMasks(PixelFormat::Bits32)),
                    {0xAB102030}),
         concat({headers(58, 54, 1, 1, 32, 0, 4, 0), {0x30, 0x20, 0x10, 0xAB}})},
        {"the empty picture gives zero bytes", Bitmap{}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(encodeBmp(c.bitmap), c.expected);
    }
}

// A pattern of raw values that uses every bit the format holds.
Bitmap patterned(std::int32_t width, std::int32_t height, PixelFormat format,
                 std::vector<Color> table, ChannelMasks masks) {
    Bitmap bitmap = colorTableCapacity(format) > 0 ? Bitmap(width, height, format, table)
                                                   : Bitmap(width, height, format, masks);
    const int bits = bitsPerPixel(format);
    const std::uint32_t limit = bits == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto seed = static_cast<std::uint32_t>(x * 31 + y * 17 + 5);
            bitmap.setRawPixel(x, y, (seed * 0x9E3779B9u) & limit);
        }
    }
    return bitmap;
}

struct FormatCase {
    std::string description;
    PixelFormat format;
    std::vector<Color> table;
    ChannelMasks masks;
};

TEST(BmpWriter, HandMadePicturesOfEachFormatReadBackTheSame) {
    std::vector<Color> ramp;
    for (int i = 0; i < 256; ++i) {
        ramp.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    }
    const std::vector<Color> partial(ramp.begin(), ramp.begin() + 5);
    const std::vector<FormatCase> cases = {
        {"1 bit, full table", PixelFormat::Indexed1, {clBlack, clWhite}, {}},
        {"1 bit, one colour", PixelFormat::Indexed1, {clRed}, {}},
        {"4 bits, partial table", PixelFormat::Indexed4, partial, {}},
        {"8 bits, partial table", PixelFormat::Indexed8, partial, {}},
        {"8 bits, full table", PixelFormat::Indexed8, ramp, {}},
        {"16 bits, 5-5-5", PixelFormat::Bits16, {}, defaultMasks(PixelFormat::Bits16)},
        {"16 bits, 5-6-5", PixelFormat::Bits16, {}, {0xF800, 0x07E0, 0x001F}},
        {"16 bits, no masks", PixelFormat::Bits16, {}, {}},
        {"24 bits", PixelFormat::Bits24, {}, defaultMasks(PixelFormat::Bits24)},
        {"32 bits, 8-8-8", PixelFormat::Bits32, {}, defaultMasks(PixelFormat::Bits32)},
        {"32 bits, 10-10-10", PixelFormat::Bits32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    // Widths 1 to 9 meet every row padding of every format.
    for (const FormatCase& c : cases) {
        for (std::int32_t width = 1; width <= 9; ++width) {
            for (const std::int32_t height : {1, 4}) {
                SCOPED_TRACE(c.description + ", " + std::to_string(width) + "x" +
                             std::to_string(height));
                const Bitmap bitmap = patterned(width, height, c.format, c.table, c.masks);
                EXPECT_EQ(readBmp(encodeBmp(bitmap)), bitmap);
            }
        }
    }
}

// Every corpus file whose row says it loads, good or not; the corpus test
// judges the refusals.
TEST(BmpWriter, EveryCorpusFileThatLoadsReadsBackTheSame) {
    for (const CorpusFile& file : corpus()) {
        if (!file.message.empty()) {
            continue;
        }
        SCOPED_TRACE(file.path);
        const Bitmap bitmap = loadBmpFile(bmpSuite() / file.path);
        EXPECT_EQ(readBmp(encodeBmp(bitmap)), bitmap);
    }
}

} // namespace
} // namespace ortalvin::test
