// Writes what the page shows alike with the windows, as JSON on standard
// output: its texts, its stored layout, the spin edit's rules, the error box's
// title, the messages the page forms itself, the numbers of the module's
// redraw outcomes and decimal marks, the models' names that name the files
// the page saves, and its first plot drawn for the common pixel ratios. The
// page cannot include the shared headers, so its build fills its HTML, style
// and script from this.

#include "cycle/ErrorText.h"
#include "cycle/ImageControl.h"
#include "cycle/PlotTable.h"
#include "cycle/Redraw.h"
#include "cycle/WindowLayout.h"
#include "cycle/WindowRedraw.h"
#include "surface/Error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <new>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// A JSON array of the texts.
std::string quotedList(std::span<const std::string_view> texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += (i == 0 ? "" : ", ") + quoted(texts[i]);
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

std::string decimalMarks() {
    using ortalvin::DecimalMark;
    std::ostringstream out;
    out << R"({"point": )" << static_cast<std::int32_t>(DecimalMark::Point) << R"(, "comma": )"
        << static_cast<std::int32_t>(DecimalMark::Comma) << '}';
    return out.str();
}

// The pixel ratios of most screens: a desktop scaled by 100 to 300 %, a
// Mac, an iPad, most phones. At these the page shows its first plot before
// the module has loaded; at any other it waits for the module's.
constexpr std::array firstPlotRatios{1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0};

// The module's first redraw, as the page asks for it at its start on a
// screen of this ratio, with no figure yet: its area, its description and its
// picture as runs of one colour, row after row. Each run is a letter naming
// its colour ('a' the first of the colours) and its length in pixels.
std::string firstPlot(double ratio) {
    ortalvin::WindowRedraw windowRedraw;
    const ortalvin::RedrawReport report = windowRedraw.redraw(
        {layout::spinEdit1Rules.initial, static_cast<std::int32_t>(layout::initialModel), ratio});
    if (report.outcome != ortalvin::RedrawOutcome::Drawn) {
        throw std::runtime_error(report.errorText);
    }
    const ortalvin::ImageControl& area = windowRedraw.imageControl();
    const ortalvin::Bitmap& picture = *area.picture();
    std::vector<std::uint32_t> colours;
    std::ostringstream runs;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width()));
    std::uint32_t colour = 0;
    std::int64_t length = 0;
    const auto endRun = [&] {
        if (length == 0) {
            return;
        }
        const auto known = std::find(colours.begin(), colours.end(), colour);
        if (known == colours.end() && colours.size() == 26) {
            throw std::runtime_error("the first plot has more colours than letters");
        }
        runs << static_cast<char>('a' + (known - colours.begin())) << length;
        if (known == colours.end()) {
            colours.push_back(colour);
        }
    };
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        picture.rgb32Row(y, row);
        for (const std::uint32_t pixel : row) {
            const std::uint32_t rgb = pixel & 0xFFFFFFu;
            if (length > 0 && rgb != colour) {
                endRun();
                length = 0;
            }
            colour = rgb;
            ++length;
        }
    }
    endRun();
    std::ostringstream out;
    out << R"({"ratio": )" << ratio << R"(, "width": )" << picture.width() << R"(, "height": )"
        << picture.height() << R"(, "areaWidth": )" << area.width() << R"(, "areaHeight": )"
        << area.height() << R"(, "description": )" << quoted(report.description)
        << R"(, "colours": [)";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        out << (i == 0 ? "" : ", ") << colours[i];
    }
    out << R"(], "runs": ")" << runs.str() << "\"}";
    return out.str();
}

std::string firstPlots() {
    std::string out = "[";
    for (const double ratio : firstPlotRatios) {
        out += (out.size() == 1 ? "\n    " : ",\n    ") + firstPlot(ratio);
    }
    return out + ']';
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
              << R"(  "radioGroup1Items": )" << quotedList(layout::radioGroup1Items) << ",\n"
              << R"(  "initialItem": )" << static_cast<std::int32_t>(layout::initialModel) << ",\n"
              << R"(  "spinEdit1Rules": )" << spinRules() << ",\n"
              << R"(  "imageName": )" << quoted(layout::imageName) << ",\n"
              << R"(  "redrawOutcomes": )" << outcomes() << ",\n"
              << R"(  "decimalMarks": )" << decimalMarks() << ",\n"
              << R"(  "modelNames": )" << quotedList(ortalvin::modelNames) << ",\n"
              << R"(  "errorTitle": )" << quoted(ortalvin::programTitle(moduleFile)) << ",\n"
              << R"(  "figureFile": )"
              << quoted(
                     std::string_view(reinterpret_cast<const char*>(figure.data()), figure.size()))
              << ",\n"
              << R"(  "cannotOpenFigure": )"
              << quoted(ortalvin::errorBoxText(ortalvin::cannotOpenFile(figure).what())) << ",\n"
              << R"(  "outOfMemory": )"
              << quoted(ortalvin::errorBoxText(ortalvin::userMessage(std::bad_alloc()))) << ",\n"
              << R"(  "firstPlots": )" << firstPlots() << "\n}\n";
    return std::cout ? 0 : 1;
}
