#pragma once

#include "plot/ExpiryModel.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a screen reader hears of the image area, built from what a redraw
// drew. In Dutch, like the window; UTF-8.
namespace ortalvin {

// What the plot was drawn on.
enum class Background {
    WhitePage,
    Figure,
    // A figure of 0 × 0 pixels: the area shows only the window's background.
    EmptyFigure,
};

// What the curve of a model shows, as the frame's scales read it: the level
// a(1) it reaches at the frame's right edge, and the shortest and longest
// expiry time of its bars as fractions of the frame width (both 0 for a
// model without bars). Throws as curveValue does for a value it refuses.
struct CurveFacts {
    double level = 0;
    double shortestExpiry = 0;
    double longestExpiry = 0;
};
CurveFacts curveFacts(ExpiryModel model, std::int32_t spinValue);

// The radio item's text as a screen reader reads it, without the layout's
// stray spaces.
std::string_view spokenItem(ExpiryModel model);

// Before any redraw has drawn, and after a first one whose figure was refused.
inline constexpr std::string_view nothingDrawnDescription = "Er is niets getekend.";

// A whole plot: the model, the expiry time in percent, the background (the
// figure by `figureName`) and what the curve and its gray marks show.
std::string drawnDescription(ExpiryModel model, std::int32_t spinValue, Background background,
                             std::string_view figureName);

// A plot that failed: the background is there, the curve not, or only up to
// where it failed.
std::string failedPlotDescription(Background background, std::string_view figureName);

} // namespace ortalvin
