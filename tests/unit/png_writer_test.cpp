#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "cycle/Redraw.h"
#include "render/PngWriter.h"
#include "surface/BmpReader.h"
#include "surface/BmpWriter.h"
#include "surface/Canvas.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

// A PNG file written a row at a time reads back, through an independent
// reader, as exactly the picture's colours.

namespace ortalvin::test {
namespace {

using test::PrintTo;

// The file as the writer chooses its settings, or with the settings given.
std::vector<std::uint8_t> pngOf(const Bitmap& picture,
                                std::optional<PngSettings> settings = std::nullopt) {
    std::vector<std::uint8_t> file;
    const ByteSink sink = [&file](std::span<const std::uint8_t> bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    };
    if (settings) {
        writePng(picture, sink, *settings);
    } else {
        writePng(picture, sink);
    }
    return file;
}

std::vector<std::uint32_t> decodedPixels(const std::vector<std::uint8_t>& png) {
    const QImage image = QImage::fromData(
        QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())),
        "PNG");
    EXPECT_FALSE(image.isNull());
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        pixels.insert(pixels.end(), line, line + rgb.width());
    }
    return pixels;
}

// Every good file of the corpus: each pixel format, table and mask.
class PngOfCorpusFile : public testing::TestWithParam<CorpusFile> {};

TEST_P(PngOfCorpusFile, ReadsBackAsTheSameColours) {
    const Bitmap picture = loadBmpFile(bmpSuite() / GetParam().path);
    EXPECT_EQ(decodedPixels(pngOf(picture)), rgb32Pixels(picture));
}

TEST_P(PngOfCorpusFile, ShowsWhatTheBmpOutputShows) {
    const Bitmap picture = loadBmpFile(bmpSuite() / GetParam().path);
    EXPECT_EQ(decodedPixels(pngOf(picture)), rgb32Pixels(readBmp(encodeBmp(picture))));
}

std::vector<CorpusFile> goodFiles() {
    std::vector<CorpusFile> good;
    for (const CorpusFile& file : corpus()) {
        if (file.path.starts_with("g/")) {
            good.push_back(file);
        }
    }
    return good;
}

INSTANTIATE_TEST_SUITE_P(Good, PngOfCorpusFile, testing::ValuesIn(goodFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) {
                             return corpusTestName(info.param.path);
                         });

struct SizeCase {
    std::string name;
    std::int32_t width;
    std::int32_t height;
};

// Pictures whose compressed data fills several chunks, of one row or one
// column, and one with noise that no filter predicts.
class PngOfSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PngOfSize, ReadsBackAsTheSameColours) {
    Bitmap picture(GetParam().width, GetParam().height, PixelFormat::Bits24);
    std::uint32_t noise = 12345;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            picture.setRawPixel(x, y, (x * 7 + y * 3) % 5 == 0 ? noise >> 8 : 0x204060u + x);
        }
    }
    EXPECT_EQ(decodedPixels(pngOf(picture)), rgb32Pixels(picture));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngOfSize,
                         testing::Values(SizeCase{"onePixel", 1, 1}, SizeCase{"oneRow", 3000, 1},
                                         SizeCase{"oneColumn", 1, 3000},
                                         SizeCase{"severalChunks", 700, 500}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return info.param.name;
                         });

// The plot of each model on the white page, as the tool writes it both ways.
class PngOfPage : public testing::TestWithParam<ExpiryModel> {};

TEST_P(PngOfPage, ShowsWhatTheBmpOutputShows) {
    ImageControl imageArea;
    redraw(imageArea, 30, GetParam(), "no-such-figure.bmp");
    const Bitmap& page = *imageArea.picture();
    EXPECT_EQ(decodedPixels(pngOf(page)), rgb32Pixels(readBmp(encodeBmp(page))));
}

INSTANTIATE_TEST_SUITE_P(Models, PngOfPage,
                         testing::Values(ExpiryModel::Calibrate, ExpiryModel::Single,
                                         ExpiryModel::Uniform, ExpiryModel::Linear,
                                         ExpiryModel::QuarterCircle));

// The image data of a PNG file, inflated: the filter byte in front of each
// row, and the compression level that zlib's header names (0 for its fastest
// and for the strategies without a search, 3 for its most thorough).
struct ImageData {
    std::vector<int> filters;
    int level = -1;
};

ImageData imageDataOf(const std::vector<std::uint8_t>& png, const Bitmap& picture) {
    const auto bigEndian = [&png](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]};
    };
    std::vector<std::uint8_t> compressed;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = bigEndian(at);
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                        png.begin() + static_cast<std::ptrdiff_t>(at) + 8) == "IDAT") {
            compressed.insert(compressed.end(), png.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                              png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(picture.width());
    std::vector<std::uint8_t> filtered(rowBytes * static_cast<std::size_t>(picture.height()));
    uLongf size = static_cast<uLongf>(filtered.size());
    EXPECT_EQ(uncompress(filtered.data(), &size, compressed.data(),
                         static_cast<uLong>(compressed.size())),
              Z_OK);
    ImageData data;
    for (std::size_t row = 0; row < size / rowBytes; ++row) {
        data.filters.push_back(filtered[row * rowBytes]);
    }
    data.level = compressed.size() < 2 ? -1 : compressed[1] >> 6;
    return data;
}

// With libpng left to itself, each row is filtered the way that makes it
// smallest, judged row by row (the least sum of the filtered bytes read as
// signed): a picture whose rows each favour another filter keeps that choice.
TEST(PngWriter, FiltersEachRowItsOwnWayWithTheLibrarysDefaults) {
    constexpr std::int32_t width = 48;
    Bitmap picture(width, 6, PixelFormat::Bits24);
    std::uint32_t noise = 2463534242u;
    for (std::int32_t x = 0; x < width; ++x) {
        const auto ramp = static_cast<std::uint32_t>(x * 5);
        picture.setRawPixel(x, 0, ramp << 16 | ramp << 8 | ramp); // a smooth ramp: Sub
        picture.setRawPixel(x, 1, ramp << 16 | ramp << 8 | ramp); // the row above: Up
        picture.setRawPixel(x, 2, 0);                             // black: None
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        picture.setRawPixel(x, 3, noise & 0xFFFFFF);              // noise: Average
        picture.setRawPixel(x, 4, (noise & 0xFFFFFF) ^ 0x010101); // nearly the row above
        picture.setRawPixel(x, 5, static_cast<std::uint32_t>(x % 2) * 0x808080); // stripes: None
    }
    const std::vector<std::uint8_t> png = pngOf(picture, libraryDefaults);
    EXPECT_EQ(imageDataOf(png, picture).filters, (std::vector<int>{1, 2, 0, 3, 2, 0}));
    EXPECT_EQ(imageDataOf(png, picture).level, 2) << "zlib's default level";
}

// Noise in the columns from `left` up to `right`, white elsewhere.
Bitmap noiseBetween(std::int32_t left, std::int32_t right) {
    Bitmap picture(200, 200, PixelFormat::Bits24);
    std::uint32_t noise = 12345;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            picture.setRawPixel(x, y, x >= left && x < right ? noise >> 8 & 0xFFFFFF : 0xFFFFFF);
        }
    }
    return picture;
}

// Noise in a table of 256 grays.
Bitmap grayNoise() {
    std::vector<Color> grays;
    for (int i = 0; i < 256; ++i) {
        const auto gray = static_cast<std::uint8_t>(i);
        grays.push_back({gray, gray, gray});
    }
    Bitmap picture(150, 90, PixelFormat::Indexed8, grays);
    std::uint32_t noise = 777;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            picture.setRawPixel(x, y, noise >> 24);
        }
    }
    return picture;
}

Bitmap pageWithPlot(ExpiryModel model, std::int32_t percent, SurfaceSize page = {385, 321}) {
    ImageControl imageArea(page.surfaceWidth, page.surfaceHeight);
    redraw(imageArea, percent, model, "no-such-figure.bmp");
    return *imageArea.picture();
}

struct SettingsCase {
    std::string name;
    Bitmap picture;
    PngSettings settings;
    int filter; // of every row
    int level;  // in zlib's header
};

// Each kind of picture gets its settings, and its file shows them.
class PngSettingsOf : public testing::TestWithParam<SettingsCase> {};

TEST_P(PngSettingsOf, ShowInItsFile) {
    const SettingsCase& row = GetParam();
    EXPECT_EQ(pngSettingsFor(row.picture), row.settings);
    const std::vector<std::uint8_t> png = pngOf(row.picture);
    const ImageData data = imageDataOf(png, row.picture);
    EXPECT_EQ(data.filters,
              std::vector<int>(static_cast<std::size_t>(row.picture.height()), row.filter));
    EXPECT_EQ(data.level, row.level);
    EXPECT_EQ(decodedPixels(png), rgb32Pixels(row.picture));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngSettingsOf,
    testing::Values(
        // Few pixels differ from their left neighbour: Paeth, zlib's level 9.
        SettingsCase{"aPageWithItsPlot",
                     pageWithPlot(ExpiryModel::Uniform, 30),
                     {PngFilter::Paeth, PngDeflate::Thorough},
                     4,
                     3},
        SettingsCase{"aLargerPage",
                     pageWithPlot(ExpiryModel::Uniform, 30, {770, 642}),
                     {PngFilter::Paeth, PngDeflate::Thorough},
                     4,
                     3},
        // Nearly all do: the average filter, Huffman codes alone.
        SettingsCase{
            "noise", noiseBetween(0, 200), {PngFilter::Average, PngDeflate::HuffmanOnly}, 3, 0},
        // Half of them do: Paeth, run-length coding.
        SettingsCase{"noiseBesideWhite",
                     noiseBetween(0, 100),
                     {PngFilter::Paeth, PngDeflate::RunLength},
                     4,
                     0},
        SettingsCase{"aPhotographInATable",
                     grayNoise(),
                     {PngFilter::Average, PngDeflate::HuffmanOnly},
                     3,
                     0}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// The handout on the white page is never larger than libraryDefaults would
// make it, for every model at the window's expiry times and the tool's least.
TEST(PngWriter, AWhitePageIsNoLargerThanWithTheLibrarysDefaults) {
    std::vector<std::int32_t> percents{1};
    for (std::int32_t percent = 5; percent <= 100; percent += 5) {
        percents.push_back(percent);
    }
    for (const ExpiryModel model :
         {ExpiryModel::Calibrate, ExpiryModel::Single, ExpiryModel::Uniform, ExpiryModel::Linear,
          ExpiryModel::QuarterCircle}) {
        for (const std::int32_t percent : percents) {
            const Bitmap page = pageWithPlot(model, percent);
            const std::size_t before = pngOf(page, libraryDefaults).size();
            EXPECT_LE(pngOf(page).size(), before)
                << "model " << static_cast<int>(model) << " at " << percent << " %";
        }
    }
}

// A sink that fails part way, as a full disk does: its own error comes out,
// whether it fails on the header or in the middle of the image data.
TEST(PngWriter, PassesOnTheSinksFailure) {
    Bitmap picture(700, 500, PixelFormat::Bits24);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            picture.setRawPixel(x, y, static_cast<std::uint32_t>(x * y * 2654435761u) >> 8);
        }
    }
    for (const std::size_t failAfter : {std::size_t{0}, std::size_t{10000}}) {
        std::size_t taken = 0;
        const ByteSink sink = [&taken, failAfter](std::span<const std::uint8_t> bytes) {
            if (taken + bytes.size() > failAfter) {
                throw std::runtime_error("No space left on device");
            }
            taken += bytes.size();
        };
        try {
            writePng(picture, sink);
            ADD_FAILURE() << "no failure after " << failAfter << " bytes";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "No space left on device");
        }
    }
}

TEST(PngWriter, RefusesAnEmptyPicture) {
    EXPECT_THROW(pngOf(Bitmap()), std::invalid_argument);
}

} // namespace
} // namespace ortalvin::test
