#include "win32/LayoutFont.h"

#include "cycle/WindowLayout.h"
#include "win32/Wide.h"

#include <array>
#include <string>

namespace {

namespace layout = ortalvin::layout;

// Windows' scalable twin of "MS Sans Serif" since Windows 2000, then the
// face that took its place in dialogs.
constexpr std::array<const wchar_t*, 2> scalableFaces{L"Microsoft Sans Serif", L"Tahoma"};

struct Measured {
    TEXTMETRICW metrics;
    std::wstring face;
};

// A screen DC with the font selected, released again at the end of the scope.
class FontOnScreen {
  public:
    explicit FontOnScreen(HFONT font)
        : screen_(GetDC(nullptr)), previous_(SelectObject(screen_, font)) {}
    ~FontOnScreen() {
        SelectObject(screen_, previous_);
        ReleaseDC(nullptr, screen_);
    }
    FontOnScreen(const FontOnScreen&) = delete;
    FontOnScreen& operator=(const FontOnScreen&) = delete;

    HDC dc() const { return screen_; }

  private:
    HDC screen_;
    HGDIOBJ previous_;
};

Measured measured(HFONT font) {
    const FontOnScreen selected(font);
    Measured out{};
    GetTextMetricsW(selected.dc(), &out.metrics);
    std::array<wchar_t, LF_FACESIZE> face{};
    GetTextFaceW(selected.dc(), static_cast<int>(face.size()), face.data());
    out.face = face.data();
    return out;
}

HFONT fontOf(const wchar_t* face, int characterHeight) {
    return CreateFontW(-characterHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

// A bitmap face comes in a few sizes only, and the one nearest the height
// asked for is a different design of another width.
bool hasSize(const TEXTMETRICW& metrics, int characterHeight) {
    const bool scalable = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
    return scalable || metrics.tmHeight - metrics.tmInternalLeading == characterHeight;
}

} // namespace

LayoutFont createLayoutFont(UINT dpi) {
    const int characterHeight =
        MulDiv(layout::fontPixelHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    const std::wstring family = wide(layout::fontFamily);
    HFONT font = fontOf(family.c_str(), characterHeight);
    Measured drawn = measured(font);
    if (drawn.face != family || !hasSize(drawn.metrics, characterHeight)) {
        // Where neither is installed, the last one asked for is whatever the
        // font mapper draws in its place.
        for (const wchar_t* face : scalableFaces) {
            DeleteObject(font);
            font = fontOf(face, characterHeight);
            drawn = measured(font);
            if (drawn.face == face) {
                break;
            }
        }
    }
    return {font, static_cast<double>(drawn.metrics.tmHeight) / layout::textHeight};
}

SIZE textExtent(HFONT font, std::wstring_view text) {
    const FontOnScreen selected(font);
    SIZE extent{};
    GetTextExtentPoint32W(selected.dc(), text.data(), static_cast<int>(text.size()), &extent);
    return extent;
}
