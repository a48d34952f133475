#include "CaseNames.h"
#include "surface/Bitmap.h"

#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace ortalvin {
namespace {

using test::PrintTo;

// The formats of one, two, three and four bytes to the pixel, each with a
// raw value that fills its bytes.
struct FormatCase {
    const char* name;
    PixelFormat format;
    std::uint32_t raw;
};

const FormatCase formats[] = {
    {"indexed8", PixelFormat::Indexed8, 0xAB},
    {"bits16", PixelFormat::Bits16, 0xABCD},
    {"bits24", PixelFormat::Bits24, 0xABCDEF},
    {"bits32", PixelFormat::Bits32, 0xABCDEF12},
};

Bitmap blank(PixelFormat format, std::int32_t width, std::int32_t height) {
    return colorTableCapacity(format) > 0 ? Bitmap(width, height, format, {clBlack, clWhite})
                                          : Bitmap(width, height, format);
}

// Row y as '#' for a pixel at `raw` and '.' for one still at 0.
std::string rowOf(const Bitmap& bitmap, std::int32_t y, std::uint32_t raw) {
    std::string row;
    for (std::int32_t x = 0; x < bitmap.width(); ++x) {
        const std::uint32_t value = bitmap.rawPixel(x, y);
        row += value == raw ? '#' : value == 0 ? '.' : '?';
    }
    return row;
}

class BitmapOfEachFormat : public testing::TestWithParam<FormatCase> {};

// The pixel just past each edge is no pixel of the bitmap, the one beyond
// the right edge of a row least of all: it is where the next row begins.
TEST_P(BitmapOfEachFormat, refusesEveryPixelPastAnEdge) {
    Bitmap bitmap = blank(GetParam().format, 6, 3);
    const std::vector<std::pair<std::int32_t, std::int32_t>> outside = {
        {6, 0}, {6, 2}, {-1, 0}, {0, 3}, {0, -1}, {INT_MAX, 1}, {INT_MIN, 1}};
    for (const auto& [x, y] : outside) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_THROW(bitmap.rawPixel(x, y), std::out_of_range);
        EXPECT_THROW(bitmap.setRawPixel(x, y, GetParam().raw), std::out_of_range);
    }
    EXPECT_EQ(bitmap, blank(GetParam().format, 6, 3));
}

struct FillCase {
    const char* name;
    std::int32_t left;
    std::int32_t right;
    const char* row;
};

// From left up to, not including, right; nothing at all where right is
// not past left, even at the row's end.
TEST_P(BitmapOfEachFormat, fillsARowFromLeftUpToRight) {
    const std::vector<FillCase> fills = {
        {"inside", 1, 4, ".###.."},           {"the whole row", 0, 6, "######"},
        {"one pixel", 5, 6, ".....#"},        {"empty", 5, 5, "......"},
        {"empty at the end", 6, 6, "......"}, {"empty at the start", 0, 0, "......"},
        {"inverted", 4, 2, "......"},
    };
    for (const FillCase& fill : fills) {
        SCOPED_TRACE(fill.name);
        Bitmap bitmap = blank(GetParam().format, 6, 3);
        bitmap.fillRow(1, fill.left, fill.right, GetParam().raw);
        EXPECT_EQ(rowOf(bitmap, 0, GetParam().raw), "......");
        EXPECT_EQ(rowOf(bitmap, 1, GetParam().raw), fill.row);
        EXPECT_EQ(rowOf(bitmap, 2, GetParam().raw), "......");
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmap, BitmapOfEachFormat, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return info.param.name;
                         });

struct SizeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
};

TEST(Bitmap, refusesANegativeSide) {
    const SizeCase sizes[] = {
        {"negative height", 3, -2},          {"negative height, no width", 0, -1},
        {"negative width", -2, 3},           {"negative width, no height", -1, 0},
        {"the lowest height", 1, INT32_MIN},
    };
    for (const SizeCase& size : sizes) {
        SCOPED_TRACE(size.name);
        EXPECT_THROW(Bitmap(size.width, size.height, PixelFormat::Bits24), std::invalid_argument);
        EXPECT_THROW(Bitmap(size.width, size.height, PixelFormat::Bits16, ChannelMasks{}),
                     std::invalid_argument);
    }
}

} // namespace
} // namespace ortalvin
