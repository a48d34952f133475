#include "cycle/WindowRedraw.h"

#include "cycle/ErrorText.h"
#include "cycle/ImageDescription.h"

#include <cmath>
#include <utility>

namespace ortalvin {

FigureRead readFigure(const std::filesystem::path& figure) {
    FigureRead read;
    try {
        read.figure = loadFigure(figure);
    } catch (const std::exception&) {
        // Carried to the boundary, which tells it.
        read.failure = std::current_exception();
    }
    return read;
}

SurfaceSize whitePage(double pixelRatio) {
    return {static_cast<std::int32_t>(std::lround(ImageControl::defaultWidth * pixelRatio)),
            static_cast<std::int32_t>(std::lround(ImageControl::defaultHeight * pixelRatio))};
}

WindowRedraw::WindowRedraw(std::filesystem::path figure, std::string figureName,
                           PlotKeeping keeping)
    : figure_(std::move(figure)), figureName_(std::move(figureName)), keeping_(keeping) {}

void WindowRedraw::followPixelRatio(double pixelRatio) {
    const SurfaceSize page = whitePage(pixelRatio);
    imageControl_.resizePage(page.surfaceWidth, page.surfaceHeight);
}

RedrawReport WindowRedraw::failed(RedrawOutcome outcome, const std::exception& error) const {
    return {outcome, errorBoxText(userMessage(error)), description_};
}

RedrawReport WindowRedraw::redraw(const RedrawRequest& request) {
    return redraw(request, readFigure(figure_));
}

RedrawReport WindowRedraw::redraw(const RedrawRequest& request, FigureRead read) {
    const Background background = !read.figure             ? Background::WhitePage
                                  : read.figure->isEmpty() ? Background::EmptyFigure
                                                           : Background::Figure;
    followPixelRatio(request.pixelRatio);
    SurfaceSize surface;
    try {
        if (read.failure) {
            std::rethrow_exception(read.failure);
        }
        surface = prepareBackground(imageControl_, std::move(read.figure));
    } catch (const std::exception& error) {
        return failed(RedrawOutcome::FigureRefused, error);
    }
    // The background is on the area now: the plot it showed has gone.
    drawnPlot_.reset();
    try {
        const ExpiryModel model = expiryModelAt(request.itemIndex);
        PlotRecord record;
        plotOn(imageControl_, request.spinValue, model, surface,
               keeping_ == PlotKeeping::Kept ? &record : nullptr);
        description_ = drawnDescription(model, request.spinValue, background, figureName_);
        if (keeping_ == PlotKeeping::Kept && background != Background::EmptyFigure) {
            drawnPlot_ = DrawnPlot{request.spinValue, model, std::move(record)};
        }
        return {RedrawOutcome::Drawn, {}, description_};
    } catch (const std::exception& error) {
        description_ = failedPlotDescription(background, figureName_);
        return failed(RedrawOutcome::PlotFailed, error);
    }
}

} // namespace ortalvin
