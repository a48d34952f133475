#pragma once

#include "plot/PlotCurve.h"

#include <cstdint>
#include <string>

namespace ortalvin {

// Point: fields between commas, "0.5", for scripts and spreadsheets set to
// English. Comma: fields between semicolons, "0,5", as a spreadsheet set to
// Dutch (or any language with a decimal comma) opens a file. The page's
// script gives it as this number.
enum class DecimalMark : std::int32_t { Point = 0, Comma = 1 };

// The table of what a plot drew, one line per row, each ending in "\n":
//   kind,index,t,value,x,y
//   frame,0,0,0,LEFT,BOTTOM         and frame,1,1,1,RIGHT,TOP
//   curve,COLUMN,t,a(t),x,y         for each column, numbered from 0
//   tangent,N,t,a,x,y               Single: its two vertices, then
//   level,N,t,h,x,y                 its three, from (0, h) to (τ, 1)
//   bar,i,τ_i,w_i,x,LOWER_END       for each component, i from 1
// Every value is printed as the fewest of 15, 16 or 17 significant digits
// that read back as the same double, trailing zeros dropped, without an
// exponent.
std::string plotTable(const PlotRecord& record, DecimalMark mark = DecimalMark::Point);

} // namespace ortalvin
