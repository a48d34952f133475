#pragma once

#include <windows.h>

// The layout's font at a screen's pixel density, and the ratio by which the
// layout scales there: the font's measured text height over its height at
// 96 pixels per inch, which is 13 in the font the layout was made for.
HFONT createLayoutFont(UINT dpi);
double textHeightRatio(UINT dpi);
