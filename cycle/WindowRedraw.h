#pragma once

#include "cycle/ImageControl.h"
#include "cycle/ImageDescription.h"
#include "cycle/Redraw.h"
#include "plot/PlotCurve.h"
#include "surface/Bitmap.h"
#include "surface/SurfaceSize.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

// The event boundary that every front-end shares: a window's image area,
// redrawn for its controls, with what the front-end is to show afterwards.
// Nothing below it catches; nothing of it lets an exception past.
namespace ortalvin {

// How a redraw ended. The page's script receives it as this number.
enum class RedrawOutcome : std::int32_t {
    // The picture holds the new plot.
    Drawn = 0,
    // The background is ready and the plot stopped where it failed; the
    // surface is shown as far as it was drawn.
    PlotFailed = 1,
    // The figure could not be loaded: the image area is as it was.
    FigureRefused = 2,
};

// What the window's controls say as the redraw runs, and the screen's pixel
// ratio (device pixels to the layout's pixels) that the white page follows.
struct RedrawRequest {
    std::int32_t spinValue = 0;
    std::int32_t itemIndex = 0;
    double pixelRatio = 1;
};

// What the front-end shows after a redraw: its error box, unless drawn, and
// the image area's description.
struct RedrawReport {
    RedrawOutcome outcome = RedrawOutcome::Drawn;
    // The error box's text (ErrorText.h); empty when drawn.
    std::string errorText;
    // What the image area shows now; a refused figure leaves it as it was.
    std::string description;
};

// The figure as read for one redraw: the bitmap, none for the white page,
// or why it could not be loaded. Reading touches nothing of a window.
struct FigureRead {
    std::optional<Bitmap> figure;
    std::exception_ptr failure;
};
FigureRead readFigure(const std::filesystem::path& figure);

// Whether a window keeps what its last plot drew, for a front-end that hands
// it on: the page saves the picture and its table; the windows save nothing
// and keep nothing.
enum class PlotKeeping { None, Kept };

// The plot the image area shows whole: the controls it was drawn for and
// what it drew.
struct DrawnPlot {
    std::int32_t spinValue = 0;
    ExpiryModel model = ExpiryModel::Calibrate;
    PlotRecord record;
};

// The white page in device pixels on a screen of this pixel ratio: the image
// area's stored size scaled, so that the plot's frame follows from the
// scaled size and each surface pixel stays one device pixel.
SurfaceSize whitePage(double pixelRatio);

class WindowRedraw {
  public:
    // The figure is looked up as `figure` and named `figureName` in the
    // description.
    explicit WindowRedraw(std::filesystem::path figure = defaultFigure,
                          std::string figureName = defaultFigure.string(),
                          PlotKeeping keeping = PlotKeeping::None);

    const ImageControl& imageControl() const { return imageControl_; }
    const std::string& description() const { return description_; }

    // Kept, the plot the image area shows, as the companion tool would write
    // it: none before the first plot, after one that failed or that met an
    // empty figure; a refused figure leaves it as it was.
    const std::optional<DrawnPlot>& drawnPlot() const { return drawnPlot_; }

    // The name the description gives the figure from the next redraw on.
    void nameFigure(std::string figureName) { figureName_ = std::move(figureName); }

    // A new pixel ratio for the white page the area makes itself; a figure
    // keeps its own size (ImageControl::resizePage).
    void followPixelRatio(double pixelRatio);

    // One whole redraw: the figure read, the background prepared, the plot.
    RedrawReport redraw(const RedrawRequest& request);
    // The same on a figure read already.
    RedrawReport redraw(const RedrawRequest& request, FigureRead read);

  private:
    RedrawReport failed(RedrawOutcome outcome, const std::exception& error) const;

    std::filesystem::path figure_;
    std::string figureName_;
    PlotKeeping keeping_;
    ImageControl imageControl_;
    std::string description_{nothingDrawnDescription};
    std::optional<DrawnPlot> drawnPlot_;
};

} // namespace ortalvin
