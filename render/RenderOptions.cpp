#include "render/RenderOptions.h"

#include "cycle/Redraw.h"
#include "surface/BmpReader.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace ortalvin {

namespace {

struct ModelName {
    std::string_view name;
    ExpiryModel model;
};

// Every model's name on the command line, in the order of the window's radio
// items. The parsing, the help text and the complaint about an unknown name
// all read them here.
constexpr std::array<ModelName, 5> modelNames{{
    {"calibrate", ExpiryModel::Calibrate},
    {"single", ExpiryModel::Single},
    {"uniform", ExpiryModel::Uniform},
    {"linear", ExpiryModel::Linear},
    {"quarter-circle", ExpiryModel::QuarterCircle},
}};

constexpr std::int32_t minPercent = 1;
constexpr std::int32_t maxPercent = 100;

// The names in the table's order, the last two joined by `lastSeparator`.
std::string joinedModelNames(std::string_view separator, std::string_view lastSeparator) {
    std::string joined;
    for (std::size_t i = 0; i < modelNames.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == modelNames.size() ? lastSeparator : separator;
        }
        joined += modelNames[i].name;
    }
    return joined;
}

std::string nameOf(ExpiryModel model) {
    return std::string(std::ranges::find(modelNames, model, &ModelName::model)->name);
}

QString sizeText(std::int32_t width, std::int32_t height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The options the parser is given, kept to read their values back.
struct ToolOptions {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption model;
    QCommandLineOption percent;
    QCommandLineOption background;
    QCommandLineOption size;
    QCommandLineOption format;
};

// Every default shown in the help, and given to the parser, is the one
// RenderOptions starts with.
ToolOptions buildParser(QCommandLineParser& parser) {
    const RenderOptions defaults;
    const QString defaultModel = QString::fromStdString(nameOf(defaults.model));
    const QString defaultSize = sizeText(defaults.pageWidth, defaults.pageHeight);
    parser.setApplicationDescription(
        QStringLiteral("Draws an Ortalvin saturation curve over a figure or a white page "
                       "and writes the picture to OUTPUT."));
    const ToolOptions options{
        .help = parser.addHelpOption(),
        .version = parser.addVersionOption(),
        .model = QCommandLineOption({QStringLiteral("m"), QStringLiteral("model")},
                                    QString::fromStdString(joinedModelNames(" | ", " | ")) +
                                        QStringLiteral(" (default: %1).").arg(defaultModel),
                                    QStringLiteral("NAME"), defaultModel),
        .percent = QCommandLineOption(
            {QStringLiteral("p"), QStringLiteral("percent")},
            QStringLiteral("Expiry time in percent of the frame width, %1..%2 (default: %3).")
                .arg(minPercent)
                .arg(maxPercent)
                .arg(defaults.percent),
            QStringLiteral("N"), QString::number(defaults.percent)),
        .background = QCommandLineOption(
            {QStringLiteral("b"), QStringLiteral("background")},
            QStringLiteral("The figure to draw on (default: %1 in the current directory "
                           "when it exists, else a white page).")
                .arg(QString::fromStdString(defaultFigure.string())),
            QStringLiteral("FILE")),
        .size = QCommandLineOption(
            {QStringLiteral("s"), QStringLiteral("size")},
            QStringLiteral("The white page's size when there is no figure (default: %1).")
                .arg(defaultSize),
            QStringLiteral("WxH"), defaultSize),
        .format = QCommandLineOption({QStringLiteral("f"), QStringLiteral("format")},
                                     QStringLiteral("png | bmp, for an OUTPUT such as /dev/stdout "
                                                    "(default: OUTPUT's extension)."),
                                     QStringLiteral("KIND")),
    };
    parser.addOptions(
        {options.model, options.percent, options.background, options.size, options.format});
    parser.addPositionalArgument(
        QStringLiteral("OUTPUT"),
        QStringLiteral("A .png or .bmp file; .bmp keeps the surface's own pixel format."));
    return options;
}

ParseOutcome requestedOutcome(const QCommandLineParser& parser, const ToolOptions& tool) {
    if (parser.isSet(tool.help)) {
        return ParseOutcome::HelpShown;
    }
    if (parser.isSet(tool.version)) {
        return ParseOutcome::VersionShown;
    }
    return ParseOutcome::Render;
}

QString onlyOutput(const QStringList& positional) {
    if (positional.size() != 1) {
        throw std::invalid_argument(positional.isEmpty() ? "no OUTPUT file given"
                                                         : "only one OUTPUT file may be given");
    }
    return positional.front();
}

// A name in any case, as the window's radio items do not ask for one.
ExpiryModel parseModel(const QString& name) {
    for (const auto& [modelName, model] : modelNames) {
        const QString known = QString::fromLatin1(modelName.data(), modelName.size());
        if (name.compare(known, Qt::CaseInsensitive) == 0) {
            return model;
        }
    }
    throw std::invalid_argument("unknown model '" + name.toStdString() + "' (" +
                                joinedModelNames(", ", " or ") + ")");
}

std::int32_t parsePercent(const QString& text) {
    bool isNumber = false;
    const int percent = text.toInt(&isNumber);
    if (!isNumber || percent < minPercent || percent > maxPercent) {
        throw std::invalid_argument(
            "the percent must be a whole number from " + std::to_string(minPercent) + " to " +
            std::to_string(maxPercent) + ", not '" + text.toStdString() + "'");
    }
    return percent;
}

std::pair<std::int32_t, std::int32_t> parseSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto match = pattern.match(text);
    // The white page is held to the largest figure the reader takes.
    const std::string problem = "the size must be WIDTHxHEIGHT in pixels, each side 1.." +
                                std::to_string(maxBitmapSide) + " and at most " +
                                std::to_string(maxBitmapPixels) + " pixels in all, not '" +
                                text.toStdString() + "'";
    if (!match.hasMatch()) {
        throw std::invalid_argument(problem);
    }
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > maxBitmapSide || height > maxBitmapSide ||
        std::int64_t{width} * height > maxBitmapPixels) {
        throw std::invalid_argument(problem);
    }
    return {width, height};
}

std::optional<OutputFormat> formatNamed(const QString& name) {
    if (name.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        return OutputFormat::Png;
    }
    if (name.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0) {
        return OutputFormat::Bmp;
    }
    return std::nullopt;
}

// The format asked for, else the output's extension.
OutputFormat parseOutputFormat(const QCommandLineParser& parser, const ToolOptions& tool,
                               const QString& output) {
    if (parser.isSet(tool.format)) {
        const QString name = parser.value(tool.format);
        const std::optional<OutputFormat> format = formatNamed(name);
        if (!format) {
            throw std::invalid_argument("the format must be png or bmp, not '" +
                                        name.toStdString() + "'");
        }
        return *format;
    }
    const std::optional<OutputFormat> format = formatNamed(QFileInfo(output).suffix());
    if (!format) {
        throw std::invalid_argument("the output must be a .png or .bmp file, not '" +
                                    output.toStdString() + "'");
    }
    return *format;
}

// Throws std::invalid_argument naming the first value that is wrong: the
// count of outputs, then each option in turn, then the output's kind.
RenderOptions readOptions(const QCommandLineParser& parser, const ToolOptions& tool) {
    const QString output = onlyOutput(parser.positionalArguments());
    RenderOptions options;
    options.model = parseModel(parser.value(tool.model));
    options.percent = parsePercent(parser.value(tool.percent));
    if (parser.isSet(tool.background)) {
        options.background = parser.value(tool.background).toStdString();
    }
    // A figure brings its own size, which a page size given with it would
    // silently lose.
    if (parser.isSet(tool.background) && parser.isSet(tool.size)) {
        throw std::invalid_argument("--size cannot be given with -b: the figure has its own size");
    }
    std::tie(options.pageWidth, options.pageHeight) = parseSize(parser.value(tool.size));
    options.format = parseOutputFormat(parser, tool, output);
    options.output = output.toStdString();
    return options;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const ToolOptions tool = buildParser(parser);
    ParsedCommandLine parsed;
    parsed.usage = parser.helpText().toStdString();
    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText().toStdString());
    }
    parsed.outcome = requestedOutcome(parser, tool);
    if (parsed.outcome != ParseOutcome::Render) {
        return parsed;
    }
    try {
        parsed.options = readOptions(parser, tool);
    } catch (const std::invalid_argument& problem) {
        throw UsageError(problem.what());
    }
    return parsed;
}

} // namespace ortalvin
