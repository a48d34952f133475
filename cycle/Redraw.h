#pragma once

#include "cycle/ImageControl.h"
#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"
#include "surface/SurfaceSize.h"

#include <filesystem>
#include <optional>

namespace ortalvin {

inline const std::filesystem::path defaultFigure = "afb7.bmp";

// Whether the next redraw loads a figure from this file: it exists and is
// no directory.
bool figureExists(const std::filesystem::path& figure);

// The figure a redraw draws on: read whole when the file exists, none (the
// white page) otherwise. Throws the reader's message when it cannot be read.
std::optional<Bitmap> loadFigure(const std::filesystem::path& figure);

// Loads the figure into the image area when the file exists, else paints the
// area white (at the last figure's size, in the usual 24-bit format, once a
// figure has gone); returns the size of the surface to plot on. A figure that fails
// to load throws and leaves the image area exactly as it was.
SurfaceSize prepareBackground(ImageControl& imageArea, const std::filesystem::path& figure);

// The same with the figure already read, or none for the white page.
SurfaceSize prepareBackground(ImageControl& imageArea, std::optional<Bitmap> figure);

void clearBackground(Canvas& canvas, SurfaceSize surface);

// The plot for the spin value (percent of the frame width) and the model on
// the background just prepared, of this size; returns the size. Given a
// record, the plot keeps there what it drew.
SurfaceSize plotOn(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   SurfaceSize surface, PlotRecord* record = nullptr);

// One whole redraw: background, then the plot for the spin value (percent of
// the frame width) and the selected model.
SurfaceSize redraw(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   const std::filesystem::path& figure = defaultFigure);

// One whole redraw on a figure already read, so the file is looked at only
// once; none paints the white page. Given a record, as plotOn.
SurfaceSize redraw(ImageControl& imageArea, std::int32_t spinValue, ExpiryModel model,
                   std::optional<Bitmap> figure, PlotRecord* record = nullptr);

} // namespace ortalvin
