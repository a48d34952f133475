// Runs many redraws in one process, alternating models, percents and
// figures (failing ones among them), and prints the peak resident memory
// after the first and the last checkpoint.

#include "bench/PeakMemory.h"
#include "cycle/Redraw.h"
#include "surface/BmpWriter.h"
#include "surface/Error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace ortalvin;

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bitmap stripedFigure(int width, int height, PixelFormat format, std::vector<Color> table) {
    Bitmap figure(width, height, format, std::move(table));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            figure.setRawPixel(x, y, static_cast<std::uint32_t>((x / 16 + y / 16) % 4));
        }
    }
    return figure;
}

} // namespace

int main(int argc, char* argv[]) {
    const int total = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int checkpoint = argc > 2 ? std::stoi(argv[2]) : 1000;
    const auto folder = std::filesystem::temp_directory_path() / "ortalvin-endurance";
    std::filesystem::create_directories(folder);

    const std::vector<std::vector<std::uint8_t>> figures{
        encodeBmp(stripedFigure(600, 400, PixelFormat::Bits24, {})),
        encodeBmp(stripedFigure(300, 200, PixelFormat::Indexed8,
                                {{0, 0, 80}, {250, 250, 250}, {200, 30, 30}, {120, 120, 120}})),
        {'B', 'M', 0, 0, 0, 0},                       // ends inside its headers
        {'N', 'O', 'T', ' ', 'B', 'M', 'P', 0, 0, 0}, // not a bitmap
        {},                                           // the empty picture
    };
    const auto figure = folder / "afb7.bmp";

    ImageControl image;
    int failures = 0;
    for (int i = 1; i <= total; ++i) {
        const std::size_t choice = static_cast<std::size_t>(i) % (figures.size() + 1);
        if (choice == figures.size()) {
            std::filesystem::remove(figure);
        } else {
            writeFile(figure, figures[choice]);
        }
        try {
            redraw(image, 5 * (i % 20 + 1), static_cast<ExpiryModel>(i % 5), figure);
        } catch (const Error&) {
            ++failures;
        }
        if (i == checkpoint || i == total) {
            std::cout << "after " << i << " redraws: peak resident " << peakResidentKiB()
                      << " KiB (" << failures << " failed as expected)\n";
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
