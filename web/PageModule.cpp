// The page's module: the window's image area and its redraw, called from the
// page's script. The figure is the file afb7.bmp in the module's file system,
// which the script writes when the user gives one.

#include "cycle/ErrorText.h"
#include "cycle/ImageControl.h"
#include "cycle/Redraw.h"
#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <emscripten/emscripten.h>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace {

ortalvin::ImageControl imageArea;
// The device pixel ratio the white page was last sized for; 0 before the first redraw.
double pageRatio = 0;
std::string failure;
std::vector<std::uint32_t> rows;
// What the curve of the last ortalvinCurveFacts() call shows.
std::array<double, 3> curveFacts;

// A new screen density gives the white page the stored size scaled to it, so
// that each surface pixel stays one device pixel; a figure keeps its size.
void followScreenRatio(double ratio) {
    if (ratio == pageRatio) {
        return;
    }
    pageRatio = ratio;
    imageArea.resizePage(
        static_cast<std::int32_t>(std::lround(ortalvin::ImageControl::defaultWidth * ratio)),
        static_cast<std::int32_t>(std::lround(ortalvin::ImageControl::defaultHeight * ratio)));
}

bool hasPixels() {
    const ortalvin::Bitmap* picture = imageArea.picture();
    return picture != nullptr && !picture->isEmpty();
}

} // namespace

extern "C" {

// One redraw for the spin value and the radio item: 0 when it is done; 1 when
// the plot failed, the surface left as far as it was drawn; 2 when the figure
// was refused and the image area left as it was. The error box's text is then
// in ortalvinFailure().
EMSCRIPTEN_KEEPALIVE int ortalvinRedraw(std::int32_t spinValue, std::int32_t itemIndex,
                                        double devicePixelRatio) {
    ortalvin::SurfaceSize surface;
    try {
        followScreenRatio(devicePixelRatio);
        surface = ortalvin::prepareBackground(imageArea, ortalvin::defaultFigure);
    } catch (const std::exception& error) {
        failure = ortalvin::errorBoxText(ortalvin::userMessage(error));
        return 2;
    }
    try {
        ortalvin::Canvas canvas = imageArea.canvas();
        ortalvin::plotCurve(canvas, surface, ortalvin::expiryModelAt(itemIndex),
                            ortalvin::expiryTimeOf(spinValue));
        return 0;
    } catch (const std::exception& error) {
        failure = ortalvin::errorBoxText(ortalvin::userMessage(error));
        return 1;
    }
}

// What the curve for the spin value and the radio item shows, for its
// description: the level a(1) it reaches at the frame's right edge, and the
// shortest and longest expiry time of its bars as fractions of the frame
// width (both 0 for a model without bars). Null when the model refuses the
// expiry time.
EMSCRIPTEN_KEEPALIVE const double* ortalvinCurveFacts(std::int32_t spinValue,
                                                      std::int32_t itemIndex) {
    try {
        const ortalvin::ExpiryModel model = ortalvin::expiryModelAt(itemIndex);
        const double expiryTime = ortalvin::expiryTimeOf(spinValue);
        const auto components = ortalvin::expiryComponents(model, expiryTime);
        const auto [shortest, longest] =
            std::minmax_element(components.begin(), components.end(),
                                [](const auto& a, const auto& b) { return a.expiry < b.expiry; });
        curveFacts = {ortalvin::curveValue(model, 1.0, expiryTime),
                      components.empty() ? 0.0 : shortest->expiry,
                      components.empty() ? 0.0 : longest->expiry};
        return curveFacts.data();
    } catch (const std::exception&) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE const char* ortalvinFailure() {
    return failure.c_str();
}

// The image area's size in device pixels: the last figure's, or the white page's.
EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinAreaWidth() {
    return imageArea.width();
}

EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinAreaHeight() {
    return imageArea.height();
}

// The picture's size in device pixels; 0 × 0 while there is none to show,
// and the area shows the window's background.
EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinPictureWidth() {
    return hasPixels() ? imageArea.picture()->width() : 0;
}

EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinPictureHeight() {
    return hasPixels() ? imageArea.picture()->height() : 0;
}

// Rows top … top + count − 1 of the picture as RGBA bytes, a canvas's
// ImageData layout; valid until the next call. Null when out of memory.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ortalvinRgbaRows(std::int32_t top, std::int32_t count) {
    if (!hasPixels()) {
        return nullptr;
    }
    const ortalvin::Bitmap& picture = *imageArea.picture();
    const auto width = static_cast<std::size_t>(picture.width());
    try {
        rows.resize(width * static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::int32_t row = 0; row < count; ++row) {
        const std::span<std::uint32_t> out{rows.data() + width * static_cast<std::size_t>(row),
                                           width};
        picture.rgb32Row(top + row, out);
        // 0xFFRRGGBB to the bytes R, G, B, A of a little-endian word.
        std::transform(out.begin(), out.end(), out.begin(), [](std::uint32_t argb) {
            return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
        });
    }
    return rows.data();
}

} // extern "C"
