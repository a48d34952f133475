#pragma once

#include "surface/Bitmap.h"
#include "surface/Color.h"

#include <cstdint>

namespace ortalvin {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(Point, Point) = default;
};

// Left and top edges belong to the rectangle, right and bottom do not.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Pen {
    Color color = clBlack;
};

struct Brush {
    Color color = clWhite;
};

// Draws on a bitmap. Any coordinates are accepted; what falls outside the
// bitmap is clipped away.
class Canvas {
  public:
    explicit Canvas(Bitmap& bitmap) : bitmap_(bitmap) {}

    Pen pen;
    Brush brush;

    void moveTo(std::int32_t x, std::int32_t y) { position_ = {x, y}; }
    // A one-pixel line from the current position, leaving out (x, y) itself,
    // which becomes the current position.
    void lineTo(std::int32_t x, std::int32_t y);
    void fillRect(Rect rect);

    Point penPosition() const { return position_; }

  private:
    Bitmap& bitmap_;
    Point position_;
};

} // namespace ortalvin
