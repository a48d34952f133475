#include "Redraw.h"

#include "BmpReader.h"

#include <system_error>

namespace ortalvin {

namespace {

// A directory of that name is no figure.
bool figureExists(const std::filesystem::path& figure) {
    std::error_code error;
    const auto status = std::filesystem::status(figure, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace

void clearBackground(Canvas& canvas, SurfaceSize surface) {
    canvas.brush.color = clWhite;
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
}

SurfaceSize prepareBackground(ImageControl& Image1, const std::filesystem::path& figure) {
    if (figureExists(figure)) {
        Image1.setPicture(loadBmpFile(figure));
        const Bitmap& picture = *Image1.picture();
        return {picture.width(), picture.height()};
    }
    // An empty picture left by an empty file would keep every later plot
    // invisible; without a file it counts as no picture at all.
    if (Image1.hasPicture() && Image1.picture()->isEmpty()) {
        Image1.clearPicture();
    }
    const SurfaceSize surface{Image1.Width(), Image1.Height()};
    Canvas canvas = Image1.canvas();
    clearBackground(canvas, surface);
    return surface;
}

SurfaceSize redraw(ImageControl& Image1, std::int32_t spinValue, ExpiryModel model,
                   const std::filesystem::path& figure) {
    const SurfaceSize surface = prepareBackground(Image1, figure);
    const double expiryTime = static_cast<long double>(spinValue) / 100.0L;
    Canvas canvas = Image1.canvas();
    plotCurve(canvas, surface, model, expiryTime);
    return surface;
}

} // namespace ortalvin
