#include "CaseNames.h"
#include "Failure.h"
#include "Pictures.h"
#include "plot/PlotCurve.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::allWhite;
using test::cellsOfColor;
using test::failureOf;
using test::whitePage;

// Every case plots on a white 24-bit surface, as the redraw cycle readies it.
Bitmap plotted(SurfaceSize surface, ExpiryModel model, int spinValue) {
    Bitmap bitmap = whitePage(surface);
    Canvas canvas(bitmap);
    plotCurve(canvas, surface, model, spinValue / 100.0L);
    return bitmap;
}

constexpr SurfaceSize defaultPage{385, 321};

bool isGray(const Bitmap& bitmap, int x, int y) {
    return bitmap.pixel(x, y) == clGray;
}
bool isRed(const Bitmap& bitmap, int x, int y) {
    return bitmap.pixel(x, y) == clRed;
}

// Bars hang from the top edge, so the gray cells of its row are the bars'
// columns, left to right.
std::vector<int> barColumns(const Bitmap& bitmap, int frameTop = 25) {
    std::vector<int> columns;
    for (int x = 0; x < bitmap.width(); ++x) {
        if (isGray(bitmap, x, frameTop)) {
            columns.push_back(x);
        }
    }
    return columns;
}

TEST(Frame, keepsItsMarginsOnTheDefaultPage) {
    const Frame frame = frameFor(defaultPage);
    EXPECT_EQ(frame.frameLeft, 43);
    EXPECT_EQ(frame.frameRight, 376);
    EXPECT_EQ(frame.frameTop, 25);
    EXPECT_EQ(frame.frameBottom, 254);
}

struct CurveEndCase {
    const char* name;
    ExpiryModel model;
    int endY; // the last vertex, at column frameRight
};

class CurveEnd : public testing::TestWithParam<CurveEndCase> {};

// The curve's last line is nearly flat and leaves out its own end, so the
// end shows as a red cell just left of it and nothing red in the last column.
TEST_P(CurveEnd, reachesTheRightEdgeAt) {
    const CurveEndCase& curve = GetParam();
    const Bitmap bitmap = plotted(defaultPage, curve.model, 30);
    EXPECT_TRUE(isRed(bitmap, 375, curve.endY));
    for (int y = 0; y < bitmap.height(); ++y) {
        EXPECT_FALSE(isRed(bitmap, 376, y)) << "y = " << y;
    }
    // The single model's tangent starts there too, over the curve.
    EXPECT_EQ(bitmap.pixel(43, 254), curve.model == ExpiryModel::Single ? clGray : clRed)
        << "starts in the bottom-left corner";
}

INSTANTIATE_TEST_SUITE_P(PlotCurve, CurveEnd,
                         testing::Values(CurveEndCase{"single", ExpiryModel::Single, 34},
                                         CurveEndCase{"uniform", ExpiryModel::Uniform, 27},
                                         CurveEndCase{"linear", ExpiryModel::Linear, 39},
                                         CurveEndCase{"quarterCircle", ExpiryModel::QuarterCircle,
                                                      33}),
                         [](const auto& info) { return info.param.name; });

TEST(PlotCurve, calibrateDrawsTheDiagonalAndNoGray) {
    const Bitmap bitmap = plotted(defaultPage, ExpiryModel::Calibrate, 30);
    for (const auto& [x, y] : {std::pair{43, 254}, {44, 254}, {45, 253}, {46, 252}, {375, 26}}) {
        EXPECT_TRUE(isRed(bitmap, x, y)) << x << ", " << y;
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        EXPECT_FALSE(isRed(bitmap, 376, y)) << "the corner (376, 25) is the end point";
        for (int x = 0; x < bitmap.width(); ++x) {
            ASSERT_FALSE(isGray(bitmap, x, y)) << x << ", " << y;
        }
    }
}

struct ConstructionCase {
    const char* name;
    SurfaceSize surface;
    int frameBottom;
    int levelRow;
    int columnFirstRow; // the expiry column's cells, from the level line to the top edge
    int columnLastRow;
};

class SingleConstructionLines : public testing::TestWithParam<ConstructionCase> {};

// At 30 percent the expiry column is x = 142; the top edge is row 25.
TEST_P(SingleConstructionLines, drawTangentLevelAndExpiryColumn) {
    const ConstructionCase& lines = GetParam();
    const Bitmap bitmap = plotted(lines.surface, ExpiryModel::Single, 30);
    EXPECT_TRUE(isGray(bitmap, 43, lines.frameBottom)) << "tangent from the bottom-left corner";
    EXPECT_FALSE(isGray(bitmap, 142, 25)) << "tangent and column leave out their end";
    for (int x = 43; x <= 142; ++x) {
        EXPECT_TRUE(isGray(bitmap, x, lines.levelRow)) << "level line at x = " << x;
    }
    EXPECT_FALSE(isGray(bitmap, 42, lines.levelRow));
    EXPECT_FALSE(isGray(bitmap, 143, lines.levelRow));
    for (int y = lines.columnFirstRow; y <= lines.columnLastRow; ++y) {
        EXPECT_TRUE(isGray(bitmap, 142, y)) << "expiry column at y = " << y;
    }
}

// Below 92 pixels the frame's bottom lies above its top, and the lines
// follow it down the page.
INSTANTIATE_TEST_SUITE_P(PlotCurve, SingleConstructionLines,
                         testing::Values(ConstructionCase{"defaultPage", defaultPage, 254, 110, 26,
                                                          110},
                                         ConstructionCase{"lowPage", {385, 80}, 13, 20, 20, 24}),
                         [](const auto& info) { return info.param.name; });

TEST(PlotCurve, singleAtFullWidthReachesTheTopRightCorner) {
    const Bitmap bitmap = plotted(defaultPage, ExpiryModel::Single, 100);
    EXPECT_TRUE(isGray(bitmap, 375, 26)) << "tangent's last cell";
    EXPECT_FALSE(isGray(bitmap, 376, 25));
    for (int x = 43; x <= 376; ++x) {
        EXPECT_TRUE(isGray(bitmap, x, 110)) << "level line at x = " << x;
    }
    EXPECT_TRUE(isGray(bitmap, 376, 26));
    EXPECT_FALSE(isGray(bitmap, 377, 110));
}

struct BarsCase {
    const char* name;
    SurfaceSize surface;
    ExpiryModel model;
    int spinValue;
    std::size_t count;
    std::vector<std::pair<int, int>> bars; // {index, column} checked
    std::vector<std::pair<int, int>> ends; // {index, y where the bar ends}
};

class ComponentBars : public testing::TestWithParam<BarsCase> {};

TEST_P(ComponentBars, hangFromTheTopEdge) {
    const BarsCase& bars = GetParam();
    const Bitmap bitmap = plotted(bars.surface, bars.model, bars.spinValue);
    const std::vector<int> columns = barColumns(bitmap);
    ASSERT_EQ(columns.size(), bars.count);
    for (const auto& [index, column] : bars.bars) {
        EXPECT_EQ(columns[index], column) << "bar " << index + 1;
    }
    for (const auto& [index, endY] : bars.ends) {
        const int x = columns[index];
        EXPECT_TRUE(isGray(bitmap, x, endY - 1)) << "bar " << index + 1;
        EXPECT_FALSE(isGray(bitmap, x, endY)) << "bar " << index + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlotCurve, ComponentBars,
    testing::Values(
        BarsCase{"uniform",
                 defaultPage,
                 ExpiryModel::Uniform,
                 30,
                 30,
                 {{0, 46}, {1, 50}, {2, 53}, {28, 140}, {29, 143}},
                 {{0, 48}, {14, 48}, {29, 48}}},
        BarsCase{"linear",
                 defaultPage,
                 ExpiryModel::Linear,
                 30,
                 29,
                 {{0, 50}, {28, 236}},
                 {{0, 69}, {28, 27}}},
        BarsCase{"quarterCircle",
                 defaultPage,
                 ExpiryModel::QuarterCircle,
                 30,
                 29,
                 {{0, 47}, {28, 166}},
                 {{0, 54}, {28, 32}}},
        BarsCase{"tieRoundsDownToEven", defaultPage, ExpiryModel::Uniform, 20, 30, {{24, 98}}, {}},
        BarsCase{"tieRoundsUpToEven", defaultPage, ExpiryModel::Uniform, 50, 30, {{29, 210}}, {}},
        BarsCase{
            "linearTieRoundsUpToEven", defaultPage, ExpiryModel::Linear, 30, 29, {{24, 210}}, {}},
        BarsCase{
            "extendedPrecisionColumn", {445, 321}, ExpiryModel::Linear, 10, 29, {{24, 109}}, {}},
        BarsCase{"extendedPrecisionLength", {385, 467}, ExpiryModel::Linear, 5, 29, {}, {{8, 78}}}),
    [](const auto& info) { return info.param.name; });

TEST(PlotCurve, zeroWidthFrameFailsBeforeDrawing) {
    Bitmap bitmap = whitePage({52, 120});
    Canvas canvas(bitmap);
    const Bitmap before = bitmap;
    EXPECT_EQ(failureOf([&] {
                  plotCurve(canvas, {52, 120}, ExpiryModel::Uniform, 0.30);
              }),
              "Invalid floating point operation");
    EXPECT_EQ(bitmap, before);
}

// Narrower than its margins the frame runs leftwards and its curve has no
// column; on these surfaces the bars and lines fall outside as well.
TEST(PlotCurve, surfacesWithoutRoomForTheFrameStayWhite) {
    for (const SurfaceSize surface : {SurfaceSize{30, 321}, SurfaceSize{1, 1}, SurfaceSize{0, 0}}) {
        for (const ExpiryModel model : {ExpiryModel::Uniform, ExpiryModel::Single}) {
            EXPECT_TRUE(allWhite(plotted(surface, model, 30)))
                << surface.surfaceWidth << " x " << surface.surfaceHeight << ", model "
                << static_cast<int>(model);
        }
    }
}

// On a low page the uniform curve runs down from row 13 towards the top edge
// at row 25, and the bars, hanging up from that edge, are one cell each.
TEST(PlotCurve, onALowPageTheUniformCurveRunsDown) {
    const Bitmap bitmap = plotted({385, 80}, ExpiryModel::Uniform, 30);
    std::vector<int> curveRows;
    for (int x = 43; x <= 375; ++x) {
        for (int y = 0; y < bitmap.height(); ++y) {
            if (isRed(bitmap, x, y)) {
                curveRows.push_back(y);
                break;
            }
        }
    }
    ASSERT_EQ(curveRows.size(), 333u) << "a red cell in every column of the frame";
    EXPECT_EQ(cellsOfColor(bitmap, clRed), 333) << "and only one";
    EXPECT_EQ(curveRows.front(), 13);
    EXPECT_EQ(curveRows.back(), 24);
    EXPECT_TRUE(std::is_sorted(curveRows.begin(), curveRows.end())) << "the curve only runs down";
    EXPECT_EQ(barColumns(bitmap), barColumns(plotted(defaultPage, ExpiryModel::Uniform, 30)));
    EXPECT_EQ(cellsOfColor(bitmap, clGray), 30);
}

TEST(PlotCurve, narrowSurfaceStillGetsItsBars) {
    // No curve columns at all, but the bars lie left of frameLeft as computed:
    // the nine of them left of the page's edge, each down to row 47.
    const Bitmap bitmap = plotted({40, 321}, ExpiryModel::Uniform, 100);
    EXPECT_EQ(barColumns(bitmap), (std::vector<int>{31, 32, 33, 34, 35, 36, 37, 38, 39}));
    for (const int x : barColumns(bitmap)) {
        EXPECT_TRUE(isGray(bitmap, x, 47)) << "bar at x = " << x;
        EXPECT_FALSE(isGray(bitmap, x, 48)) << "bar at x = " << x;
    }
    EXPECT_EQ(cellsOfColor(bitmap, clGray), 9 * 23) << "nothing else is gray";
    EXPECT_EQ(cellsOfColor(bitmap, clRed), 0);
}

} // namespace
} // namespace ortalvin
