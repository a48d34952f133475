#include "render/RenderOptions.h"

#include "surface/BmpReader.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <array>
#include <utility>

namespace ortalvin {

namespace {

constexpr std::array<std::pair<const char*, ExpiryModel>, 5> modelNames{{
    {"calibrate", ExpiryModel::Calibrate},
    {"single", ExpiryModel::Single},
    {"uniform", ExpiryModel::Uniform},
    {"linear", ExpiryModel::Linear},
    {"quarter-circle", ExpiryModel::QuarterCircle},
}};

ExpiryModel parseModel(const QString& name) {
    for (const auto& [modelName, model] : modelNames) {
        if (name == QLatin1String(modelName)) {
            return model;
        }
    }
    throw std::invalid_argument("unknown model '" + name.toStdString() +
                                "' (calibrate, single, uniform, linear or quarter-circle)");
}

std::int32_t parsePercent(const QString& text) {
    bool isNumber = false;
    const int percent = text.toInt(&isNumber);
    if (!isNumber || percent < 1 || percent > 100) {
        throw std::invalid_argument("the percent must be a whole number from 1 to 100, not '" +
                                    text.toStdString() + "'");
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

OutputFormat parseOutputFormat(const QString& output) {
    if (output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        return OutputFormat::Png;
    }
    if (output.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        return OutputFormat::Bmp;
    }
    throw std::invalid_argument("the output must be a .png or .bmp file, not '" +
                                output.toStdString() + "'");
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws an Ortalvin saturation curve over a figure or a white page "
                       "and writes the picture to OUTPUT."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption modelOption(
        {QStringLiteral("m"), QStringLiteral("model")},
        QStringLiteral("calibrate | single | uniform | linear | quarter-circle (default: "
                       "single)."),
        QStringLiteral("NAME"), QStringLiteral("single"));
    const QCommandLineOption percentOption(
        {QStringLiteral("p"), QStringLiteral("percent")},
        QStringLiteral("Expiry time in percent of the frame width, 1..100 (default: 30)."),
        QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption backgroundOption(
        {QStringLiteral("b"), QStringLiteral("background")},
        QStringLiteral("The figure to draw on (default: afb7.bmp in the current directory "
                       "when it exists, else a white page)."),
        QStringLiteral("FILE"));
    const QCommandLineOption sizeOption(
        {QStringLiteral("s"), QStringLiteral("size")},
        QStringLiteral("The white page's size when there is no figure (default: 385x321)."),
        QStringLiteral("WxH"), QStringLiteral("385x321"));
    parser.addOptions({modelOption, percentOption, backgroundOption, sizeOption});
    parser.addPositionalArgument(
        QStringLiteral("OUTPUT"),
        QStringLiteral("A .png or .bmp file; .bmp keeps the surface's own pixel format."));

    ParsedCommandLine parsed;
    parsed.usage = parser.helpText().toStdString();
    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText().toStdString(), parsed.usage);
    }
    if (parser.isSet(helpOption)) {
        parsed.outcome = ParseOutcome::HelpShown;
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.outcome = ParseOutcome::VersionShown;
        return parsed;
    }
    // Throws std::invalid_argument naming the first value that is wrong.
    const auto optionsFrom = [&] {
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 1) {
            throw std::invalid_argument(positional.isEmpty() ? "no OUTPUT file given"
                                                             : "only one OUTPUT file may be given");
        }
        RenderOptions options;
        options.model = parseModel(parser.value(modelOption));
        options.percent = parsePercent(parser.value(percentOption));
        if (parser.isSet(backgroundOption)) {
            options.background = parser.value(backgroundOption).toStdString();
        }
        std::tie(options.pageWidth, options.pageHeight) = parseSize(parser.value(sizeOption));
        options.format = parseOutputFormat(positional.front());
        options.output = positional.front().toStdString();
        return options;
    };
    try {
        parsed.options = optionsFrom();
    } catch (const std::invalid_argument& problem) {
        throw UsageError(problem.what(), parsed.usage);
    }
    return parsed;
}

} // namespace ortalvin
