#pragma once

#include <cstdint>

namespace ortalvin {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color clWhite{255, 255, 255};
inline constexpr Color clRed{255, 0, 0};
inline constexpr Color clGray{128, 128, 128};
inline constexpr Color clBlack{0, 0, 0};

} // namespace ortalvin
