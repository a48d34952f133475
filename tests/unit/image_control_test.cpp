#include "Pictures.h"
#include "cycle/ImageControl.h"

#include <gtest/gtest.h>

namespace ortalvin {
namespace {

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
    image.setPicture(Bitmap(40, 30, PixelFormat::Indexed8, {{1, 2, 3}}));
    image.resizePage(770, 642);
    image.canvas();
    EXPECT_EQ(*image.picture(), Bitmap(40, 30, PixelFormat::Indexed8, {{1, 2, 3}}));
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 30);
}

} // namespace
} // namespace ortalvin
