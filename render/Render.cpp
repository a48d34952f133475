#include "Render.h"

#include "Error.h"
#include "ErrorText.h"
#include "Redraw.h"
#include "RenderOptions.h"
#include "WriteSurface.h"

#include <iostream>

namespace ortalvin {

namespace {

constexpr int exitWritten = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

constexpr const char* programName = "ortalvin-render";

// The figure the window would use, unless one was named.
std::filesystem::path figureFor(const RenderOptions& options) {
    if (!options.background) {
        return defaultFigure;
    }
    // The window treats a missing figure as none; a named one must be there.
    if (!std::filesystem::exists(*options.background)) {
        throw std::runtime_error(options.background->string() + ": no such file");
    }
    return *options.background;
}

int render(const RenderOptions& options) {
    ImageControl Image1(options.pageWidth, options.pageHeight);
    try {
        redraw(Image1, options.percent, options.model, figureFor(options));
    } catch (const Error& error) {
        std::cerr << programName << ": " << errorBoxText(error.what()) << '\n';
        return exitFailed;
    }
    const Bitmap* surface = Image1.picture();
    if (surface == nullptr || surface->isEmpty()) {
        std::cerr << programName << ": the figure is empty (0 x 0 pixels); nothing to write\n";
        return exitFailed;
    }
    writeSurface(*surface, options.output, options.format);
    return exitWritten;
}

} // namespace

int runRender(const QStringList& arguments) {
    ParsedCommandLine parsed;
    try {
        parsed = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        std::cerr << programName << ": " << error.what() << "\n\n" << error.usage();
        return exitUsage;
    }
    switch (parsed.outcome) {
    case ParseOutcome::HelpShown: std::cout << parsed.usage; return exitWritten;
    case ParseOutcome::VersionShown:
        std::cout << programName << ' ' << ORTALVIN_VERSION << '\n';
        return exitWritten;
    case ParseOutcome::Render: break;
    }
    try {
        return render(parsed.options);
    } catch (const std::runtime_error& error) {
        std::cerr << programName << ": " << error.what() << '\n';
        return exitFailed;
    }
}

} // namespace ortalvin
