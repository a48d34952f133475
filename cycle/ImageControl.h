#pragma once

#include "surface/Bitmap.h"
#include "surface/Canvas.h"

#include <cstdint>
#include <optional>

namespace ortalvin {

// The model of the image area (its views are the Qt window's TImage, the
// Win32 window's image area and the page's canvas): an optional picture and
// the control's size. The control takes the size of every
// picture it is given, except the empty one, which leaves the size alone.
class ImageControl {
  public:
    static constexpr std::int32_t defaultWidth = 385;
    static constexpr std::int32_t defaultHeight = 321;

    ImageControl() = default;
    ImageControl(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    bool hasPicture() const { return picture_.has_value(); }
    // The picture shown; nullptr while there is none.
    const Bitmap* picture() const { return picture_ ? &*picture_ : nullptr; }

    void setPicture(Bitmap picture);

    // The figure's file has gone: a white page of the usual pixel format
    // takes the figure's place at its size, which it keeps as the figure
    // did; an empty picture counts as none. The figure's colour table goes
    // with it, so the page is white and the lines take their own colours.
    void figureGone();

    // A new size for the white page the control makes itself, when the
    // screen's pixel density changed: the page shown stays until the canvas
    // makes the next one at this size. A figure, or what is left of one,
    // keeps its own size; an empty figure has none to keep.
    void resizePage(std::int32_t width, std::int32_t height);

    // The drawing surface. Without a picture, or with a page of another size,
    // a white page of the control's size is made for it first.
    Canvas canvas();

  private:
    std::int32_t width_ = defaultWidth;
    std::int32_t height_ = defaultHeight;
    // Where the picture came from: the control's own page follows
    // resizePage, a figure and the page left in its place do not.
    enum class Origin { Figure, OwnPage, FigurePlace };

    std::optional<Bitmap> picture_;
    Origin origin_ = Origin::Figure;
};

} // namespace ortalvin
