#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "Pictures.h"
#include "TestFiles.h"
#include "cycle/Redraw.h"
#include "render/PngWriter.h"
#include "surface/BmpReader.h"
#include "surface/BmpWriter.h"
#include "surface/Canvas.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

// A PNG file written a row at a time, or in bands on several threads, reads
// back, through independent readers, as exactly the picture's colours.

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

// The file as the writer makes it on the threads given.
std::vector<std::uint8_t> pngOf(const Bitmap& picture, PngSettings settings, unsigned threads) {
    std::vector<std::uint8_t> file;
    writePng(picture,
             [&file](std::span<const std::uint8_t> bytes) {
                 file.insert(file.end(), bytes.begin(), bytes.end());
             },
             settings, {.threads = threads, .onBandStart = {}});
    return file;
}

// The two ways of deflating that go in bands.
const std::vector<PngSettings> bandedSettings{{PngFilter::Average, PngDeflate::HuffmanOnly},
                                              {PngFilter::Paeth, PngDeflate::RunLength}};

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

// A chunk of a PNG file, and whether its CRC holds.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crcHolds = false;
};

// The chunks after the signature, as far as the bytes hold whole ones.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& png) {
    const auto bigEndian = [&png](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]};
    };
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size() && at + 12 + bigEndian(at) <= png.size();) {
        const std::size_t length = bigEndian(at);
        const auto* typeAndData = png.data() + at + 4;
        chunks.push_back(
            {std::string(typeAndData, typeAndData + 4),
             std::vector<std::uint8_t>(typeAndData + 4, typeAndData + 4 + length),
             crc32(0, typeAndData, static_cast<uInt>(4 + length)) == bigEndian(at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

std::size_t idatChunksIn(const std::vector<std::uint8_t>& png) {
    const std::vector<Chunk> chunks = chunksOf(png);
    return static_cast<std::size_t>(std::ranges::count(chunks, "IDAT", &Chunk::type));
}

// The image data of a PNG file, inflated: the filter byte in front of each
// row, and the compression level that zlib's header names (0 for its fastest
// and for the strategies without a search, 3 for its most thorough).
struct ImageData {
    std::vector<int> filters;
    int level = -1;
    std::vector<std::uint8_t> filtered; // every row behind its filter byte
    std::size_t compressedSize = 0;
    // Every chunk's CRC holds, IHDR comes first and IEND last, at the end
    // of the file, and the zlib stream inflates to exactly the rows, its
    // Adler-32 holding, with nothing behind it.
    bool whole = false;
};

ImageData imageDataOf(const std::vector<std::uint8_t>& png, const Bitmap& picture) {
    const std::vector<Chunk> chunks = chunksOf(png);
    std::vector<std::uint8_t> compressed;
    bool crcsHold = true;
    std::size_t chunkBytes = 8;
    for (const Chunk& chunk : chunks) {
        crcsHold = crcsHold && chunk.crcHolds;
        chunkBytes += 12 + chunk.data.size();
        if (chunk.type == "IDAT") {
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(picture.width());
    const std::size_t rows = rowBytes * static_cast<std::size_t>(picture.height());
    ImageData data;
    // A byte more than the rows, to see that the stream ends with them.
    data.filtered.resize(rows + 1);
    uLongf size = static_cast<uLongf>(data.filtered.size());
    uLong taken = static_cast<uLong>(compressed.size());
    const int inflated = uncompress2(data.filtered.data(), &size, compressed.data(), &taken);
    data.filtered.resize(size);
    for (std::size_t row = 0; row < size / rowBytes; ++row) {
        data.filters.push_back(data.filtered[row * rowBytes]);
    }
    data.level = compressed.size() < 2 ? -1 : compressed[1] >> 6;
    data.compressedSize = compressed.size();
    data.whole = crcsHold && !chunks.empty() && chunks.front().type == "IHDR" &&
                 chunks.back().type == "IEND" && chunkBytes == png.size() && inflated == Z_OK &&
                 size == rows && taken == compressed.size();
    return data;
}

// Every pixel of the picture set to noise of the values its format holds:
// a photograph, to the writer.
Bitmap withNoise(Bitmap picture) {
    const int bits = bitsPerPixel(picture.format());
    const std::uint64_t values =
        picture.colorTable().empty() ? std::uint64_t{1} << bits : picture.colorTable().size();
    std::uint32_t noise = 2463534242u;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            picture.setRawPixel(x, y, static_cast<std::uint32_t>(noise % values));
        }
    }
    return picture;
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

TEST_P(PngOfCorpusFile, ReadsBackAsTheSameColoursInBands) {
    const Bitmap picture = loadBmpFile(bmpSuite() / GetParam().path);
    for (const PngSettings settings : bandedSettings) {
        EXPECT_EQ(decodedPixels(pngOf(picture, settings, 3)), rgb32Pixels(picture));
    }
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
// column, and one with noise that no filter predicts; and, in bands, of one
// band, a band and a row, several bands and some rows, one column in several
// bands, and rows each wider than a band.
class PngOfSize : public testing::TestWithParam<SizeCase> {};

Bitmap pictureOfSize(const SizeCase& size) {
    Bitmap picture(size.width, size.height, PixelFormat::Bits24);
    std::uint32_t noise = 12345;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            picture.setRawPixel(x, y, (x * 7 + y * 3) % 5 == 0 ? noise >> 8 : 0x204060u + x);
        }
    }
    return picture;
}

TEST_P(PngOfSize, ReadsBackAsTheSameColours) {
    const Bitmap picture = pictureOfSize(GetParam());
    EXPECT_EQ(decodedPixels(pngOf(picture)), rgb32Pixels(picture));
}

// The bands depend on the picture alone: one thread or many, the same bytes.
TEST_P(PngOfSize, IsTheSameFileOnAnyNumberOfThreads) {
    const Bitmap picture = pictureOfSize(GetParam());
    for (const PngSettings settings : bandedSettings) {
        const std::vector<std::uint8_t> alone = pngOf(picture, settings, 1);
        EXPECT_TRUE(imageDataOf(alone, picture).whole);
        EXPECT_EQ(decodedPixels(alone), rgb32Pixels(picture));
        for (const unsigned threads : {2u, 3u, 8u, 64u}) {
            EXPECT_EQ(pngOf(picture, settings, threads), alone) << threads << " threads";
        }
    }
}

const std::int32_t bandRows = pngBandRows(301);

INSTANTIATE_TEST_SUITE_P(
    Sizes, PngOfSize,
    testing::Values(SizeCase{"onePixel", 1, 1}, SizeCase{"oneRow", 3000, 1},
                    SizeCase{"oneColumn", 1, 3000}, SizeCase{"severalChunks", 700, 500},
                    SizeCase{"aBand", 301, bandRows}, SizeCase{"aBandAndARow", 301, bandRows + 1},
                    SizeCase{"bandsAndSomeRows", 301, 5 * bandRows + 7},
                    SizeCase{"oneColumnInBands", 1, 2 * pngBandRows(1) + 5},
                    SizeCase{"rowsWiderThanABand", 30000, 5}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct FormatCase {
    std::string name;
    Bitmap picture;
};

// Every pixel format, with a full or a short table, and with its own masks,
// in bands and the rows after them.
class PngOfFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(PngOfFormat, ReadsBackAsTheSameColoursInBands) {
    const Bitmap& picture = GetParam().picture;
    for (const PngSettings settings : bandedSettings) {
        const std::vector<std::uint8_t> png = pngOf(picture, settings, 3);
        EXPECT_TRUE(imageDataOf(png, picture).whole);
        EXPECT_EQ(decodedPixels(png), rgb32Pixels(picture));
        EXPECT_EQ(pngOf(picture, settings, 1), png);
    }
}

std::vector<Color> colours(int count) {
    std::vector<Color> table;
    for (int i = 0; i < count; ++i) {
        table.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91 + 5),
                         static_cast<std::uint8_t>(255 - i * 13)});
    }
    return table;
}

constexpr std::int32_t formatWidth = 97;
const std::int32_t formatHeight = 2 * pngBandRows(formatWidth) + 1;

Bitmap noiseIn(PixelFormat format, std::vector<Color> table = {}) {
    return withNoise(Bitmap(formatWidth, formatHeight, format, std::move(table)));
}

Bitmap noiseIn(PixelFormat format, ChannelMasks masks) {
    return withNoise(Bitmap(formatWidth, formatHeight, format, masks));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngOfFormat,
    testing::Values(FormatCase{"indexed1", noiseIn(PixelFormat::Indexed1, colours(2))},
                    FormatCase{"indexed4", noiseIn(PixelFormat::Indexed4, colours(16))},
                    FormatCase{"indexed4ShortTable", noiseIn(PixelFormat::Indexed4, colours(5))},
                    FormatCase{"indexed8", noiseIn(PixelFormat::Indexed8, colours(256))},
                    FormatCase{"bits16", noiseIn(PixelFormat::Bits16)},
                    FormatCase{"bits16Masks565",
                               noiseIn(PixelFormat::Bits16, {0xF800, 0x07E0, 0x001F})},
                    FormatCase{"bits24", noiseIn(PixelFormat::Bits24)},
                    FormatCase{"bits24RedAndBlueSwapped",
                               noiseIn(PixelFormat::Bits24, {0x0000FF, 0x00FF00, 0xFF0000})},
                    FormatCase{"bits32", noiseIn(PixelFormat::Bits32)},
                    FormatCase{"bits32TenBitsEach",
                               noiseIn(PixelFormat::Bits32, {0x3FF00000, 0x000FFC00, 0x000003FF})}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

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
    EXPECT_TRUE(data.whole);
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
// whether it fails on the header, in the middle of the image data while
// other threads deflate the bands after it, or on the last chunk.
TEST(PngWriter, PassesOnTheSinksFailure) {
    Bitmap picture(700, 500, PixelFormat::Bits24);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            picture.setRawPixel(x, y, static_cast<std::uint32_t>(x * y * 2654435761u) >> 8);
        }
    }
    const std::size_t whole = pngOf(picture).size();
    for (const std::size_t failAfter : {std::size_t{0}, std::size_t{10000}, whole / 2, whole - 1}) {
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

// Bands that finish before the one ahead of them wait their turn, and no
// thread starts a band more than pngBandsPerThread bands per thread ahead
// of those written: the first band is held until the last one that may
// start meanwhile has started.
TEST(PngWriter, WritesBandsInTurnHoldingFewAhead) {
    const Bitmap picture = withNoise(Bitmap(301, 20 * bandRows + 5, PixelFormat::Bits24));
    const PngSettings settings{PngFilter::Average, PngDeflate::HuffmanOnly};
    const std::vector<std::uint8_t> alone = pngOf(picture, settings, 1);
    for (const unsigned threads : {2u, 4u}) {
        const std::size_t ahead = pngBandsPerThread * threads;
        std::mutex mutex;
        std::condition_variable started;
        std::set<std::size_t> startedBands;
        std::vector<std::uint8_t> file;
        const ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
            const std::lock_guard lock(mutex);
            file.insert(file.end(), bytes.begin(), bytes.end());
        };
        const PngWork work{
            .threads = threads, .onBandStart = [&](std::size_t band) {
                std::unique_lock lock(mutex);
                EXPECT_LT(band, idatChunksIn(file) + ahead) << threads << " threads";
                startedBands.insert(band);
                started.notify_all();
                if (band != 0) {
                    return;
                }
                // Bounded only so that a fault fails the test instead of
                // holding it for ever.
                EXPECT_TRUE(started.wait_for(lock, std::chrono::minutes(1),
                                             [&] { return startedBands.contains(ahead - 1); }))
                    << threads << " threads";
            }};
        writePng(picture, sink, settings, work);
        EXPECT_EQ(file, alone) << threads << " threads";
    }
}

// A band that fails, on whichever thread takes it, fails the file with its
// own exception, the first band's when several fail, once every thread has
// stopped; nothing from that band on is written, nor the file's end.
TEST(PngWriter, PassesOnABandsFailure) {
    const Bitmap picture = withNoise(Bitmap(301, 6 * bandRows, PixelFormat::Bits24));
    const PngSettings settings{PngFilter::Average, PngDeflate::HuffmanOnly};
    struct FailureCase {
        std::set<std::size_t> failing;
        std::string message;
    };
    for (const unsigned threads : {1u, 3u}) {
        for (const FailureCase& row : {FailureCase{{0}, "band 0"}, FailureCase{{2}, "band 2"},
                                       FailureCase{{5}, "band 5"}, FailureCase{{1, 4}, "band 1"}}) {
            std::vector<std::uint8_t> file;
            const ByteSink sink = [&file](std::span<const std::uint8_t> bytes) {
                file.insert(file.end(), bytes.begin(), bytes.end());
            };
            const PngWork work{.threads = threads, .onBandStart = [&row](std::size_t band) {
                                   if (row.failing.contains(band)) {
                                       throw std::runtime_error("band " + std::to_string(band));
                                   }
                               }};
            try {
                writePng(picture, sink, settings, work);
                ADD_FAILURE() << "no failure";
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(failure.what(), row.message);
            }
            const std::vector<Chunk> chunks = chunksOf(file);
            EXPECT_LE(idatChunksIn(file), *row.failing.begin()) << threads << " threads";
            EXPECT_EQ(std::ranges::count(chunks, "IEND", &Chunk::type), 0);
        }
    }
    const PngWork outOfMemory{.threads = 3, .onBandStart = [](std::size_t band) {
                                  if (band == 3) {
                                      throw std::bad_alloc();
                                  }
                              }};
    EXPECT_THROW(writePng(
                     picture, [](std::span<const std::uint8_t>) {}, settings, outOfMemory),
                 std::bad_alloc);
}

#if !defined(_WIN32)
// An ending signal is handled on the thread that calls the writer, the one
// that changes what the handler removes: every helper holds all signals,
// and the calling thread's own are as they were.
TEST(PngWriter, LeavesSignalsToTheCallingThread) {
    const Bitmap picture = withNoise(Bitmap(301, 8 * bandRows, PixelFormat::Bits24));
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::size_t helpersBands = 0;
    const PngWork work{.threads = 4, .onBandStart = [&](std::size_t) {
                           sigset_t held;
                           pthread_sigmask(SIG_SETMASK, nullptr, &held);
                           const bool helper = std::this_thread::get_id() != caller;
                           const std::lock_guard lock(mutex);
                           helpersBands += helper ? 1 : 0;
                           for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGPIPE}) {
                               EXPECT_EQ(sigismember(&held, signal) == 1, helper) << signal;
                           }
                       }};
    writePng(
        picture, [](std::span<const std::uint8_t>) {}, bandedSettings[0], work);
    EXPECT_GT(helpersBands, 0u);
}
#endif

#if defined(__linux__) && !defined(ORTALVIN_RENDER_UNDER_QEMU)
// The sanitizers reserve terabytes of address space and cannot run under a
// limit on it, nor QEMU's code cache.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool builtWithSanitizer = true;
#elif defined(__has_feature)
constexpr bool builtWithSanitizer =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool builtWithSanitizer = false;
#endif

// Writes a picture on four threads under a limit on the address space with
// room for the writer's bands but not for a thread's stack, and ends the
// process: 0 when no helper took a band and the file is the one a single
// thread makes.
[[noreturn]] void writeUnderATightLimit() {
    pthread_attr_t defaults;
    pthread_getattr_default_np(&defaults);
    std::size_t stack = 0;
    pthread_attr_getstacksize(&defaults, &stack);
    pthread_attr_destroy(&defaults);
    const Bitmap picture = withNoise(Bitmap(301, 4 * bandRows, PixelFormat::Bits24));
    const std::vector<std::uint8_t> alone = pngOf(picture, bandedSettings[0], 1);
    std::vector<std::uint8_t> file;
    file.reserve(alone.size());
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> helpersBands = 0;
    const PngWork work{.threads = 4, .onBandStart = [&](std::size_t) {
                           helpersBands += std::this_thread::get_id() != caller ? 1 : 0;
                       }};
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + stack / 2;
    setrlimit(RLIMIT_AS, &limit);
    writePng(
        picture,
        [&file](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
        },
        bandedSettings[0], work);
    std::fprintf(stderr, "%d bands on helpers, %s file\n", helpersBands.load(),
                 file == alone ? "the same" : "another");
    std::exit(helpersBands == 0 && file == alone ? 0 : 1);
}

// A helper the system cannot start leaves its bands to the calling thread,
// and the file is the same. In a process of its own, where no stack of an
// earlier thread is kept for the next.
TEST(PngWriter, WritesAloneWhereNoHelperCanStart) {
    if (builtWithSanitizer) {
        GTEST_SKIP() << "a sanitizer cannot run under a limit on the address space";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeUnderATightLimit(), testing::ExitedWithCode(0), "0 bands on helpers");
}
#endif

// Smooth shades with a little noise on them, as a photograph has.
Bitmap photograph(std::int32_t width, std::int32_t height) {
    Bitmap picture(width, height, PixelFormat::Bits24);
    std::uint32_t noise = 99;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            for (const double phase : {0.0, 2.0, 4.0}) {
                noise = noise * 1103515245u + 12345u;
                const double shade = 128 + 90 * std::sin(x / 37.0 + phase) * std::cos(y / 23.0);
                pixel = pixel << 8 | static_cast<std::uint32_t>(shade + (noise >> 28));
            }
            picture.setRawPixel(x, y, pixel);
        }
    }
    return picture;
}

// The deflated size of the filtered rows in one raw stream, without bands.
std::size_t deflatedAtOnce(std::vector<std::uint8_t> filtered, int strategy) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, strategy),
              Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(filtered.size())));
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

// A photograph's file is at most 15 % larger than libraryDefaults would
// make it.
TEST(PngWriter, APhotographIsAtMost15PercentLargerThanWithTheLibrarysDefaults) {
    const Bitmap picture = photograph(1024, 512);
    ASSERT_EQ(pngSettingsFor(picture), (PngSettings{PngFilter::Average, PngDeflate::HuffmanOnly}));
    EXPECT_LE(static_cast<double>(pngOf(picture).size()),
              1.15 * static_cast<double>(pngOf(picture, libraryDefaults).size()));
}

// Shapes and lines of many shades on a white page, as a drawing has.
Bitmap drawing(std::int32_t side) {
    Bitmap picture = whitePage({side, side});
    Canvas canvas(picture);
    canvas.brush.color = {48, 96, 192};
    canvas.fillRect({side / 10, side / 10, side / 2, side / 3});
    canvas.brush.color = {224, 224, 64};
    canvas.fillRect({side / 2, side / 2, side * 9 / 10, side * 4 / 5});
    for (std::int32_t i = 0; i < side / 4; ++i) {
        canvas.pen.color = {static_cast<std::uint8_t>(i), 40, static_cast<std::uint8_t>(255 - i)};
        canvas.moveTo(0, side / 3 + i);
        canvas.lineTo(side, side * 2 / 3 + i);
    }
    return picture;
}

struct KindCase {
    std::string name;
    Bitmap picture;
    PngSettings settings;
    int strategy; // zlib's, for the same deflate in one stream
};

// Bands cost a photograph's file, and a drawing's, under 1 % against one
// deflate of the same rows (the zlib header and Adler-32 aside).
class PngBandsOf : public testing::TestWithParam<KindCase> {};

TEST_P(PngBandsOf, CostTheFileUnderOnePercent) {
    const KindCase& row = GetParam();
    ASSERT_EQ(pngSettingsFor(row.picture), row.settings);
    const ImageData data = imageDataOf(pngOf(row.picture), row.picture);
    ASSERT_TRUE(data.whole);
    EXPECT_LE(static_cast<double>(data.compressedSize - 6),
              1.01 * static_cast<double>(deflatedAtOnce(data.filtered, row.strategy)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngBandsOf,
    testing::Values(
        KindCase{"aPhotograph",
                 photograph(1024, 512),
                 {PngFilter::Average, PngDeflate::HuffmanOnly},
                 Z_HUFFMAN_ONLY},
        KindCase{"aDrawing", drawing(1024), {PngFilter::Paeth, PngDeflate::RunLength}, Z_RLE}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

#if defined(ORTALVIN_PNGCHECK)
// pngcheck, a reader of its own, finds every chunk's CRC and the zlib stream
// sound in files of one band and of many, of each deflate in bands, and of
// libpng's row writer.
TEST(PngWriter, PassesPngcheck) {
    const TemporaryDirectory folder;
    const Bitmap photograph = withNoise(Bitmap(301, 5 * bandRows + 7, PixelFormat::Bits24));
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files{
        {"averageInBands", pngOf(photograph, bandedSettings[0], 3)},
        {"paethInBands", pngOf(photograph, bandedSettings[1], 3)},
        {"onePixel", pngOf(withNoise(Bitmap(1, 1, PixelFormat::Bits24)), bandedSettings[0], 3)},
        {"page", pngOf(pageWithPlot(ExpiryModel::Uniform, 30))},
    };
    for (const auto& [name, png] : files) {
        writeBytes(folder.path() / "picture.png", png);
        EXPECT_EQ(std::system((std::string(ORTALVIN_PNGCHECK) + " -q picture.png").c_str()), 0)
            << name;
    }
}
#endif

TEST(PngWriter, RefusesAnEmptyPicture) {
    EXPECT_THROW(pngOf(Bitmap()), std::invalid_argument);
}

} // namespace
} // namespace ortalvin::test
