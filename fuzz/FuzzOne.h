#pragma once

#include "plot/ExpiryModel.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ortalvin {

// An input is the plot's parameters, then the figure: the expiry time τ as
// the 8 bytes of a little-endian double (any bit pattern, NaN and infinities
// too), one byte whose signed value is the model index, then the BMP bytes.
inline constexpr std::size_t fuzzParameterSize = 9;

// Reads the figure from memory and from a file, which must give the same
// picture or the same message; when that works, draws on it in a colour of
// the input, turns its pixels into colours and plots on it as a redraw
// would. Refusals and floating-point errors are fine; a crash, a sanitizer
// report, a hang, a difference between the two reads or any other exception
// is not. Inputs too short for the parameters are skipped.
void fuzzOne(std::span<const std::uint8_t> input);

// The input that plots the model for the expiry time on the figure.
std::vector<std::uint8_t> fuzzInput(double expiryTime, ExpiryModel model,
                                    std::span<const std::uint8_t> figure);

} // namespace ortalvin
