// The page's module: the window's image area and its redraw, called from the
// page's script. The figure is the file afb7.bmp in the module's file system,
// which the script writes when the user gives one.

#include "cycle/WindowRedraw.h"

#include <algorithm>
#include <cstdint>
#include <emscripten/emscripten.h>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

ortalvin::WindowRedraw windowRedraw;
ortalvin::RedrawReport lastRedraw;
std::vector<std::uint32_t> rows;

const ortalvin::ImageControl& imageArea() {
    return windowRedraw.imageControl();
}

bool hasPixels() {
    const ortalvin::Bitmap* picture = imageArea().picture();
    return picture != nullptr && !picture->isEmpty();
}

} // namespace

extern "C" {

// One redraw for the spin value and the radio item, the white page sized for
// the device pixel ratio. Returns the number of its RedrawOutcome: 0 Drawn;
// 1 PlotFailed, the surface left as far as it was drawn; 2 FigureRefused,
// the image area left as it was. The error box's text is then in
// ortalvinFailure(); what the area shows is in ortalvinDescription().
EMSCRIPTEN_KEEPALIVE int ortalvinRedraw(std::int32_t spinValue, std::int32_t itemIndex,
                                        double devicePixelRatio) {
    lastRedraw = windowRedraw.redraw({spinValue, itemIndex, devicePixelRatio});
    return static_cast<int>(lastRedraw.outcome);
}

// The name the description gives the figure from the next redraw on: the
// module keeps it as afb7.bmp, the user chose it under a name of its own.
// UTF-8.
EMSCRIPTEN_KEEPALIVE void ortalvinNameFigure(const char* name) {
    windowRedraw.nameFigure(name);
}

// The error box's text of the last redraw; empty when it was drawn.
EMSCRIPTEN_KEEPALIVE const char* ortalvinFailure() {
    return lastRedraw.errorText.c_str();
}

// What the image area shows after the last redraw, for screen readers. UTF-8.
EMSCRIPTEN_KEEPALIVE const char* ortalvinDescription() {
    return windowRedraw.description().c_str();
}

// The image area's size in device pixels: the last figure's, or the white page's.
EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinAreaWidth() {
    return imageArea().width();
}

EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinAreaHeight() {
    return imageArea().height();
}

// The picture's size in device pixels; 0 × 0 while there is none to show,
// and the area shows the window's background.
EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinPictureWidth() {
    return hasPixels() ? imageArea().picture()->width() : 0;
}

EMSCRIPTEN_KEEPALIVE std::int32_t ortalvinPictureHeight() {
    return hasPixels() ? imageArea().picture()->height() : 0;
}

// Rows top … top + count − 1 of the picture as RGBA bytes, a canvas's
// ImageData layout; valid until the next call. Null when out of memory.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ortalvinRgbaRows(std::int32_t top, std::int32_t count) {
    if (!hasPixels()) {
        return nullptr;
    }
    const ortalvin::Bitmap& picture = *imageArea().picture();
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
