// The PNG writer's own time and file size for one picture, with the
// settings it chooses and with libpng's and zlib's defaults, in one run:
// the picture is the tool's, Uniform at 30 % on the figure named, or on
// the white page without one. Prints one line for each:
//   chosen|defaults FILTER DEFLATE MEDIAN_MILLISECONDS BYTES
// and then, for each number of threads given, the chosen settings with
// that many threads instead of the machine's:
//   threads N MEDIAN_MILLISECONDS BYTES
// Usage: png_encode RUNS [FIGURE.bmp|-] [THREADS...]

#include "cycle/Redraw.h"
#include "render/PngWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ortalvin;

const char* filterName(PngFilter filter) {
    switch (filter) {
    case PngFilter::Average:
        return "average";
    case PngFilter::Paeth:
        return "paeth";
    case PngFilter::EachRowsBest:
        break;
    }
    return "each-rows-best";
}

const char* deflateName(PngDeflate deflate) {
    switch (deflate) {
    case PngDeflate::Thorough:
        return "thorough";
    case PngDeflate::RunLength:
        return "run-length";
    case PngDeflate::HuffmanOnly:
        return "huffman-only";
    case PngDeflate::DefaultLevel:
        break;
    }
    return "default-level";
}

struct Timing {
    std::vector<double> milliseconds;
    std::size_t bytes = 0;

    double median() {
        std::ranges::sort(milliseconds);
        return milliseconds[milliseconds.size() / 2];
    }
};

void encodeOnce(const Bitmap& picture, PngSettings settings, Timing& timing,
                const PngWork& work = {}) {
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    writePng(
        picture, [&bytes](std::span<const std::uint8_t> piece) { bytes += piece.size(); }, settings,
        work);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    timing.milliseconds.push_back(took.count());
    timing.bytes = bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::stoi(argv[1])) : 5;
    ImageControl imageArea;
    const bool figure = argc > 2 && std::string(argv[2]) != "-";
    redraw(imageArea, 30, ExpiryModel::Uniform,
           figure ? std::filesystem::path(argv[2]) : std::filesystem::path("no-figure-here.bmp"));
    const Bitmap& picture = *imageArea.picture();

    const PngSettings chosen = pngSettingsFor(picture);
    Timing chosenTiming;
    Timing defaultsTiming;
    // Taken in turn, so that both see the machine alike.
    for (int run = 0; run < runs; ++run) {
        encodeOnce(picture, chosen, chosenTiming);
        encodeOnce(picture, libraryDefaults, defaultsTiming);
    }
    std::printf("chosen %s %s %.2f %zu\n", filterName(chosen.filter), deflateName(chosen.deflate),
                chosenTiming.median(), chosenTiming.bytes);
    std::printf("defaults %s %s %.2f %zu\n", filterName(libraryDefaults.filter),
                deflateName(libraryDefaults.deflate), defaultsTiming.median(),
                defaultsTiming.bytes);

    std::vector<Timing> threadTimings(static_cast<std::size_t>(std::max(0, argc - 3)));
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < threadTimings.size(); ++i) {
            const auto threads = static_cast<unsigned>(std::stoul(argv[3 + i]));
            encodeOnce(picture, chosen, threadTimings[i], {.threads = threads, .onBandStart = {}});
        }
    }
    for (std::size_t i = 0; i < threadTimings.size(); ++i) {
        std::printf("threads %s %.2f %zu\n", argv[3 + i], threadTimings[i].median(),
                    threadTimings[i].bytes);
    }
    return 0;
}
