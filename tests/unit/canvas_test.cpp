/*
 * Draws lines and rectangles through Canvas on small bitmaps and checks the resulting pixels, then
 * checks how Bitmap turns colours into raw values and back. The line and fill cases start from
 * whiteSurface, draw in black and compare the text that picture makes of the whole surface.
 * Separate tests cover bitmaps without pixels and bitmaps with a colour table, where raw indices
 * are compared because the choice of entry matters.
 */
#include "BmpBytes.h"
#include "CaseNames.h"
#include "surface/Canvas.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ortalvin {
namespace {

using test::PrintTo;

// A small white 24-bit surface, drawn on in black, read back as rows of
// '#' (black) and '.' (white) so that every pixel of a case is checked.
Bitmap whiteSurface(int width, int height) {
    Bitmap bitmap(width, height, PixelFormat::Bits24);
    Canvas canvas(bitmap);
    // No brush is set here, so the white background depends on the colour a new Canvas starts
    // with.
    canvas.fillRect({0, 0, width, height});
    return bitmap;
}

std::vector<std::string> picture(const Bitmap& bitmap) {
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width(); ++x) {
            const Color color = bitmap.pixel(x, y);
            // Any colour other than black or white becomes '?', which no expected picture
            // contains, so a stray colour fails the case.
            row += color == clWhite ? '.' : color == clBlack ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The expected rows run from top to bottom. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct LineCase {
    const char* name;
    std::vector<Point> polyline; // move to the first point, line to the others
    std::vector<std::string> expected;
};

class CanvasLines : public testing::TestWithParam<LineCase> {};

TEST_P(CanvasLines, drawsExactlyTheseCells) {
    const LineCase& line = GetParam();
    Bitmap bitmap = whiteSurface(5, 5);
    Canvas canvas(bitmap);
    canvas.pen.color = clBlack;
    // The polyline needs at least one point, since front and back are read without a check.
    canvas.moveTo(line.polyline.front().x, line.polyline.front().y);
    for (std::size_t i = 1; i < line.polyline.size(); ++i) {
        // Each line starts where the previous one left the pen, so the order of the points
        // matters.
        canvas.lineTo(line.polyline[i].x, line.polyline[i].y);
    }
    EXPECT_EQ(picture(bitmap), line.expected);
    // The pen ends on the last point given, even where that point was clipped away or left
    // undrawn.
    EXPECT_EQ(canvas.penPosition(), line.polyline.back());
}

// A line leaves out its end point, and the next one draws it as its start: in the joined polyline
// (2, 0) and (2, 2) are filled this way, while the final (0, 2) stays white. The shallow slope
// passes through y = 3.5 at x = 1 and y = 2.5 at x = 3, and the smaller y is expected both times.
// The line from INT_MIN to INT_MAX spans more than an int can hold, so clipping must not compute
// that distance in int.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasLines,
    testing::Values(
        LineCase{"horizontalLeavesOutItsEnd",
                 {{0, 0}, {4, 0}},
                 {"####.", ".....", ".....", ".....", "....."}},
        LineCase{"leftwardLeavesOutItsEnd",
                 {{4, 2}, {1, 2}},
                 {".....", ".....", "..###", ".....", "....."}},
        LineCase{"verticalUpward", {{2, 4}, {2, 0}}, {".....", "..#..", "..#..", "..#..", "..#.."}},
        LineCase{"lineToCurrentPositionDrawsNothing",
                 {{2, 2}, {2, 2}},
                 {".....", ".....", ".....", ".....", "....."}},
        LineCase{"diagonal", {{0, 0}, {4, 4}}, {"#....", ".#...", "..#..", "...#.", "....."}},
        LineCase{"shallowSlope", {{0, 4}, {4, 2}}, {".....", ".....", "...#.", ".##..", "#...."}},
        LineCase{"polylineJoinsWithoutGaps",
                 {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
                 {"###..", "..#..", ".##..", ".....", "....."}},
        LineCase{"clippedFromFarOutside",
                 {{-1000000000, -1000000000}, {1000000000, 1000000000}},
                 {"#....", ".#...", "..#..", "...#.", "....#"}},
        LineCase{"clippedAcrossTheWholeRange",
                 {{INT_MIN, 2}, {INT_MAX, 2}},
                 {".....", ".....", "#####", ".....", "....."}},
        LineCase{"entirelyOutside",
                 {{-10, -3}, {20, -1}, {INT_MAX, INT_MIN}},
                 {".....", ".....", ".....", ".....", "....."}},
        LineCase{"steepLineEnteringFromBelow",
                 {{3, 100}, {1, 0}},
                 {".....", ".#...", ".#...", ".#...", ".#..."}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The rectangle is given as left, top, right and bottom, not as a position and size.
struct FillCase {
    const char* name;
    Rect rect;
    std::vector<std::string> expected;
};

class CanvasFills : public testing::TestWithParam<FillCase> {};

TEST_P(CanvasFills, fillsLeftAndTopButNotRightAndBottom) {
    const FillCase& fill = GetParam();
    Bitmap bitmap = whiteSurface(5, 5);
    Canvas canvas(bitmap);
    canvas.brush.color = clBlack;
    canvas.fillRect(fill.rect);
    EXPECT_EQ(picture(bitmap), fill.expected);
}

// The rectangle 1, 1, 3, 4 fills columns 1 and 2 in rows 1 to 3. An inverted rectangle is not
// turned round but draws nothing. The outside case has its right edge at 0, which is excluded, so
// column 0 stays white.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasFills,
    testing::Values(
        FillCase{"inside", {1, 1, 3, 4}, {".....", ".##..", ".##..", ".##..", "....."}},
        FillCase{"clipped", {-7, 3, 99, INT_MAX}, {".....", ".....", ".....", "#####", "#####"}},
        FillCase{"empty", {2, 2, 2, 4}, {".....", ".....", ".....", ".....", "....."}},
        FillCase{"inverted", {4, 4, 1, 1}, {".....", ".....", ".....", ".....", "....."}},
        FillCase{
            "outside", {INT_MIN, INT_MIN, 0, 5}, {".....", ".....", ".....", ".....", "....."}}),
    [](const testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// A picture without pixels stays as it was; the pen still moves.
TEST(Canvas, drawingOnAnEmptyPictureChangesNothingButThePen) {
    // Covers the default bitmap, one without width and one without height; a single zero dimension
    // is enough to make a picture empty.
    const std::vector<Bitmap> blanks = {
        Bitmap{},
        Bitmap(0, 3, PixelFormat::Bits24),
        Bitmap(4, 0, PixelFormat::Indexed8, {clWhite, clBlack}),
    };
    for (const Bitmap& blank : blanks) {
        SCOPED_TRACE(testing::PrintToString(blank));
        // Drawing goes to a copy, so the untouched blank remains for the comparison.
        Bitmap drawn = blank;
        Canvas canvas(drawn);
        canvas.moveTo(-5, -5);
        canvas.lineTo(5, 5);
        canvas.fillRect({0, 0, 10, 10});
        EXPECT_TRUE(drawn.isEmpty());
        EXPECT_EQ(drawn, blank);
        EXPECT_EQ(canvas.penPosition(), (Point{5, 5}));
    }
}

TEST(Canvas, linesOnAColourTableTakeTheNearestEntry) {
    // Entries 1 and 2 are equally far from red; the lower index wins.
    const std::vector<Color> table{clWhite, {200, 0, 60}, {200, 60, 0}, {100, 100, 100}};
    Bitmap bitmap(3, 1, PixelFormat::Indexed8, table);
    Canvas canvas(bitmap);
    canvas.pen.color = clRed;
    canvas.moveTo(0, 0);
    canvas.lineTo(1, 0);
    // The colour changes without moving the pen, so the second line begins at (1, 0), the pixel
    // the first one left out.
    canvas.pen.color = clGray;
    canvas.lineTo(2, 0);
    EXPECT_EQ(bitmap.rawPixel(0, 0), 1u);
    EXPECT_EQ(bitmap.rawPixel(1, 0), 3u);
    // This pixel is the end of the second line, so it keeps the 0 that a new bitmap holds.
    EXPECT_EQ(bitmap.rawPixel(2, 0), 0u);
    EXPECT_EQ(bitmap.pixel(0, 0), (Color{200, 0, 60}));
}

// raw is the value to be stored and shown is what it decodes to; they describe different colours
// when a channel has too few bits.
struct EncodeCase {
    const char* name;
    PixelFormat format;
    ChannelMasks masks;
    Color color;
    std::uint32_t raw;
    Color shown;
};

class BitmapEncoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(BitmapEncoding, storesTheColourReducedToTheFormatsBits) {
    const EncodeCase& encoding = GetParam();
    // Nothing is drawn; the single-pixel bitmap only supplies the format and masks.
    const Bitmap bitmap(1, 1, encoding.format, encoding.masks);
    EXPECT_EQ(bitmap.encode(encoding.color), encoding.raw);
    EXPECT_EQ(bitmap.decode(encoding.raw), encoding.shown);
}

// Encoding keeps a channel's top bits: 128 becomes 16 in five bits and 32 in six, which read back
// as 132 and 130. A ten-bit channel holds 128 * 4 = 512 and returns exactly 128. A channel with a
// zero mask has nowhere to be stored, so white loses its red and reads back with red 0.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, BitmapEncoding,
    testing::Values(
        EncodeCase{"red555", PixelFormat::Bits16, {0x7C00, 0x03E0, 0x001F}, clRed, 0x7C00, clRed},
        EncodeCase{"gray555",
                   PixelFormat::Bits16,
                   {0x7C00, 0x03E0, 0x001F},
                   clGray,
                   16 << 10 | 16 << 5 | 16,
                   {132, 132, 132}},
        EncodeCase{"gray565",
                   PixelFormat::Bits16,
                   {0xF800, 0x07E0, 0x001F},
                   clGray,
                   16 << 11 | 32 << 5 | 16,
                   {132, 130, 132}},
        EncodeCase{
            "white24", PixelFormat::Bits24, {0xFF0000, 0xFF00, 0xFF}, clWhite, 0xFFFFFF, clWhite},
        EncodeCase{"grayInTenBitChannels",
                   PixelFormat::Bits32,
                   {0x3FF00000, 0xFFC00, 0x3FF},
                   clGray,
                   512u << 20 | 512u << 10 | 512u,
                   clGray},
        EncodeCase{"zeroMaskGivesNothing",
                   PixelFormat::Bits32,
                   {0, 0xFF00, 0xFF},
                   clWhite,
                   0xFFFF,
                   {0, 255, 255}}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

} // namespace
} // namespace ortalvin
