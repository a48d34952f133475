#include "CaseNames.h"
#include "Pictures.h"
#include "TestFiles.h"
#include "cycle/ImageDescription.h"
#include "cycle/PlotTable.h"
#include "cycle/WindowRedraw.h"
#include "surface/BmpWriter.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::TemporaryDirectory;
using test::writeBytes;

void putFigure(const Bitmap& figure) {
    writeBytes(defaultFigure, encodeBmp(figure));
}

// The plot a redraw must leave on this background.
Bitmap plotted(Bitmap background, ExpiryModel model, std::int32_t spinValue) {
    Canvas canvas(background);
    plotCurve(canvas, {background.width(), background.height()}, model, expiryTimeOf(spinValue));
    return background;
}

struct Described {
    const char* name;
    ExpiryModel model;
    std::int32_t spinValue;
    Background background;
    std::string expected;
};

class DrawnDescription : public testing::TestWithParam<Described> {};

// The level at the right edge and the bars' range follow from the model, in
// percent as the frame's scales read them; one decimal at most, a comma.
TEST_P(DrawnDescription, saysWhatThePlotShows) {
    const Described& row = GetParam();
    EXPECT_EQ(drawnDescription(row.model, row.spinValue, row.background, "afb7.bmp"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ImageDescription, DrawnDescription,
    testing::Values(
        Described{"singleOnTheWhitePage", ExpiryModel::Single, 30, Background::WhitePage,
                  "Enkelvoudig, vervaltijd 30 %, op een witte pagina. De curve bereikt aan de "
                  "rechterrand van het kader 96,4 % van de volle hoogte. De grijze hulplijnen "
                  "tonen de vervaltijd en 63 % van de hoogte."},
        Described{"singleAtTheFullFrameWidth", ExpiryModel::Single, 100, Background::Figure,
                  "Enkelvoudig, vervaltijd 100 %, op de figuur afb7.bmp. De curve bereikt aan de "
                  "rechterrand van het kader 63,2 % van de volle hoogte. De grijze hulplijnen "
                  "tonen de vervaltijd en 63 % van de hoogte."},
        Described{"calibrationHasNoGrayMarks", ExpiryModel::Calibrate, 30, Background::WhitePage,
                  "Calibreren, vervaltijd 30 %, op een witte pagina. De curve bereikt aan de "
                  "rechterrand van het kader 100 % van de volle hoogte."},
        Described{"uniformWithoutTheItemsTrailingSpace", ExpiryModel::Uniform, 30,
                  Background::Figure,
                  "Uniform, vervaltijd 30 %, op de figuur afb7.bmp. De curve bereikt aan de "
                  "rechterrand van het kader 99,2 % van de volle hoogte. De grijze staven staan "
                  "bij de vervaltijden van 1 % tot 30 % van de kaderbreedte."},
        // 99.99999998 % is 100 % to one decimal.
        Described{"uniformAtFivePercent", ExpiryModel::Uniform, 5, Background::WhitePage,
                  "Uniform, vervaltijd 5 %, op een witte pagina. De curve bereikt aan de "
                  "rechterrand van het kader 100 % van de volle hoogte. De grijze staven staan "
                  "bij de vervaltijden van 0,2 % tot 5 % van de kaderbreedte."},
        Described{"linearReachesPastTheExpiryTime", ExpiryModel::Linear, 30, Background::WhitePage,
                  "Lineair, vervaltijd 30 %, op een witte pagina. De curve bereikt aan de "
                  "rechterrand van het kader 94,2 % van de volle hoogte. De grijze staven staan "
                  "bij de vervaltijden van 2 % tot 58 % van de kaderbreedte."},
        Described{"quarterCircle", ExpiryModel::QuarterCircle, 30, Background::WhitePage,
                  "Kwart cirkel, vervaltijd 30 %, op een witte pagina. De curve bereikt aan de "
                  "rechterrand van het kader 96,6 % van de volle hoogte. De grijze staven staan "
                  "bij de vervaltijden van 1,3 % tot 36,9 % van de kaderbreedte."},
        Described{"anEmptyFigureShowsNothing", ExpiryModel::Single, 30, Background::EmptyFigure,
                  "De figuur afb7.bmp is leeg: er is niets getekend."}),
    [](const auto& info) { return info.param.name; });

TEST(ImageDescription, aFailedPlotSaysTheCurveFailedOnItsBackground) {
    EXPECT_EQ(failedPlotDescription(Background::WhitePage, "afb7.bmp"),
              "Op een witte pagina is het tekenen van de curve mislukt.");
    EXPECT_EQ(failedPlotDescription(Background::Figure, "Zoë.bmp"),
              "Op de figuur Zoë.bmp is het tekenen van de curve mislukt.");
    EXPECT_EQ(failedPlotDescription(Background::EmptyFigure, "afb7.bmp"),
              "De figuur afb7.bmp is leeg: er is niets getekend.");
}

TEST(WhitePage, isTheStoredSizeScaledToTheNearestDevicePixel) {
    for (const auto& [ratio, page] : {std::pair{1.0, SurfaceSize{385, 321}},
                                      {1.25, {481, 401}},
                                      {1.5, {578, 482}},
                                      {1.75, {674, 562}},
                                      {2.0, {770, 642}}}) {
        EXPECT_EQ(whitePage(ratio), page) << "ratio " << ratio;
    }
}

TEST(WindowRedraw, drawsAndDescribesTheWhitePage) {
    TemporaryDirectory directory;
    WindowRedraw window;
    EXPECT_EQ(window.description(), "Er is niets getekend.");
    const RedrawReport report = window.redraw({30, 2, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::Drawn);
    EXPECT_EQ(report.errorText, "");
    EXPECT_EQ(report.description,
              drawnDescription(ExpiryModel::Uniform, 30, Background::WhitePage, "afb7.bmp"));
    EXPECT_EQ(window.description(), report.description);
    EXPECT_EQ(*window.imageControl().picture(),
              plotted(test::whitePage({385, 321}), ExpiryModel::Uniform, 30));
}

TEST(WindowRedraw, thePageFollowsThePixelRatioAndAFigureKeepsItsSize) {
    TemporaryDirectory directory;
    WindowRedraw window;
    window.redraw({30, 1, 2.0});
    EXPECT_EQ(*window.imageControl().picture(),
              plotted(test::whitePage({770, 642}), ExpiryModel::Single, 30));
    const Bitmap figure = test::whitePage({200, 150});
    putFigure(figure);
    window.redraw({30, 1, 1.5});
    EXPECT_EQ(*window.imageControl().picture(), plotted(figure, ExpiryModel::Single, 30));
}

// The image area shows only the window's background, and says so.
TEST(WindowRedraw, describesAnEmptyFigureAsNothingDrawn) {
    TemporaryDirectory directory;
    writeBytes(defaultFigure, {});
    WindowRedraw window;
    const RedrawReport report = window.redraw({30, 1, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::Drawn);
    EXPECT_EQ(report.description, "De figuur afb7.bmp is leeg: er is niets getekend.");
    EXPECT_TRUE(window.imageControl().picture()->isEmpty());

    std::filesystem::remove(defaultFigure);
    EXPECT_EQ(window.redraw({30, 1, 1.0}).description,
              drawnDescription(ExpiryModel::Single, 30, Background::WhitePage, "afb7.bmp"));
}

TEST(WindowRedraw, aRefusedFigureLeavesPictureAndDescriptionAsTheyWere) {
    TemporaryDirectory directory;
    WindowRedraw window;
    const std::string drawn = window.redraw({30, 1, 1.0}).description;
    const Bitmap before = *window.imageControl().picture();
    writeBytes(defaultFigure, {'B', 'M'});
    const RedrawReport report = window.redraw({50, 3, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::FigureRefused);
    EXPECT_EQ(report.errorText, "Stream read error.");
    EXPECT_EQ(report.description, drawn);
    EXPECT_EQ(*window.imageControl().picture(), before);
}

TEST(WindowRedraw, aFirstFigureRefusedLeavesNothingDrawn) {
    TemporaryDirectory directory;
    writeBytes(defaultFigure, {'P', 'K', 3, 4});
    WindowRedraw window;
    const RedrawReport report = window.redraw({30, 1, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::FigureRefused);
    EXPECT_EQ(report.errorText, "Bitmap image is not valid.");
    EXPECT_EQ(report.description, "Er is niets getekend.");
    EXPECT_FALSE(window.imageControl().hasPicture());
}

// 52 pixels leave no room between the frame's margins: the figure shows,
// bare, and the description says the curve failed on it.
TEST(WindowRedraw, aFailedPlotShowsTheBackgroundAndSaysSo) {
    TemporaryDirectory directory;
    const Bitmap narrow = test::whitePage({52, 100});
    putFigure(narrow);
    WindowRedraw window;
    const RedrawReport report = window.redraw({30, 1, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::PlotFailed);
    EXPECT_EQ(report.errorText, "Invalid floating point operation.");
    EXPECT_EQ(report.description, "Op de figuur afb7.bmp is het tekenen van de curve mislukt.");
    EXPECT_EQ(*window.imageControl().picture(), narrow);
}

TEST(WindowRedraw, anItemThatNamesNoModelFailsThePlotOnTheReadyPage) {
    TemporaryDirectory directory;
    WindowRedraw window;
    const RedrawReport report = window.redraw({30, 7, 1.0});
    EXPECT_EQ(report.outcome, RedrawOutcome::PlotFailed);
    // A bracket sorts before the full stop, which is then not appended.
    EXPECT_EQ(report.errorText, "List index out of bounds (7)");
    EXPECT_EQ(report.description, "Op een witte pagina is het tekenen van de curve mislukt.");
    EXPECT_TRUE(test::allWhite(*window.imageControl().picture()));
}

TEST(WindowRedraw, namesTheFigureAsTheFrontEndDoes) {
    TemporaryDirectory directory;
    putFigure(test::whitePage({200, 150}));
    WindowRedraw window;
    window.nameFigure("Zoë.bmp");
    EXPECT_EQ(window.redraw({30, 0, 1.0}).description,
              "Calibreren, vervaltijd 30 %, op de figuur Zoë.bmp. De curve bereikt aan de "
              "rechterrand van het kader 100 % van de volle hoogte.");
}

// The table the companion tool writes for the plot on this background.
std::string toolsTable(std::optional<Bitmap> figure, SurfaceSize page, ExpiryModel model,
                       std::int32_t spinValue) {
    ImageControl imageArea(page.surfaceWidth, page.surfaceHeight);
    PlotRecord record;
    redraw(imageArea, spinValue, model, std::move(figure), &record);
    return plotTable(record);
}

// What a window that keeps its plot has kept after each redraw: the plot the
// area shows whole, or none.
TEST(WindowRedraw, keepsThePlotTheAreaShowsWholeAsTheToolWouldWriteIt) {
    TemporaryDirectory directory;
    WindowRedraw window(defaultFigure, defaultFigure.string(), PlotKeeping::Kept);
    EXPECT_FALSE(window.drawnPlot()) << "nothing before the first plot";

    window.redraw({30, 2, 2.0});
    ASSERT_TRUE(window.drawnPlot());
    EXPECT_EQ(window.drawnPlot()->model, ExpiryModel::Uniform);
    EXPECT_EQ(window.drawnPlot()->spinValue, 30);
    EXPECT_EQ(plotTable(window.drawnPlot()->record),
              toolsTable(std::nullopt, {770, 642}, ExpiryModel::Uniform, 30));

    writeBytes(defaultFigure, {'B', 'M'});
    window.redraw({55, 3, 1.0});
    ASSERT_TRUE(window.drawnPlot()) << "a refused figure leaves it";
    EXPECT_EQ(window.drawnPlot()->spinValue, 30);

    const Bitmap figure = test::whitePage({200, 150});
    putFigure(figure);
    window.redraw({55, 1, 1.0});
    ASSERT_TRUE(window.drawnPlot());
    EXPECT_EQ(plotTable(window.drawnPlot()->record),
              toolsTable(figure, {385, 321}, ExpiryModel::Single, 55));

    // Each of these leaves none, after a plot that was kept.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> noneAfter{
        {"an empty figure", {}},
        {"a plot that failed on a figure too narrow", encodeBmp(test::whitePage({52, 100}))},
    };
    for (const auto& [what, bytes] : noneAfter) {
        putFigure(figure);
        window.redraw({30, 0, 1.0});
        ASSERT_TRUE(window.drawnPlot());
        writeBytes(defaultFigure, bytes);
        window.redraw({30, 0, 1.0});
        EXPECT_FALSE(window.drawnPlot()) << what;
    }
    putFigure(figure);
    window.redraw({30, 0, 1.0});
    EXPECT_EQ(window.redraw({30, 7, 1.0}).outcome, RedrawOutcome::PlotFailed);
    EXPECT_FALSE(window.drawnPlot()) << "an item that names no model";
}

TEST(WindowRedraw, theWindowsKeepNoPlot) {
    TemporaryDirectory directory;
    WindowRedraw window;
    window.redraw({30, 2, 1.0});
    EXPECT_FALSE(window.drawnPlot());
}

} // namespace
} // namespace ortalvin
