#include "cycle/Redraw.h"

#include "surface/BmpReader.h"
#include "surface/FileKind.h"

#include <utility>

namespace ortalvin {

// A directory of that name, or a name that cannot be looked up, is no figure.
bool figureExists(const std::filesystem::path& figure) {
    const FileKind kind = fileKindOf(figure);
    return kind != FileKind::Missing && kind != FileKind::Unreachable &&
           kind != FileKind::Directory;
}

void clearBackground(Canvas& canvas, SurfaceSize surface) {
    canvas.brush.color = clWhite;
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
}

std::optional<Bitmap> loadFigure(const std::filesystem::path& figure) {
    return figureExists(figure) ? std::optional<Bitmap>(loadBmpFile(figure)) : std::nullopt;
}

SurfaceSize prepareBackground(ImageControl& imageArea, const std::filesystem::path& figure) {
    return prepareBackground(imageArea, loadFigure(figure));
}

SurfaceSize prepareBackground(ImageControl& imageArea, std::optional<Bitmap> figure) {
    if (figure) {
        imageArea.setPicture(std::move(*figure));
        const Bitmap& picture = *imageArea.picture();
        return {picture.width(), picture.height()};
    }
    imageArea.figureGone();
    const SurfaceSize surface{imageArea.width(), imageArea.height()};
    Canvas canvas = imageArea.canvas();
    clearBackground(canvas, surface);
    return surface;
}

SurfaceSize plotOn(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   SurfaceSize surface, PlotRecord* record) {
    Canvas canvas = imageArea.canvas();
    plotCurve(canvas, surface, model, expiryTimeOf(spinValue), record);
    return surface;
}

SurfaceSize redraw(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   const std::filesystem::path& figure) {
    return plotOn(imageArea, spinValue, model, prepareBackground(imageArea, figure));
}

SurfaceSize redraw(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   std::optional<Bitmap> figure, PlotRecord* record) {
    return plotOn(imageArea, spinValue, model, prepareBackground(imageArea, std::move(figure)),
                  record);
}

} // namespace ortalvin
