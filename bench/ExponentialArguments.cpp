#include "ExponentialArguments.h"

#include "cycle/ImageControl.h"
#include "plot/PlotCurve.h"

namespace ortalvin::bench {

std::vector<long double> plotExponentialArguments() {
    const Frame frame = frameFor({ImageControl::defaultWidth, ImageControl::defaultHeight});
    const int width = frame.frameRight - frame.frameLeft;
    std::vector<long double> arguments;
    for (const int spinValue : {10, 30, 100}) {
        const long double expiryTime = spinValue / 100.0L;
        for (int i = 1; i <= componentCount; ++i) {
            const long double expiry = i * expiryTime / componentCount;
            for (int c = 0; c <= width; ++c) {
                arguments.push_back(-(static_cast<long double>(c) / width) / expiry);
            }
        }
    }
    return arguments;
}

} // namespace ortalvin::bench
