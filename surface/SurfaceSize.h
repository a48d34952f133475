#pragma once

#include <cstdint>

namespace ortalvin {

// The drawing surface's size in pixels, as the redraw records it for the plot.
struct SurfaceSize {
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;

    friend constexpr bool operator==(SurfaceSize, SurfaceSize) = default;
};

} // namespace ortalvin
