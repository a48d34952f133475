#pragma once

#include "plot/ExpiryModel.h"

#include <array>
#include <cstdint>
#include <string_view>

// What the Qt and Win32 windows show alike: their texts, their stored layout
// in pixels at 96 pixels per inch (text height 13), and the spin edit's
// rules. Texts are UTF-8.
namespace ortalvin::layout {

struct Box {
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;

    constexpr std::int32_t right() const { return left + width; }
    constexpr std::int32_t bottom() const { return top + height; }
};

inline constexpr std::string_view caption = "Ortalvin";

// The text height the layout was made for; other screens scale the whole
// layout, the white page included, by their measured text height over it.
inline constexpr std::int32_t textHeight = 13;
inline constexpr std::string_view fontFamily = "MS Sans Serif";
inline constexpr std::int32_t fontPixelHeight = 11;

inline constexpr std::int32_t form1Left = 237;
inline constexpr std::int32_t form1Top = 212;

inline constexpr Box button1{416, 8, 89, 25};
inline constexpr Box label1{416, 40, 72, 13};
inline constexpr Box spinEdit1{416, 56, 41, 22};
inline constexpr Box radioGroup1{408, 88, 97, 97};

inline constexpr std::string_view button1Caption = "Teken Opnieuw";
inline constexpr std::string_view label1Caption = "VervalTijd in % ";
inline constexpr std::string_view radioGroup1Caption = " Vervaltijden ";
inline constexpr std::array<std::string_view, 5> radioGroup1Items{
    "Calibreren", "Enkelvoudig", "Uniform ", "Lineair ", "Kwart cirkel"};
inline constexpr ExpiryModel initialModel = ExpiryModel::Single;

// The spin edit: its text cannot be edited, its value steps by `increment`
// within minimum … maximum; a held spin button repeats after repeatDelay
// and then every repeatInterval milliseconds.
struct SpinRules {
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t increment;
    std::int32_t initial;
    std::int32_t repeatDelay;
    std::int32_t repeatInterval;
};
inline constexpr SpinRules spinEdit1Rules{5, 100, 5, 30, 400, 100};

// The value after `steps` presses of the up (positive) or down (negative)
// button or key, held within the limits.
constexpr std::int32_t steppedSpinValue(std::int32_t value, std::int32_t steps) {
    const std::int32_t stepped = value + steps * spinEdit1Rules.increment;
    return stepped < spinEdit1Rules.minimum   ? spinEdit1Rules.minimum
           : stepped > spinEdit1Rules.maximum ? spinEdit1Rules.maximum
                                              : stepped;
}

// The controls' bounding rectangle from the origin: the client area is at
// least this large, and grows with the image area beyond it.
inline constexpr std::int32_t minimumClientWidth = button1.right();
inline constexpr std::int32_t minimumClientHeight = radioGroup1.bottom();

// What a screen reader calls the image area.
inline constexpr std::string_view imageName = "Grafiek";

} // namespace ortalvin::layout
