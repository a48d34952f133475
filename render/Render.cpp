#include "render/Render.h"

#include "cycle/ErrorText.h"
#include "cycle/Redraw.h"
#include "render/OutputFile.h"
#include "render/PathText.h"
#include "render/RenderOptions.h"
#include "render/WriteSurface.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"
#include "surface/FileSource.h"
#include "surface/TestPause.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

namespace ortalvin {

namespace {

constexpr int exitWritten = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

constexpr const char* programName = "ortalvin-render";

// The figure the picture is drawn on, opened once: what is read and what the
// output is kept from is this one file, whatever its name stands for later.
// None when no figure is named and the current directory has no afb7.bmp,
// as the window's redraw takes a directory of that name, or a name it cannot
// look up, for no figure either.
std::optional<FileSource> openFigure(const RenderOptions& options) {
    std::optional<FileSource> figure;
    if (options.background) {
        figure.emplace(*options.background);
        return figure;
    }
    try {
        figure.emplace(defaultFigure);
    } catch (const NoSuchFile&) {
    } catch (const Error&) {
        if (!figureExists(defaultFigure)) {
            return figure;
        }
        throw;
    }
    return figure;
}

// As coreutils do, text that standard output does not take is a failure
// with the system's reason.
int printed(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        throw std::runtime_error("write error: " + std::generic_category().message(errno));
    }
    return exitWritten;
}

int render(const RenderOptions& options) {
    std::optional<FileSource> figure;
    try {
        figure = openFigure(options);
    } catch (const NoSuchFile&) {
        // The window treats a missing figure as none; a named one must be there.
        std::cerr << programName << ": " << utf8Text(*options.background) << ": no such file\n";
        return exitFailed;
    }
    const std::optional<FileIdentity> figureIdentity =
        figure ? std::optional(figure->identity()) : std::nullopt;
    // Refused before anything is drawn; the outputs are checked again as
    // they are replaced.
    refuseTheFigure(options.output, figureIdentity);
    if (options.table) {
        refuseTheFigure(*options.table, figureIdentity);
    }
    pauseForTest("figure-opened");
    ImageControl imageArea(options.pageWidth, options.pageHeight);
    PlotRecord record;
    // A plot that fails part way ends here, with neither file written.
    redraw(imageArea, options.percent, options.model,
           figure ? std::optional(readBmp(*figure)) : std::nullopt,
           options.table ? &record : nullptr);
    const Bitmap* surface = imageArea.picture();
    if (surface == nullptr || surface->isEmpty()) {
        std::cerr << programName << ": the figure is empty (0 x 0 pixels); nothing to write\n";
        return exitFailed;
    }
    writeSurface(*surface, options.output, options.format, figureIdentity,
                 options.table ? std::optional<TableFile>(
                                     {*options.table, plotTable(record, options.decimalMark)})
                               : std::nullopt);
    return exitWritten;
}

int run(const std::vector<std::string>& arguments) {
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
        return printed(parsed.usage);
    case ParseOutcome::VersionShown:
        return printed(std::string(programName) + ' ' + ORTALVIN_VERSION + '\n');
    case ParseOutcome::Render:
        break;
    }
    return render(parsed.options);
}

} // namespace

int runRender(const std::vector<std::string>& arguments) {
    // Every failure past bad usage ends here, running out of memory included,
    // and is told in the words and form of the window's error box.
    try {
        keepStandardDescriptorsApart();
        return run(arguments);
    } catch (const std::exception& error) {
        std::cerr << programName << ": " << errorBoxText(userMessage(error)) << '\n';
        return exitFailed;
    }
}

} // namespace ortalvin
