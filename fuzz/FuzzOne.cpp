#include "fuzz/FuzzOne.h"

#include "arithmetic/BitCast.h"
#include "plot/PlotCurve.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <array>
#include <bit>
#include <cstring>

namespace ortalvin {

static_assert(std::endian::native == std::endian::little,
              "the expiry time's bytes are those of a little-endian double");

void fuzzOne(std::span<const std::uint8_t> input) {
    if (input.size() < fuzzParameterSize) {
        return;
    }
    double expiryTime = 0;
    std::memcpy(&expiryTime, input.data(), sizeof expiryTime);
    // Signed, so that indices below Calibrate are tried as well as above.
    const std::int8_t itemIndex = static_cast<std::int8_t>(input[8]);
    try {
        const ExpiryModel model = expiryModelAt(itemIndex);
        Bitmap figure = readBmp(input.subspan(fuzzParameterSize));
        Canvas canvas(figure);
        plotCurve(canvas, {figure.width(), figure.height()}, model, expiryTime);
    } catch (const Error&) {
    }
}

std::vector<std::uint8_t> fuzzInput(double expiryTime, ExpiryModel model,
                                    std::span<const std::uint8_t> figure) {
    const auto expiryBytes = bitCast<std::array<std::uint8_t, sizeof expiryTime>>(expiryTime);
    std::vector<std::uint8_t> input(expiryBytes.begin(), expiryBytes.end());
    input.push_back(static_cast<std::uint8_t>(model));
    input.insert(input.end(), figure.begin(), figure.end());
    return input;
}

} // namespace ortalvin
