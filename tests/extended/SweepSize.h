#pragma once

#include <cstdlib>
#include <string_view>

namespace ortalvin::test {

// How many of a sweep's random or stepped cases to run. All of them by
// default; with ORTALVIN_EXTENDED_SWEEP=small one in a hundred, the same kinds
// of cases each, for builds where every operation costs far more, as under
// the sanitizers. The hard cases and tables always run whole.
inline long sweepCount(long full) {
    const char* setting = std::getenv("ORTALVIN_EXTENDED_SWEEP");
    if (setting != nullptr && std::string_view(setting) == "small") {
        return full / 100 > 0 ? full / 100 : 1;
    }
    return full;
}

// Every step-th of a stepped sweep's cases: 1 by default, 100 for the small one.
inline long sweepStride() {
    return 100 / sweepCount(100);
}

} // namespace ortalvin::test
