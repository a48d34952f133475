#pragma once

#include "plot/PlotCurve.h"
#include "surface/Bitmap.h"
#include "surface/Canvas.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace ortalvin::test {

// A white 24-bit surface, as the redraw cycle readies one for the plot.
inline Bitmap whitePage(SurfaceSize surface) {
    Bitmap bitmap(surface.surfaceWidth, surface.surfaceHeight, PixelFormat::Bits24);
    Canvas canvas(bitmap);
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
    return bitmap;
}

// One row's raw values, left to right.
inline std::vector<std::uint32_t> rawRow(const Bitmap& bitmap, std::int32_t y) {
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(bitmap.width()));
    bitmap.readRow(y, raw);
    return raw;
}

inline int cellsOfColor(const Bitmap& bitmap, Color color) {
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            count += bitmap.pixel(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

// Every pixel of the surface, one by one, so that a failure names the first
// cell drawn.
inline testing::AssertionResult allWhite(const Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y) != clWhite) {
                return testing::AssertionFailure() << "drawn at " << x << ", " << y;
            }
        }
    }
    return testing::AssertionSuccess();
}

} // namespace ortalvin::test
