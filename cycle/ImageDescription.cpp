#include "cycle/ImageDescription.h"

#include "cycle/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace ortalvin {

namespace {

// A fraction in percent as the page's own script writes one (nl-NL, at most
// one decimal, an exact half rounded away from zero). The product with 10
// is exact in long double, so the rounding is of the percentage itself.
std::string percentText(double fraction) {
    const double percent = 100 * fraction;
    const long long tenths = std::llround(static_cast<long double>(percent) * 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += ',';
        text += static_cast<char>('0' + std::abs(tenths % 10));
    }
    return text + " %";
}

std::string backgroundText(Background background, std::string_view figureName) {
    return background == Background::WhitePage ? std::string("een witte pagina")
                                               : "de figuur " + std::string(figureName);
}

std::string emptyFigureText(std::string_view figureName) {
    return "De figuur " + std::string(figureName) + " is leeg: er is niets getekend.";
}

std::string curveText(ExpiryModel model, std::int32_t spinValue) {
    const CurveFacts facts = curveFacts(model, spinValue);
    std::string text = " De curve bereikt aan de rechterrand van het kader " +
                       percentText(facts.level) + " van de volle hoogte.";
    if (facts.longestExpiry > 0) {
        text += " De grijze staven staan bij de vervaltijden van " +
                percentText(facts.shortestExpiry) + " tot " + percentText(facts.longestExpiry) +
                " van de kaderbreedte.";
    } else if (model == ExpiryModel::Single) {
        text += " De grijze hulplijnen tonen de vervaltijd en 63 % van de hoogte.";
    }
    return text;
}

} // namespace

CurveFacts curveFacts(ExpiryModel model, std::int32_t spinValue) {
    const double expiryTime = expiryTimeOf(spinValue);
    const auto components = expiryComponents(model, expiryTime);
    const auto [shortest, longest] =
        std::minmax_element(components.begin(), components.end(),
                            [](const auto& a, const auto& b) { return a.expiry < b.expiry; });
    return {curveValue(model, 1.0, expiryTime), components.empty() ? 0.0 : shortest->expiry,
            components.empty() ? 0.0 : longest->expiry};
}

std::string_view spokenItem(ExpiryModel model) {
    std::string_view item = layout::radioGroup1Items.at(static_cast<std::size_t>(model));
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    item.remove_suffix(item.size() - std::min(item.find_last_not_of(' ') + 1, item.size()));
    return item;
}

std::string drawnDescription(ExpiryModel model, std::int32_t spinValue, Background background,
                             std::string_view figureName) {
    if (background == Background::EmptyFigure) {
        return emptyFigureText(figureName);
    }
    return std::string(spokenItem(model)) + ", vervaltijd " + std::to_string(spinValue) +
           " %, op " + backgroundText(background, figureName) + "." + curveText(model, spinValue);
}

std::string failedPlotDescription(Background background, std::string_view figureName) {
    if (background == Background::EmptyFigure) {
        return emptyFigureText(figureName);
    }
    return "Op " + backgroundText(background, figureName) + " is het tekenen van de curve mislukt.";
}

} // namespace ortalvin
