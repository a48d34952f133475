#include "CaseNames.h"
#include "Failure.h"
#include "Pictures.h"
#include "TestFiles.h"
#include "cycle/Redraw.h"
#include "surface/BmpWriter.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::failureOf;
using test::TemporaryDirectory;
using test::writeBytes;

// A 24-bit figure of one flat colour, so that any plot on it shows.
Bitmap flatFigure(int width, int height, Color color) {
    Bitmap figure(width, height, PixelFormat::Bits24);
    Canvas canvas(figure);
    canvas.brush.color = color;
    canvas.fillRect({0, 0, width, height});
    return figure;
}

void putFigure(const Bitmap& figure) {
    writeBytes(defaultFigure, encodeBmp(figure));
}

// What a redraw must leave: the figure (or a white page) with a fresh plot.
Bitmap expectedPlot(Bitmap background, ExpiryModel model, double expiryTime) {
    Canvas canvas(background);
    plotCurve(canvas, {background.width(), background.height()}, model, expiryTime);
    return background;
}

TEST(Redraw, withoutFigurePlotsOnAWhitePageOfTheControlsSize) {
    TemporaryDirectory directory;
    ImageControl image;
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{385, 321}));
    ASSERT_TRUE(image.hasPicture());
    EXPECT_EQ(*image.picture(),
              expectedPlot(flatFigure(385, 321, clWhite), ExpiryModel::Single, 0.30));
}

TEST(Redraw, aDirectoryOfThatNameIsNoFigure) {
    TemporaryDirectory directory;
    std::filesystem::create_directory(defaultFigure);
    ImageControl image;
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{385, 321}));
    EXPECT_EQ(*image.picture(),
              expectedPlot(flatFigure(385, 321, clWhite), ExpiryModel::Single, 0.30));
}

TEST(Redraw, spinValueBecomesTheExpiryTime) {
    TemporaryDirectory directory;
    for (const auto& [spinValue, expiryTime] : {std::pair{5, 0.05}, {30, 0.30}, {100, 1.00}}) {
        ImageControl image;
        redraw(image, spinValue, ExpiryModel::Single);
        EXPECT_EQ(*image.picture(),
                  expectedPlot(flatFigure(385, 321, clWhite), ExpiryModel::Single, expiryTime))
            << "spin value " << spinValue;
    }
}

TEST(Redraw, figureIsReloadedAtItsOwnSizeOnEveryRedraw) {
    TemporaryDirectory directory;
    const Bitmap figure = flatFigure(200, 150, {0, 0, 255});
    putFigure(figure);
    ImageControl image;
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{200, 150}));
    EXPECT_EQ(image.width(), 200);
    EXPECT_EQ(image.height(), 150);
    // The second plot lies on a fresh copy of the figure, not on the first plot.
    redraw(image, 30, ExpiryModel::Uniform);
    EXPECT_EQ(*image.picture(), expectedPlot(figure, ExpiryModel::Uniform, 0.30));
}

TEST(Redraw, replacedFigureShowsAtTheNextRedraw) {
    TemporaryDirectory directory;
    putFigure(flatFigure(200, 150, {0, 0, 255}));
    ImageControl image;
    redraw(image, 30, ExpiryModel::Single);
    const Bitmap larger = flatFigure(600, 400, {0, 255, 0});
    putFigure(larger);
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Linear), (SurfaceSize{600, 400}));
    EXPECT_EQ(image.width(), 600);
    EXPECT_EQ(*image.picture(), expectedPlot(larger, ExpiryModel::Linear, 0.30));
}

TEST(Redraw, removedFigureLeavesItsSizeAndAWhitePage) {
    TemporaryDirectory directory;
    putFigure(flatFigure(200, 150, {0, 0, 255}));
    ImageControl image;
    redraw(image, 30, ExpiryModel::Single);
    std::filesystem::remove(defaultFigure);
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{200, 150}));
    EXPECT_EQ(*image.picture(),
              expectedPlot(flatFigure(200, 150, clWhite), ExpiryModel::Single, 0.30));
}

// The page left when a figure goes is white and the curve red, whatever
// colours the figure's own table had.
TEST(Redraw, removedFigureOfAnyFormatLeavesAWhitePageOfTheUsualFormat) {
    const std::vector<Color> creamAndNavy{{240, 240, 200}, {0, 0, 128}};
    const std::vector<Color> yellowAndBlack{{255, 255, 0}, {0, 0, 0}};
    const std::vector<std::pair<const char*, Bitmap>> figures{
        {"1 bit, cream and navy", Bitmap(200, 150, PixelFormat::Indexed1, creamAndNavy)},
        {"1 bit, 1 x 200, yellow", Bitmap(1, 200, PixelFormat::Indexed1, yellowAndBlack)},
        {"8 bits, a gray ramp",
         [] {
             std::vector<Color> ramp;
             for (int i = 0; i < 256; i += 32) {
                 ramp.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(i)});
             }
             return Bitmap(120, 90, PixelFormat::Indexed8, ramp);
         }()},
        {"16 bits", Bitmap(130, 100, PixelFormat::Bits16)},
        {"32 bits", Bitmap(140, 110, PixelFormat::Bits32)},
    };
    for (const auto& [name, figure] : figures) {
        TemporaryDirectory directory;
        putFigure(figure);
        ImageControl image;
        redraw(image, 30, ExpiryModel::Uniform);
        std::filesystem::remove(defaultFigure);
        const SurfaceSize size{figure.width(), figure.height()};
        EXPECT_EQ(redraw(image, 30, ExpiryModel::Uniform), size) << name;
        EXPECT_EQ(*image.picture(), expectedPlot(test::whitePage(size), ExpiryModel::Uniform, 0.30))
            << name;
        EXPECT_EQ(redraw(image, 55, ExpiryModel::Linear), size) << name << ", drawn again";
        EXPECT_EQ(*image.picture(), expectedPlot(test::whitePage(size), ExpiryModel::Linear, 0.55))
            << name << ", drawn again";
    }
}

TEST(Redraw, emptyFileGivesTheEmptyPictureThenAPageOnceItIsGone) {
    TemporaryDirectory directory;
    writeBytes(defaultFigure, {});
    ImageControl image;
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{0, 0}));
    ASSERT_TRUE(image.hasPicture());
    EXPECT_EQ(*image.picture(), Bitmap()) << "the empty picture";
    EXPECT_EQ(image.width(), 385) << "the control keeps its size";
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{0, 0}))
        << "still empty while it is there";

    std::filesystem::remove(defaultFigure);
    EXPECT_EQ(redraw(image, 30, ExpiryModel::Single), (SurfaceSize{385, 321}));
    EXPECT_EQ(*image.picture(),
              expectedPlot(flatFigure(385, 321, clWhite), ExpiryModel::Single, 0.30));
}

// A black surface comes out white to its last row and column, whatever
// colour the brush had; the brush stays white.
TEST(Redraw, clearBackgroundPaintsEveryPixelWhite) {
    for (const SurfaceSize size : {SurfaceSize{1, 1}, {5, 3}, {385, 321}}) {
        SCOPED_TRACE(std::to_string(size.surfaceWidth) + " x " +
                     std::to_string(size.surfaceHeight));
        Bitmap surface = flatFigure(size.surfaceWidth, size.surfaceHeight, clBlack);
        Canvas canvas(surface);
        canvas.brush.color = clRed;
        clearBackground(canvas, size);
        EXPECT_TRUE(test::allWhite(surface));
        EXPECT_EQ(canvas.brush.color, clWhite);
    }
}

TEST(Redraw, onAColourTableTheLinesTakeTheNearestEntries) {
    TemporaryDirectory directory;
    const std::vector<Color> table{{250, 250, 250}, {10, 10, 10}, {120, 130, 140}, {240, 20, 30}};
    putFigure(Bitmap(100, 100, PixelFormat::Indexed4, table));
    ImageControl image;
    redraw(image, 30, ExpiryModel::Single);
    const Bitmap& picture = *image.picture();
    EXPECT_EQ(picture.format(), PixelFormat::Indexed4);
    std::set<std::uint32_t> used;
    for (int y = 0; y < picture.height(); ++y) {
        for (const std::uint32_t raw : test::rawRow(picture, y)) {
            used.insert(raw);
        }
    }
    EXPECT_EQ(used, (std::set<std::uint32_t>{0, 2, 3})) << "background, gray, red";
}

struct FailingFigure {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
};

class RedrawWithFailingFigure : public testing::TestWithParam<FailingFigure> {};

TEST_P(RedrawWithFailingFigure, changesNothing) {
    TemporaryDirectory directory;
    ImageControl image;
    redraw(image, 30, ExpiryModel::Single);
    const Bitmap before = *image.picture();
    writeBytes(defaultFigure, GetParam().bytes);
    EXPECT_EQ(failureOf([&] { redraw(image, 30, ExpiryModel::Uniform); }), GetParam().message);
    EXPECT_EQ(*image.picture(), before);
    EXPECT_EQ(image.width(), 385);
    EXPECT_EQ(image.height(), 321);
}

INSTANTIATE_TEST_SUITE_P(
    Redraw, RedrawWithFailingFigure,
    testing::Values(FailingFigure{"noSignature",
                                  {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0},
                                  "Bitmap image is not valid"},
                    FailingFigure{"endsInsideTheHeader",
                                  {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 10},
                                  "Stream read error"}),
    [](const auto& info) { return info.param.name; });

TEST(Redraw, failingFirstFigureLeavesNoPicture) {
    TemporaryDirectory directory;
    writeBytes(defaultFigure, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    ImageControl image;
    EXPECT_EQ(failureOf([&] { redraw(image, 30, ExpiryModel::Uniform); }),
              "Bitmap image is not valid");
    EXPECT_FALSE(image.hasPicture());
}

TEST(Redraw, figureThatCannotBeOpenedIsNamed) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFOs";
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "node's file system has no FIFOs";
#else
    TemporaryDirectory directory;
    ASSERT_EQ(mkfifo(defaultFigure.c_str(), 0600), 0);
    ImageControl image;
    EXPECT_EQ(failureOf([&] { redraw(image, 30, ExpiryModel::Uniform); }),
              "Cannot open file afb7.bmp");
    EXPECT_FALSE(image.hasPicture());
#endif
}

TEST(Redraw, zeroWidthFrameFailsAfterTheBackgroundIsReady) {
    TemporaryDirectory directory;
    putFigure(flatFigure(52, 100, {0, 0, 255}));
    ImageControl image;
    EXPECT_EQ(failureOf([&] { redraw(image, 30, ExpiryModel::Uniform); }),
              "Invalid floating point operation");
    EXPECT_EQ(*image.picture(), flatFigure(52, 100, {0, 0, 255}));
}

} // namespace
} // namespace ortalvin
