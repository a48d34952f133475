#include "render/RenderOptions.h"

#include "cycle/Redraw.h"
#include "render/PathText.h"
#include "surface/BmpReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <getopt.h>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

namespace ortalvin {

namespace {

constexpr std::int32_t minPercent = 1;
constexpr std::int32_t maxPercent = 100;

// The parsing, the help text and the complaint about an unknown name all
// read the models' names from modelNames. Here they are in its order, the
// last two joined by `lastSeparator`.
std::string joinedModelNames(std::string_view separator, std::string_view lastSeparator) {
    std::string joined;
    for (std::size_t i = 0; i < modelNames.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == modelNames.size() ? lastSeparator : separator;
        }
        joined += modelNames[i];
    }
    return joined;
}

std::string nameOf(ExpiryModel model) {
    return std::string(modelName(model));
}

std::string sizeText(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + 'x' + std::to_string(height);
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

enum class Takes { Nothing, Value };

struct OptionRow {
    char shortName;
    const char* longName;
    Takes takes;
    const char* valueName;
    std::string description;
};

constexpr const char* description =
    "Draws an Ortalvin saturation curve over a figure or a white page and writes the picture "
    "to OUTPUT.";
constexpr const char* outputName = "OUTPUT";
constexpr const char* outputDescription =
    "A .png or .bmp file; .bmp keeps the surface's own pixel format.";

// Every option in the help's order. Every default shown in the help is the
// one RenderOptions starts with.
std::vector<OptionRow> optionTable() {
    const RenderOptions defaults;
    return {
        {'h', "help", Takes::Nothing, "", "Displays help on commandline options."},
        {'v', "version", Takes::Nothing, "", "Displays version information."},
        {'m', "model", Takes::Value, "NAME",
         joinedModelNames(" | ", " | ") + " (default: " + nameOf(defaults.model) + ")."},
        {'p', "percent", Takes::Value, "N",
         "Expiry time in percent of the frame width, " + std::to_string(minPercent) + ".." +
             std::to_string(maxPercent) + " (default: " + std::to_string(defaults.percent) + ")."},
        {'b', "background", Takes::Value, "FILE",
         "The figure to draw on (default: " + defaultFigure.string() +
             " in the current directory when it exists, else a white page)."},
        {'s', "size", Takes::Value, "WxH",
         "The white page's size when there is no figure (default: " +
             sizeText(defaults.pageWidth, defaults.pageHeight) + ")."},
        {'f', "format", Takes::Value, "KIND",
         "png | bmp, for an OUTPUT such as /dev/stdout (default: OUTPUT's extension)."},
        {'t', "table", Takes::Value, "FILE",
         "Also writes what was drawn to FILE (- for standard output), one row per vertex: the "
         "frame, the curve, the construction lines or the bars."},
        {'d', "decimal-comma", Takes::Nothing, "",
         "Writes the table with ; between fields and , as the decimal mark, as a spreadsheet "
         "set to Dutch opens it (default: , and .)."},
    };
}

std::string labelOf(const OptionRow& row) {
    std::string label = std::string("-") + row.shortName + ", --" + row.longName;
    if (row.takes == Takes::Value) {
        label += std::string(" <") + row.valueName + '>';
    }
    return label;
}

constexpr std::size_t helpWidth = 80;

// One entry of the help: the label, then its text in words wrapped to the
// help's width, each line indented to the text's column.
std::string helpEntry(const std::string& label, const std::string& text, std::size_t column) {
    std::string entry = "  " + label + std::string(column - 2 - label.size(), ' ');
    std::size_t lineLength = column;
    std::size_t start = 0;
    bool lineHasWords = false;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = std::string_view(text).substr(start, end - start);
        if (lineHasWords && lineLength + 1 + word.size() > helpWidth) {
            entry += '\n' + std::string(column, ' ');
            lineLength = column;
            lineHasWords = false;
        }
        if (lineHasWords) {
            entry += ' ';
            ++lineLength;
        }
        entry += word;
        lineLength += word.size();
        lineHasWords = true;
        start = end + 1;
    }
    return entry + '\n';
}

std::string helpText(const std::string& program, const std::vector<OptionRow>& table) {
    std::size_t widest = std::string_view(outputName).size();
    for (const OptionRow& row : table) {
        widest = std::max(widest, labelOf(row).size());
    }
    const std::size_t column = 2 + widest + 2;
    std::string help =
        "Usage: " + program + " [options] " + outputName + "\n" + description + "\n\nOptions:\n";
    for (const OptionRow& row : table) {
        help += helpEntry(labelOf(row), row.description, column);
    }
    return help + "\nArguments:\n" + helpEntry(outputName, outputDescription, column);
}

// What was given on the command line, before any value is judged.
struct GivenOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> model;
    std::optional<std::string> percent;
    std::optional<std::string> background;
    std::optional<std::string> size;
    std::optional<std::string> format;
    std::optional<std::string> table;
    bool decimalComma = false;
    std::vector<std::string> positional;
};

void take(GivenOptions& given, int option, const char* value) {
    switch (option) {
    case 'h':
        given.help = true;
        return;
    case 'v':
        given.version = true;
        return;
    case 'm':
        given.model = value;
        return;
    case 'p':
        given.percent = value;
        return;
    case 'b':
        given.background = value;
        return;
    case 's':
        given.size = value;
        return;
    case 't':
        given.table = value;
        return;
    case 'd':
        given.decimalComma = true;
        return;
    default:
        given.format = value;
        return;
    }
}

// getopt_long says only that something is wrong; the words come from the
// option and the argument it stopped at.
std::string complaint(int result, int option, const std::string& argument) {
    const bool isLong = argument.starts_with("--");
    if (result == ':') {
        return "Missing value after '" +
               (isLong ? argument : std::string("-") + static_cast<char>(option)) + "'.";
    }
    if (option == 0 || !isLong) {
        const std::string name = isLong ? argument.substr(2, argument.find('=') - 2)
                                        : std::string(1, static_cast<char>(option));
        return "Unknown option '" + name + "'.";
    }
    return "Unexpected value after '" + argument.substr(0, argument.find('=')) + "'.";
}

GivenOptions givenOptions(const std::vector<std::string>& arguments,
                          const std::vector<OptionRow>& table) {
    std::string shortNames = ":";
    std::vector<option> longOptions;
    for (const OptionRow& row : table) {
        shortNames += row.shortName;
        if (row.takes == Takes::Value) {
            shortNames += ':';
        }
        longOptions.push_back({row.longName,
                               row.takes == Takes::Value ? required_argument : no_argument, nullptr,
                               row.shortName});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    GivenOptions given;
    opterr = 0;
    optind = 0;
    for (;;) {
        const int result =
            getopt_long(argc, argv.data(), shortNames.c_str(), longOptions.data(), nullptr);
        if (result == -1) {
            break;
        }
        if (result == '?' || result == ':') {
            throw UsageError(complaint(result, optopt, argv[optind - 1]));
        }
        take(given, result, optarg);
    }
    given.positional.assign(argv.begin() + optind, argv.begin() + argc);
    return given;
}

std::string onlyOutput(const std::vector<std::string>& positional) {
    if (positional.size() != 1) {
        throw std::invalid_argument(positional.empty() ? "no OUTPUT file given"
                                                       : "only one OUTPUT file may be given");
    }
    return positional.front();
}

// A name in any case, as the window's radio items do not ask for one.
ExpiryModel parseModel(const std::string& name) {
    for (std::size_t item = 0; item < modelNames.size(); ++item) {
        if (sameLetters(name, modelNames[item])) {
            return static_cast<ExpiryModel>(item);
        }
    }
    throw std::invalid_argument("unknown model '" + name + "' (" + joinedModelNames(", ", " or ") +
                                ")");
}

// A whole number made of digits only, at most `maxDigits` of them.
std::optional<std::int32_t> wholeNumber(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::int32_t parsePercent(const std::string& text) {
    const std::optional<std::int32_t> percent = wholeNumber(text, 9);
    if (!percent || *percent < minPercent || *percent > maxPercent) {
        throw std::invalid_argument("the percent must be a whole number from " +
                                    std::to_string(minPercent) + " to " +
                                    std::to_string(maxPercent) + ", not '" + text + "'");
    }
    return *percent;
}

std::pair<std::int32_t, std::int32_t> parseSize(const std::string& text) {
    // The white page is held to the largest figure the reader takes.
    const std::string problem =
        "the size must be WIDTHxHEIGHT in pixels, each side 1.." + std::to_string(maxBitmapSide) +
        " and at most " + std::to_string(maxBitmapPixels) + " pixels in all, not '" + text + "'";
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        throw std::invalid_argument(problem);
    }
    const std::optional<std::int32_t> width =
        wholeNumber(std::string_view(text).substr(0, cross), 5);
    const std::optional<std::int32_t> height =
        wholeNumber(std::string_view(text).substr(cross + 1), 5);
    if (!width || !height) {
        throw std::invalid_argument(problem);
    }
    if (*width < 1 || *height < 1 || *width > maxBitmapSide || *height > maxBitmapSide ||
        std::int64_t{*width} * *height > maxBitmapPixels) {
        throw std::invalid_argument(problem);
    }
    return {*width, *height};
}

std::optional<OutputFormat> formatNamed(std::string_view name) {
    if (sameLetters(name, "png")) {
        return OutputFormat::Png;
    }
    if (sameLetters(name, "bmp")) {
        return OutputFormat::Bmp;
    }
    return std::nullopt;
}

#if defined(_WIN32)
constexpr const char* folderSeparators = "/\\";
#else
constexpr const char* folderSeparators = "/";
#endif

// What follows the last full stop of the file's own name, not of a folder's.
std::string_view extensionOf(std::string_view output) {
    const std::size_t slash = output.find_last_of(folderSeparators);
    const std::string_view name =
        slash == std::string_view::npos ? output : output.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// The format asked for, else the output's extension.
OutputFormat parseOutputFormat(const GivenOptions& given, const std::string& output) {
    if (given.format) {
        const std::optional<OutputFormat> format = formatNamed(*given.format);
        if (!format) {
            throw std::invalid_argument("the format must be png or bmp, not '" + *given.format +
                                        "'");
        }
        return *format;
    }
    const std::optional<OutputFormat> format = formatNamed(extensionOf(output));
    if (!format) {
        throw std::invalid_argument("the output must be a .png or .bmp file, not '" + output + "'");
    }
    return *format;
}

#if defined(_WIN32)
// Windows names no file for standard output.
const std::optional<std::filesystem::path> standardOutputName;
#else
const std::optional<std::filesystem::path> standardOutputName = "/dev/stdout";
#endif

// Whether the two names stand for one file: the same name, one file found
// by both, or one that neither finds yet by the same path. "-" stands for
// whatever standard output is.
bool oneFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    if ((a == "-" || b == "-") && !standardOutputName) {
        return false;
    }
    const auto path = [](const std::string& name) {
        return name == "-" ? *standardOutputName : pathFromUtf8(name);
    };
    std::error_code error;
    if (std::filesystem::equivalent(path(a), path(b), error)) {
        return true;
    }
    const auto whereWritten = [&error](const std::filesystem::path& name) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    };
    const std::filesystem::path first = whereWritten(path(a));
    const bool firstFound = !error;
    const std::filesystem::path second = whereWritten(path(b));
    return firstFound && !error && first == second;
}

// Both would go to one file, the picture's bytes and the table's mixed.
void refuseOneFileForBoth(const std::string& table, const std::string& output) {
    if (oneFile(table, output)) {
        throw std::invalid_argument(
            "the table and OUTPUT must be two files, not both " +
            (table == "-" ? std::string("standard output") : "'" + table + "'"));
    }
}

// Throws std::invalid_argument naming the first value that is wrong: the
// count of outputs, then each option in turn, then the output's kind, then
// the table's file against the output's.
RenderOptions readOptions(const GivenOptions& given) {
    const std::string output = onlyOutput(given.positional);
    RenderOptions options;
    if (given.model) {
        options.model = parseModel(*given.model);
    }
    if (given.percent) {
        options.percent = parsePercent(*given.percent);
    }
    if (given.background) {
        options.background = pathFromUtf8(*given.background);
    }
    // A figure brings its own size, which a page size given with it would
    // silently lose.
    if (given.background && given.size) {
        throw std::invalid_argument("--size cannot be given with -b: the figure has its own size");
    }
    if (given.size) {
        std::tie(options.pageWidth, options.pageHeight) = parseSize(*given.size);
    }
    // Without a table the form asked for would silently be lost.
    if (given.decimalComma && !given.table) {
        throw std::invalid_argument("--decimal-comma cannot be given without --table: it is the "
                                    "table's form");
    }
    options.format = parseOutputFormat(given, output);
    options.output = pathFromUtf8(output);
    if (given.table) {
        refuseOneFileForBoth(*given.table, output);
        options.table = pathFromUtf8(*given.table);
        options.decimalMark = given.decimalComma ? DecimalMark::Comma : DecimalMark::Point;
    }
    return options;
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    const std::vector<OptionRow> table = optionTable();
    ParsedCommandLine parsed;
    parsed.usage = helpText(arguments.empty() ? "ortalvin-render" : arguments.front(), table);
    const GivenOptions given = givenOptions(arguments, table);
    parsed.outcome = given.help      ? ParseOutcome::HelpShown
                     : given.version ? ParseOutcome::VersionShown
                                     : ParseOutcome::Render;
    if (parsed.outcome != ParseOutcome::Render) {
        return parsed;
    }
    try {
        parsed.options = readOptions(given);
    } catch (const std::invalid_argument& problem) {
        throw UsageError(problem.what());
    }
    return parsed;
}

} // namespace ortalvin
