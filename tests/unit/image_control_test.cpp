#include "BmpBytes.h"
#include "CaseNames.h"
#include "Pictures.h"
#include "cycle/ImageControl.h"

#include <functional>
#include <gtest/gtest.h>

namespace ortalvin {
namespace {

using test::PrintTo;

Bitmap figure40x30() {
    return Bitmap(40, 30, PixelFormat::Indexed8, {{1, 2, 3}});
}

// The control's own white page follows each new size, whichever side
// changes; a figure keeps its own.
TEST(ImageControl, ownPageIsMadeAnewWhenEitherSideChanges) {
    ImageControl image;
    image.canvas();
    for (const SurfaceSize size : {SurfaceSize{770, 321}, {770, 642}, {385, 642}, {385, 321}}) {
        image.resizePage(size.surfaceWidth, size.surfaceHeight);
        image.canvas();
        EXPECT_EQ(*image.picture(), test::whitePage(size))
            << size.surfaceWidth << " x " << size.surfaceHeight;
    }
}

TEST(ImageControl, figureKeepsItsSizeWhenThePageIsResized) {
    ImageControl image;
    image.setPicture(figure40x30());
    image.resizePage(770, 642);
    image.canvas();
    EXPECT_EQ(*image.picture(), figure40x30());
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 30);
}

struct DensityCase {
    const char* name;
    // What the control went through before the screen's density changed.
    std::function<void(ImageControl&)> before;
    // What it went through after, up to the next canvas.
    std::function<void(ImageControl&)> after;
    SurfaceSize page;
};

class ImageControlAfterADensityChange : public testing::TestWithParam<DensityCase> {};

// The next redraw's white page after the density changed to twice the
// default: the control's own page, and what an empty figure leaves, follow
// it; the page left by a figure keeps that figure's size.
TEST_P(ImageControlAfterADensityChange, drawsTheNextPageAtTheSizeThatHolds) {
    ImageControl image;
    GetParam().before(image);
    image.resizePage(770, 642);
    GetParam().after(image);
    image.canvas();
    EXPECT_EQ(*image.picture(), test::whitePage(GetParam().page));
}

const auto nothing = [](ImageControl&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageControlAfterADensityChange,
    testing::Values(DensityCase{"beforeAnyPage", nothing, nothing, {770, 642}},
                    DensityCase{"onItsOwnPage",
                                [](ImageControl& image) { image.canvas(); },
                                nothing,
                                {770, 642}},
                    DensityCase{"afterAnEmptyFigureHasGone",
                                [](ImageControl& image) {
                                    image.setPicture(Bitmap());
                                    image.figureGone();
                                },
                                nothing,
                                {770, 642}},
                    DensityCase{"afterAnEmptyFigureHasGoneAndThePageIsDrawn",
                                [](ImageControl& image) {
                                    image.setPicture(Bitmap());
                                    image.figureGone();
                                    image.canvas();
                                },
                                nothing,
                                {770, 642}},
                    DensityCase{"whileAnEmptyFigureIsThere",
                                [](ImageControl& image) { image.setPicture(Bitmap()); },
                                [](ImageControl& image) { image.figureGone(); },
                                {770, 642}},
                    DensityCase{"afterAFigureHasGone",
                                [](ImageControl& image) {
                                    image.setPicture(figure40x30());
                                    image.figureGone();
                                    image.canvas();
                                },
                                nothing,
                                {40, 30}},
                    DensityCase{"whileAFigureIsThere",
                                [](ImageControl& image) { image.setPicture(figure40x30()); },
                                [](ImageControl& image) { image.figureGone(); },
                                {40, 30}}),
    [](const testing::TestParamInfo<DensityCase>& info) { return info.param.name; });

} // namespace
} // namespace ortalvin
