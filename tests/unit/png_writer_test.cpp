#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "render/PngWriter.h"
#include "surface/BmpReader.h"
#include "surface/Canvas.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A PNG file written a row at a time reads back, through an independent
// reader, as exactly the picture's colours.

namespace ortalvin::test {
namespace {

using test::PrintTo;

std::vector<std::uint8_t> pngOf(const Bitmap& picture) {
    std::vector<std::uint8_t> file;
    writePng(picture, [&file](std::span<const std::uint8_t> bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    });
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

TEST(PngWriter, RefusesAnEmptyPicture) {
    EXPECT_THROW(pngOf(Bitmap()), std::invalid_argument);
}

} // namespace
} // namespace ortalvin::test
