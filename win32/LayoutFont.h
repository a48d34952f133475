#pragma once

#include <string_view>
#include <windows.h>

// The layout's font at a screen's pixel density: "MS Sans Serif" where it
// has a face of that size, else a scalable face of its design, as Windows
// itself substitutes one. The whole layout scales by the measured text
// height of the font drawn over the layout's 13.
struct LayoutFont {
    HFONT font;
    double ratio;
};

// The caller owns the font.
LayoutFont createLayoutFont(UINT dpi);
SIZE textExtent(HFONT font, std::wstring_view text);
