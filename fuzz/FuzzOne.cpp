#include "FuzzOne.h"

#include "BmpReader.h"
#include "Error.h"
#include "PlotCurve.h"

namespace ortalvin {

void fuzzOne(std::span<const std::uint8_t> bytes) {
    try {
        Bitmap figure = readBmp(bytes);
        Canvas canvas(figure);
        plotCurve(canvas, {figure.width(), figure.height()}, Uniform, 0.30);
    } catch (const Error&) {
    }
}

} // namespace ortalvin
