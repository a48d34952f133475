#pragma once

#include "plot/ExpiryModel.h"
#include "surface/Bitmap.h"

#include <cstdint>

// What a redraw does on the white page when there is no figure: paint the
// page white, take τ from the spin value, plot. Built once on each extended
// arithmetic (RedrawOnExtended.cpp), so that one program can time both.
namespace ortalvin::extended_x87 {
void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
}
namespace ortalvin::extended_software {
void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
}
