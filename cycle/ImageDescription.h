#pragma once

#include "plot/ExpiryModel.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ortalvin {

// The radio item's text as a screen reader reads it, without the layout's
// stray spaces.
std::string_view spokenItem(ExpiryModel model);

// What a screen reader says the image area shows: the model, the expiry time
// in percent, and the figure it is drawn on, or the white page when `figure`
// is empty. In Dutch, like the window; UTF-8.
std::string imageDescription(ExpiryModel model, std::int32_t spinValue, std::string_view figure);

} // namespace ortalvin
