#include "cycle/PlotTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace ortalvin {

namespace {

// The value rounded to that many significant digits, as "d.ddde±X". C's
// conversions rather than std::to_chars, which the page's C++ library lacks
// for doubles; they round correctly on every system the program is built for.
std::string scientific(double value, int digits) {
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
    return text.data();
}

// As 15, 16 or 17 significant digits, the fewest of those that read back as
// the same double (15 always do for a value that has a shorter form), laid
// out without an exponent and without trailing zeros, so that no
// spreadsheet takes it for anything but a number.
std::string heldValue(double value, char mark) {
    std::string text = scientific(value, 15);
    for (int digits = 16; digits <= 17 && std::strtod(text.c_str(), nullptr) != value; ++digits) {
        text = scientific(value, digits);
    }
    const std::size_t exponentAt = text.find('e');
    const int exponent = std::atoi(text.c_str() + exponentAt + 1);
    std::string digits;
    for (std::size_t i = 0; i < exponentAt; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string laidOut = text.front() == '-' ? "-" : "";
    if (exponent < 0) {
        laidOut += '0';
        laidOut += mark;
        laidOut.append(static_cast<std::size_t>(-exponent - 1), '0');
        return laidOut + digits;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() < whole) {
        digits.append(whole - digits.size(), '0');
    }
    laidOut += digits.substr(0, whole);
    if (digits.size() > whole) {
        laidOut += mark;
        laidOut += digits.substr(whole);
    }
    return laidOut;
}

class TableText {
  public:
    explicit TableText(DecimalMark mark)
        : mark_(mark == DecimalMark::Point ? '.' : ','),
          separator_(mark == DecimalMark::Point ? ',' : ';') {
        for (const std::string_view field : {"kind", "index", "t", "value", "x", "y"}) {
            if (!text_.empty()) {
                text_ += separator_;
            }
            text_ += field;
        }
        text_ += '\n';
    }

    void addRow(std::string_view kind, std::size_t index, const PlotVertex& vertex) {
        text_ += kind;
        text_ += separator_;
        text_ += std::to_string(index);
        text_ += separator_;
        text_ += heldValue(vertex.t, mark_);
        text_ += separator_;
        text_ += heldValue(vertex.value, mark_);
        text_ += separator_;
        text_ += std::to_string(vertex.x);
        text_ += separator_;
        text_ += std::to_string(vertex.y);
        text_ += '\n';
    }

    // The line's vertices numbered from `first`.
    void addRows(std::string_view kind, const std::vector<PlotVertex>& line, std::size_t first) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            addRow(kind, first + i, line[i]);
        }
    }

    std::string text() && { return std::move(text_); }

  private:
    char mark_;
    char separator_;
    std::string text_;
};

} // namespace

std::string plotTable(const PlotRecord& record, DecimalMark mark) {
    TableText table(mark);
    const Frame& frame = record.frame;
    table.addRows(
        "frame",
        {{0, 0, frame.frameLeft, frame.frameBottom}, {1, 1, frame.frameRight, frame.frameTop}}, 0);
    table.addRows("curve", record.curve, 0);
    table.addRows("tangent", record.tangent, 0);
    table.addRows("level", record.level, 0);
    table.addRows("bar", record.bars, 1);
    return std::move(table).text();
}

} // namespace ortalvin
