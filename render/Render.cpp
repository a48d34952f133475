#include "render/Render.h"

#include "cycle/ErrorText.h"
#include "cycle/Redraw.h"
#include "render/RenderOptions.h"
#include "render/WriteSurface.h"
#include "surface/Error.h"
#include "surface/FileKind.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace ortalvin {

namespace {

constexpr int exitWritten = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

constexpr const char* programName = "ortalvin-render";

// False when no file has that name. The window's redraw passes over a
// directory, or a name it cannot look up, as if there were no figure; a named
// figure must load, so these are refused as the reader refuses any other file
// it cannot open.
bool namedFigureExists(const std::filesystem::path& figure) {
    const FileKind kind = fileKindOf(figure);
    if (kind == FileKind::Missing) {
        return false;
    }
    if (kind == FileKind::Unreachable || kind == FileKind::Directory) {
        throw cannotOpenFile(figure);
    }
    return true;
}

// The figure is only ever read: an output that is the same file, by any
// name or link, is refused before anything is drawn.
void refuseTheFigureAsOutput(const std::filesystem::path& output,
                             const std::filesystem::path& figure) {
    std::error_code error;
    if (std::filesystem::equivalent(output, figure, error) && !error) {
        throw std::runtime_error("cannot write " + output.string() +
                                 ": it is the figure being drawn on");
    }
}

int render(const RenderOptions& options) {
    // The window treats a missing figure as none; a named one must be there.
    if (options.background && !namedFigureExists(*options.background)) {
        std::cerr << programName << ": " << options.background->string() << ": no such file\n";
        return exitFailed;
    }
    const std::filesystem::path figure = options.background.value_or(defaultFigure);
    refuseTheFigureAsOutput(options.output, figure);
    ImageControl imageArea(options.pageWidth, options.pageHeight);
    redraw(imageArea, options.percent, options.model, figure);
    const Bitmap* surface = imageArea.picture();
    if (surface == nullptr || surface->isEmpty()) {
        std::cerr << programName << ": the figure is empty (0 x 0 pixels); nothing to write\n";
        return exitFailed;
    }
    writeSurface(*surface, options.output, options.format);
    return exitWritten;
}

int run(const QStringList& arguments) {
    ParsedCommandLine parsed;
    try {
        parsed = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        std::cerr << programName << ": " << error.what() << "\nTry '" << programName
                  << " --help'.\n";
        return exitUsage;
    }
    switch (parsed.outcome) {
    case ParseOutcome::HelpShown:
        std::cout << parsed.usage;
        return exitWritten;
    case ParseOutcome::VersionShown:
        std::cout << programName << ' ' << ORTALVIN_VERSION << '\n';
        return exitWritten;
    case ParseOutcome::Render:
        break;
    }
    return render(parsed.options);
}

} // namespace

int runRender(const QStringList& arguments) {
    // Every failure past bad usage ends here, running out of memory included,
    // and is told in the words and form of the window's error box.
    try {
        return run(arguments);
    } catch (const std::exception& error) {
        std::cerr << programName << ": " << errorBoxText(userMessage(error)) << '\n';
        return exitFailed;
    }
}

} // namespace ortalvin
