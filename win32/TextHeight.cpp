#include "win32/TextHeight.h"

#include "cycle/WindowLayout.h"
#include "win32/Wide.h"

namespace {

LONG measuredTextHeight(UINT dpi) {
    const HFONT font = createLayoutFont(dpi);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return metrics.tmHeight;
}

} // namespace

HFONT createLayoutFont(UINT dpi) {
    const int height =
        -MulDiv(ortalvin::layout::fontPixelHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, wide(ortalvin::layout::fontFamily).c_str());
}

double textHeightRatio(UINT dpi) {
    if (dpi == USER_DEFAULT_SCREEN_DPI) {
        return 1;
    }
    return static_cast<double>(measuredTextHeight(dpi)) /
           static_cast<double>(measuredTextHeight(USER_DEFAULT_SCREEN_DPI));
}
