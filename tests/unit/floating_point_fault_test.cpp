#include "CaseNames.h"
#include "Failure.h"
#include "Pictures.h"
#include "TestFiles.h"
#include "cycle/Redraw.h"
#include "plot/PlotCurve.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::allWhite;
using test::cellsOfColor;
using test::failureOf;
using test::TemporaryDirectory;
using test::whitePage;

constexpr const char* invalidOperation = "Invalid floating point operation";
constexpr const char* overflow = "Floating point overflow";

constexpr SurfaceSize defaultPage{385, 321};
constexpr Point defaultFrameBottomLeft{43, 254};

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

constexpr ExpiryModel everyModel[] = {ExpiryModel::Calibrate, ExpiryModel::Single,
                                      ExpiryModel::Uniform, ExpiryModel::Linear,
                                      ExpiryModel::QuarterCircle};

struct SpinCase {
    const char* name;
    int spinValue;
};

class RedrawWithoutExpiryTime : public testing::TestWithParam<SpinCase> {};

// The spin values below the window's range give τ = 0 and τ < 0. The page is
// cleared before the plot, and the plot refuses before its first line.
TEST_P(RedrawWithoutExpiryTime, leavesAWhitePage) {
    const SpinCase& spin = GetParam();
    TemporaryDirectory directory;
    for (const ExpiryModel model : everyModel) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        ImageControl image;
        ASSERT_EQ(redraw(image, 30, model, defaultFigure), defaultPage);
        EXPECT_EQ(failureOf([&] { redraw(image, spin.spinValue, model, defaultFigure); }),
                  invalidOperation);
        ASSERT_TRUE(image.hasPicture());
        EXPECT_EQ(image.picture()->width(), defaultPage.surfaceWidth);
        EXPECT_EQ(image.picture()->height(), defaultPage.surfaceHeight);
        EXPECT_TRUE(allWhite(*image.picture()));
    }
}

INSTANTIATE_TEST_SUITE_P(FloatingPointFault, RedrawWithoutExpiryTime,
                         testing::Values(SpinCase{"zero", 0}, SpinCase{"negative", -5}),
                         [](const auto& info) { return info.param.name; });

struct ExpiryTimeCase {
    const char* name;
    double expiryTime;
};

class PlotWithoutExpiryTime : public testing::TestWithParam<ExpiryTimeCase> {};

// As with a frame of zero width: the pen stands red in the bottom-left
// corner, and not one cell is drawn.
TEST_P(PlotWithoutExpiryTime, failsBeforeDrawing) {
    const ExpiryTimeCase& expiry = GetParam();
    for (const ExpiryModel model : everyModel) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        Bitmap bitmap = whitePage(defaultPage);
        Canvas canvas(bitmap);
        EXPECT_EQ(failureOf([&] { plotCurve(canvas, defaultPage, model, expiry.expiryTime); }),
                  invalidOperation);
        EXPECT_TRUE(allWhite(bitmap));
        EXPECT_EQ(canvas.penPosition(), defaultFrameBottomLeft);
        EXPECT_EQ(canvas.pen.color, clRed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FloatingPointFault, PlotWithoutExpiryTime,
    testing::Values(ExpiryTimeCase{"notANumber", notANumber},
                    ExpiryTimeCase{"negativeNotANumber", -notANumber},
                    ExpiryTimeCase{"infinity", infinity},
                    ExpiryTimeCase{"negativeInfinity", -infinity},
                    ExpiryTimeCase{"negativeZero", -0.0},
                    ExpiryTimeCase{"smallestNegative", -std::numeric_limits<double>::denorm_min()},
                    ExpiryTimeCase{"mostNegative", std::numeric_limits<double>::lowest()}),
    [](const auto& info) { return info.param.name; });

// The smallest τ is valid, but the first τ_i of each distributed model rounds
// to zero, so the first column is 0/0. The other two models still plot:
// calibrate takes no τ, and the single curve reaches the top at the second
// column, with its construction lines folded onto the frame's left edge.
TEST(FloatingPointFault, subnormalExpiryTimeFailsAtTheFirstColumn) {
    constexpr double smallest = std::numeric_limits<double>::denorm_min();
    for (const ExpiryModel model :
         {ExpiryModel::Uniform, ExpiryModel::Linear, ExpiryModel::QuarterCircle}) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        Bitmap bitmap = whitePage(defaultPage);
        Canvas canvas(bitmap);
        EXPECT_EQ(failureOf([&] { plotCurve(canvas, defaultPage, model, smallest); }),
                  invalidOperation);
        EXPECT_TRUE(allWhite(bitmap));
    }
    Bitmap calibrate = whitePage(defaultPage);
    Canvas calibrateCanvas(calibrate);
    plotCurve(calibrateCanvas, defaultPage, ExpiryModel::Calibrate, 0.30);
    Bitmap single = whitePage(defaultPage);
    Canvas singleCanvas(single);
    singleCanvas.pen.color = clRed;
    singleCanvas.moveTo(43, 254);
    singleCanvas.lineTo(44, 25);
    singleCanvas.lineTo(376, 25);
    singleCanvas.pen.color = clGray;
    singleCanvas.moveTo(43, 254);
    singleCanvas.lineTo(43, 25);
    for (const ExpiryModel model : {ExpiryModel::Calibrate, ExpiryModel::Single}) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        Bitmap bitmap = whitePage(defaultPage);
        Canvas canvas(bitmap);
        EXPECT_EQ(failureOf([&] { plotCurve(canvas, defaultPage, model, smallest); }), "no error");
        EXPECT_EQ(bitmap, model == ExpiryModel::Calibrate ? calibrate : single);
    }
}

constexpr double largest = std::numeric_limits<double>::max();

// τ for which the single model's expiry column, trunc(width·τ) + frameLeft,
// is the given coordinate, with half a pixel to spare either way.
constexpr double singleColumnAt(double coordinate, int frameLeft, int width) {
    const double offset = coordinate - frameLeft;
    return (offset + (offset < 0 ? -0.5 : 0.5)) / width;
}

constexpr double int32Max = std::numeric_limits<std::int32_t>::max();
constexpr double int32Min = std::numeric_limits<std::int32_t>::min();

struct OverflowCase {
    const char* name;
    SurfaceSize surface;
    ExpiryModel model;
    double expiryTime;
    bool curveDrawn; // whether the red curve came before the fault
};

class TooLargeToDraw : public testing::TestWithParam<OverflowCase> {};

// No gray line may show at a wrapped or infinite coordinate; a curve already
// drawn stays, and so does the record of what was drawn.
TEST_P(TooLargeToDraw, overflows) {
    const OverflowCase& large = GetParam();
    Bitmap bitmap = whitePage(large.surface);
    Canvas canvas(bitmap);
    PlotRecord record;
    EXPECT_EQ(failureOf([&] {
                  plotCurve(canvas, large.surface, large.model, large.expiryTime, &record);
              }),
              overflow);
    EXPECT_EQ(cellsOfColor(bitmap, clGray), 0);
    EXPECT_EQ(cellsOfColor(bitmap, clRed) > 0, large.curveDrawn);
    EXPECT_EQ(record.frame.frameRight, frameFor(large.surface).frameRight);
    EXPECT_EQ(record.curve.size(),
              large.curveDrawn ? static_cast<std::size_t>(large.surface.surfaceWidth - 51) : 0u);
    EXPECT_TRUE(record.tangent.empty() && record.level.empty());
    // Bars before the one that overflows are drawn, and kept, off the surface.
    for (const PlotVertex& bar : record.bars) {
        EXPECT_GE(bar.x, large.surface.surfaceWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FloatingPointFault, TooLargeToDraw,
    testing::Values(
        // 2iτ/30 passes the largest double from i = 27 on.
        OverflowCase{"linearExpiryPastTheLargestDouble", defaultPage, ExpiryModel::Linear, 1e308,
                     false},
        OverflowCase{"quarterCircleExpiryPastTheLargestDouble", defaultPage,
                     ExpiryModel::QuarterCircle, largest, false},
        // τ_i fits, but width·τ_i of the first bar does not.
        OverflowCase{"uniformBarColumnPastTheLargestDouble", defaultPage, ExpiryModel::Uniform,
                     1e308, true},
        OverflowCase{"quarterCircleBarColumnPastTheLargestDouble", defaultPage,
                     ExpiryModel::QuarterCircle, 1e308, true},
        OverflowCase{"singleExpiryColumnPastInt32", defaultPage, ExpiryModel::Single, 1e308, true},
        OverflowCase{"uniformBarColumnPastInt32", defaultPage, ExpiryModel::Uniform, 1e7, true},
        OverflowCase{"linearBarColumnPastInt32", defaultPage, ExpiryModel::Linear, 6.4e6, true},
        OverflowCase{"singleExpiryColumnOnePastInt32", defaultPage, ExpiryModel::Single,
                     singleColumnAt(int32Max + 1, 43, 333), true},
        // On a page narrower than its margins the frame runs leftwards.
        OverflowCase{"singleExpiryColumnOneBeforeInt32",
                     {30, 321},
                     ExpiryModel::Single,
                     singleColumnAt(int32Min - 1, 43, -22),
                     false}),
    [](const auto& info) { return info.param.name; });

struct EdgeCase {
    const char* name;
    SurfaceSize surface;
    double expiryTime;
    Point levelLineCell; // a cell of the gray level line that reaches the column
};

class ExpiryColumnAtTheInt32Edge : public testing::TestWithParam<EdgeCase> {};

TEST_P(ExpiryColumnAtTheInt32Edge, stillDraws) {
    const EdgeCase& edge = GetParam();
    Bitmap bitmap = whitePage(edge.surface);
    Canvas canvas(bitmap);
    EXPECT_EQ(
        failureOf([&] { plotCurve(canvas, edge.surface, ExpiryModel::Single, edge.expiryTime); }),
        "no error");
    EXPECT_EQ(bitmap.pixel(edge.levelLineCell.x, edge.levelLineCell.y), clGray);
}

INSTANTIATE_TEST_SUITE_P(
    FloatingPointFault, ExpiryColumnAtTheInt32Edge,
    testing::Values(EdgeCase{"largest", defaultPage, singleColumnAt(int32Max, 43, 333), {384, 110}},
                    EdgeCase{"smallest", {30, 321}, singleColumnAt(int32Min, 43, -22), {0, 110}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace ortalvin
