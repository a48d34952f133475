// Writes what the page shows alike with the windows, as JSON on standard
// output: its texts, its stored layout, the spin edit's rules, the error box's
// title, the messages the page forms itself and the numbers of the module's
// redraw outcomes. The page cannot include the
// shared headers, so its build fills its HTML, style and script from this.

#include "cycle/ErrorText.h"
#include "cycle/ImageControl.h"
#include "cycle/Redraw.h"
#include "cycle/WindowLayout.h"
#include "cycle/WindowRedraw.h"
#include "surface/Error.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace layout = ortalvin::layout;

// The page's module file, whose name gives the error box's title as the
// program file's name does in the windows.
constexpr std::string_view moduleFile = "ortalvin.wasm";

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string box(const layout::Box& b) {
    std::ostringstream out;
    out << R"({"left": )" << b.left << R"(, "top": )" << b.top << R"(, "width": )" << b.width
        << R"(, "height": )" << b.height << '}';
    return out.str();
}

std::string items() {
    std::string out = "[";
    for (std::size_t i = 0; i < layout::radioGroup1Items.size(); ++i) {
        out += (i == 0 ? "" : ", ") + quoted(layout::radioGroup1Items[i]);
    }
    return out + ']';
}

std::string spinRules() {
    const layout::SpinRules& rules = layout::spinEdit1Rules;
    std::ostringstream out;
    out << R"({"minimum": )" << rules.minimum << R"(, "maximum": )" << rules.maximum
        << R"(, "increment": )" << rules.increment << R"(, "initial": )" << rules.initial
        << R"(, "repeatDelay": )" << rules.repeatDelay << R"(, "repeatInterval": )"
        << rules.repeatInterval << '}';
    return out.str();
}

std::string outcomes() {
    using ortalvin::RedrawOutcome;
    std::ostringstream out;
    out << R"({"drawn": )" << static_cast<std::int32_t>(RedrawOutcome::Drawn)
        << R"(, "plotFailed": )" << static_cast<std::int32_t>(RedrawOutcome::PlotFailed)
        << R"(, "figureRefused": )" << static_cast<std::int32_t>(RedrawOutcome::FigureRefused)
        << '}';
    return out.str();
}

} // namespace

int main() {
    const layout::Box image{0, 0, ortalvin::ImageControl::defaultWidth,
                            ortalvin::ImageControl::defaultHeight};
    const std::u8string figure = ortalvin::defaultFigure.u8string();
    std::cout << "{\n"
              << R"(  "caption": )" << quoted(layout::caption) << ",\n"
              << R"(  "fontFamily": )" << quoted(layout::fontFamily) << ",\n"
              << R"(  "fontPixelHeight": )" << layout::fontPixelHeight << ",\n"
              << R"(  "image1": )" << box(image) << ",\n"
              << R"(  "button1": )" << box(layout::button1) << ",\n"
              << R"(  "label1": )" << box(layout::label1) << ",\n"
              << R"(  "spinEdit1": )" << box(layout::spinEdit1) << ",\n"
              << R"(  "radioGroup1": )" << box(layout::radioGroup1) << ",\n"
              << R"(  "minimumClientWidth": )" << layout::minimumClientWidth << ",\n"
              << R"(  "minimumClientHeight": )" << layout::minimumClientHeight << ",\n"
              << R"(  "clientWidth": )" << std::max(image.width, layout::minimumClientWidth)
              << ",\n"
              << R"(  "clientHeight": )" << std::max(image.height, layout::minimumClientHeight)
              << ",\n"
              << R"(  "button1Caption": )" << quoted(layout::button1Caption) << ",\n"
              << R"(  "label1Caption": )" << quoted(layout::label1Caption) << ",\n"
              << R"(  "radioGroup1Caption": )" << quoted(layout::radioGroup1Caption) << ",\n"
              << R"(  "radioGroup1Items": )" << items() << ",\n"
              << R"(  "initialItem": )" << static_cast<std::int32_t>(layout::initialModel) << ",\n"
              << R"(  "spinEdit1Rules": )" << spinRules() << ",\n"
              << R"(  "imageName": )" << quoted(layout::imageName) << ",\n"
              << R"(  "redrawOutcomes": )" << outcomes() << ",\n"
              << R"(  "errorTitle": )" << quoted(ortalvin::programTitle(moduleFile)) << ",\n"
              << R"(  "figureFile": )"
              << quoted(
                     std::string_view(reinterpret_cast<const char*>(figure.data()), figure.size()))
              << ",\n"
              << R"(  "cannotOpenFigure": )"
              << quoted(ortalvin::errorBoxText(ortalvin::cannotOpenFile(figure).what())) << ",\n"
              << R"(  "outOfMemory": )"
              << quoted(ortalvin::errorBoxText(ortalvin::userMessage(std::bad_alloc()))) << "\n}\n";
    return std::cout ? 0 : 1;
}
