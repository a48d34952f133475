#pragma once

#include "cycle/ImageControl.h"
#include "cycle/PlotTable.h"
#include "plot/ExpiryModel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ortalvin {

enum class OutputFormat { Png, Bmp };

struct RenderOptions {
    ExpiryModel model = ExpiryModel::Single;
    std::int32_t percent = 30;
    std::optional<std::filesystem::path> background; // none: afb7.bmp when present
    std::int32_t pageWidth = ImageControl::defaultWidth;
    std::int32_t pageHeight = ImageControl::defaultHeight;
    std::filesystem::path output;
    OutputFormat format = OutputFormat::Png;
    std::optional<std::filesystem::path> table; // none: no table
    DecimalMark decimalMark = DecimalMark::Point;
};

// Bad usage: what() says in one line what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ParseOutcome { Render, HelpShown, VersionShown };

struct ParsedCommandLine {
    ParseOutcome outcome = ParseOutcome::Render;
    RenderOptions options;
    std::string usage;
};

// The arguments as main() has them, the program's own name first; names are
// taken as render/PathText.h says.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace ortalvin
