#include "surface/Canvas.h"

#include "arithmetic/UInt128.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace ortalvin {

namespace {

// The pixels of a line are those of Bresenham's walk along its major axis:
// step k (0 ≤ k < steps) lies at major0 + k·majorSign and at the minor
// offset k·minorSpan/steps rounded half up. The closed form lets a line of
// any length be clipped before a single pixel is visited.
struct LineWalk {
    std::int64_t major0, minor0;
    int majorSign, minorSign;
    std::int64_t steps, minorSpan;

    std::int64_t majorAt(std::int64_t k) const { return major0 + k * majorSign; }
    std::int64_t minorAt(std::int64_t k) const {
        // 2k · minorSpan, a product of two 33-bit spans, takes 128 bits.
        const UInt128 twiceOffset =
            multiply(static_cast<std::uint64_t>(2 * k), static_cast<std::uint64_t>(minorSpan)) +
            UInt128{0, static_cast<std::uint64_t>(steps)};
        const UInt128 offset = quotient(twiceOffset, static_cast<std::uint64_t>(2 * steps));
        return minor0 + static_cast<std::int64_t>(offset.low) * minorSign;
    }
};

// The steps k in [0, steps) whose major coordinate lies in [0, limit).
std::pair<std::int64_t, std::int64_t> majorRange(const LineWalk& walk, std::int64_t limit) {
    std::int64_t first = 0;
    std::int64_t last = walk.steps - 1;
    if (walk.majorSign > 0) {
        first = std::max(first, -walk.major0);
        last = std::min(last, limit - 1 - walk.major0);
    } else {
        first = std::max(first, walk.major0 - (limit - 1));
        last = std::min(last, walk.major0);
    }
    return {first, last};
}

// The first k in [low, high) where `holds` is false, by bisection; `holds`
// must be true for the steps before that one and false for all after it.
template <typename Predicate>
std::int64_t firstNotHolding(std::int64_t low, std::int64_t high, Predicate holds) {
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (holds(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The minor coordinate moves one way only, so the steps where it lies in
// [0, limit) form one interval.
std::pair<std::int64_t, std::int64_t> minorRange(const LineWalk& walk, std::int64_t first,
                                                 std::int64_t last, std::int64_t limit) {
    // "before" is true while the walk has not yet reached the surface.
    auto before = [&](std::int64_t k) {
        const std::int64_t minor = walk.minorAt(k);
        return walk.minorSign > 0 ? minor < 0 : minor >= limit;
    };
    auto inside = [&](std::int64_t k) {
        const std::int64_t minor = walk.minorAt(k);
        return minor >= 0 && minor < limit;
    };
    const std::int64_t start = firstNotHolding(first, last + 1, before);
    return {start, firstNotHolding(start, last + 1, inside) - 1};
}

} // namespace

void Canvas::lineTo(std::int32_t x, std::int32_t y) {
    const Point from = position_;
    position_ = {x, y};
    const std::int64_t dx = std::int64_t{x} - from.x;
    const std::int64_t dy = std::int64_t{y} - from.y;
    if ((dx == 0 && dy == 0) || bitmap_.isEmpty()) {
        return;
    }
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const LineWalk walk = xMajor ? LineWalk{from.x,          from.y,         dx > 0 ? 1 : -1,
                                            dy > 0 ? 1 : -1, std::llabs(dx), std::llabs(dy)}
                                 : LineWalk{from.y,          from.x,         dy > 0 ? 1 : -1,
                                            dx > 0 ? 1 : -1, std::llabs(dy), std::llabs(dx)};
    const std::int64_t majorLimit = xMajor ? bitmap_.width() : bitmap_.height();
    const std::int64_t minorLimit = xMajor ? bitmap_.height() : bitmap_.width();

    const auto [majorFirst, majorLast] = majorRange(walk, majorLimit);
    if (majorFirst > majorLast) {
        return;
    }
    const auto [first, last] = minorRange(walk, majorFirst, majorLast, minorLimit);
    const std::uint32_t raw = bitmap_.encode(pen.color);
    for (std::int64_t k = first; k <= last; ++k) {
        const auto major = static_cast<std::int32_t>(walk.majorAt(k));
        const auto minor = static_cast<std::int32_t>(walk.minorAt(k));
        if (xMajor) {
            bitmap_.setRawPixel(major, minor, raw);
        } else {
            bitmap_.setRawPixel(minor, major, raw);
        }
    }
}

void Canvas::fillRect(Rect rect) {
    const std::int32_t left = std::max(rect.left, 0);
    const std::int32_t top = std::max(rect.top, 0);
    const std::int32_t right = std::min(rect.right, bitmap_.width());
    const std::int32_t bottom = std::min(rect.bottom, bitmap_.height());
    if (left >= right || top >= bottom) {
        return;
    }
    const std::uint32_t raw = bitmap_.encode(brush.color);
    for (std::int32_t y = top; y < bottom; ++y) {
        bitmap_.fillRow(y, left, right, raw);
    }
}

} // namespace ortalvin
