#include "fuzz/FuzzOne.h"

#include "arithmetic/BitCast.h"
#include "plot/PlotCurve.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace ortalvin {

static_assert(std::endian::native == std::endian::little,
              "the expiry time's bytes are those of a little-endian double");

namespace {

// At most this many pixels are turned into colours, rows spread over the
// whole picture, so that the largest figure the reader takes stays within
// the fuzzer's time limit.
constexpr std::int64_t convertedPixels = std::int64_t{1} << 20;

// What a read gave: a digest of the picture, or the message. A digest rather
// than the picture, so that two of the largest are never held at once.
struct ReadOutcome {
    std::uint64_t digest = 0;
    std::string message;

    friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;
};

std::uint64_t mixed(std::uint64_t digest, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        digest = (digest ^ byte) * 0x100000001B3u;
    }
    return digest;
}

std::uint64_t digestOf(const Bitmap& picture) {
    std::array<std::uint8_t, 3 * sizeof(std::int32_t)> shape{};
    const std::array<std::int32_t, 3> values{picture.width(), picture.height(),
                                             static_cast<std::int32_t>(picture.format())};
    std::memcpy(shape.data(), values.data(), shape.size());
    std::uint64_t digest = mixed(0xCBF29CE484222325u, shape);
    for (const Color& entry : picture.colorTable()) {
        digest = mixed(digest, std::array<std::uint8_t, 3>{entry.red, entry.green, entry.blue});
    }
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        digest = mixed(digest, picture.storedRow(y));
    }
    return digest;
}

// One file per process, written afresh for every input and removed at exit.
struct FigureFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("ortalvin-fuzz-figure-" + std::to_string(std::random_device{}()) + ".bmp");
    ~FigureFile() {
        std::error_code error;
        std::filesystem::remove(path, error);
    }
};

const std::filesystem::path& figureFile() {
    static const FigureFile file;
    return file.path;
}

// What the file reader, a piece at a time, gives for the bytes; none when
// the file cannot be written.
std::optional<ReadOutcome> readAsAFile(std::span<const std::uint8_t> figure) {
    std::FILE* file = std::fopen(figureFile().string().c_str(), "wb");
    if (file == nullptr) {
        return std::nullopt;
    }
    const bool written = std::fwrite(figure.data(), 1, figure.size(), file) == figure.size();
    if (std::fclose(file) != 0 || !written) {
        return std::nullopt;
    }
    try {
        return ReadOutcome{digestOf(loadBmpFile(figureFile())), ""};
    } catch (const Error& error) {
        return ReadOutcome{0, error.what()};
    }
}

// The file reader must give exactly what the bytes in memory give.
void requireTheSame(const std::optional<ReadOutcome>& fromFile, const ReadOutcome& fromMemory) {
    if (fromFile && !(*fromFile == fromMemory)) {
        std::abort();
    }
}

// Every picture, however small, is drawn on in a colour of the input's own
// and turned back into colours, as the window and the tool do.
void drawAndConvert(Bitmap& figure, Color color) {
    Canvas canvas(figure);
    canvas.pen.color = color;
    canvas.moveTo(0, 0);
    canvas.lineTo(figure.width(), figure.height());
    canvas.brush.color = Color{color.blue, color.red, color.green};
    canvas.fillRect(
        {figure.width() / 4, figure.height() / 4, figure.width() / 2, figure.height() / 2});
    if (figure.isEmpty()) {
        return;
    }
    const std::int64_t pixels = std::int64_t{figure.width()} * figure.height();
    const std::int32_t step =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, pixels / convertedPixels));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(figure.width()));
    for (std::int32_t y = 0; y < figure.height(); y += step) {
        figure.rgb32Row(y, row);
    }
}

} // namespace

void fuzzOne(std::span<const std::uint8_t> input) {
    if (input.size() < fuzzParameterSize) {
        return;
    }
    double expiryTime = 0;
    std::memcpy(&expiryTime, input.data(), sizeof expiryTime);
    // Signed, so that indices below Calibrate are tried as well as above.
    const std::int8_t itemIndex = static_cast<std::int8_t>(input[8]);
    const std::span<const std::uint8_t> figureBytes = input.subspan(fuzzParameterSize);
    // Read from the file first and kept only as a digest, so that two of the
    // largest pictures are never held at once.
    const std::optional<ReadOutcome> fromFile = readAsAFile(figureBytes);
    std::optional<Bitmap> figure;
    try {
        figure = readBmp(figureBytes);
    } catch (const Error& error) {
        requireTheSame(fromFile, {0, error.what()});
        return;
    }
    requireTheSame(fromFile, {digestOf(*figure), ""});
    drawAndConvert(*figure, Color{input[0], input[1], input[2]});
    try {
        const ExpiryModel model = expiryModelAt(itemIndex);
        Canvas canvas(*figure);
        plotCurve(canvas, {figure->width(), figure->height()}, model, expiryTime);
    } catch (const Error&) {
    }
}

std::vector<std::uint8_t> fuzzInput(double expiryTime, ExpiryModel model,
                                    std::span<const std::uint8_t> figure) {
    const auto expiryBytes = bitCast<std::array<std::uint8_t, sizeof expiryTime>>(expiryTime);
    std::vector<std::uint8_t> input(expiryBytes.begin(), expiryBytes.end());
    input.push_back(static_cast<std::uint8_t>(model));
    input.insert(input.end(), figure.begin(), figure.end());
    return input;
}

} // namespace ortalvin
