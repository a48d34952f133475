#include "RedrawOnExtended.h"

#include "plot/PlotCurve.h"
#include "surface/Canvas.h"

namespace ortalvin::bench::ORTALVIN_EXTENDED_NAMESPACE {

void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue) {
    const SurfaceSize surface{page.width(), page.height()};
    Canvas canvas(page);
    canvas.brush.color = clWhite;
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
    plotCurve(canvas, surface, model, expiryTimeOf(spinValue));
}

} // namespace ortalvin::bench::ORTALVIN_EXTENDED_NAMESPACE
