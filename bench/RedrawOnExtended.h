#pragma once

#include "plot/ExpiryModel.h"
#include "surface/Bitmap.h"

#include <cstdint>

// What a redraw does on the white page when there is no figure: paint the
// page white, take τ from the spin value, plot. Built once on each extended
// arithmetic (RedrawOnExtended.cpp), into a namespace named after the
// plot's own, so that one program can time them all: the x87 with the
// software type's e^x (as shipped), the x87 with expl, the software type.
namespace ortalvin::bench::extended_x87_software_exp {
void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
}
namespace ortalvin::bench::extended_x87 {
void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
}
namespace ortalvin::bench::extended_software {
void redrawOnPage(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
}
