#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A figure read from its file, a piece at a time, comes out exactly as the
// same bytes read from memory: the same picture or the same message.

namespace ortalvin::test {
namespace {

using Span = std::span<const std::uint8_t>;

struct Outcome {
    std::optional<Bitmap> picture;
    std::string message;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
    if (outcome.picture) {
        *os << testing::PrintToString(*outcome.picture);
    } else {
        *os << '"' << outcome.message << '"';
    }
}

template <class Read> Outcome outcomeOf(Read read) {
    try {
        return {read(), ""};
    } catch (const Error& error) {
        return {std::nullopt, error.what()};
    }
}

Outcome fromMemory(Span bytes) {
    return outcomeOf([bytes] { return readBmp(bytes); });
}

Outcome fromFile(const std::filesystem::path& file, Span bytes) {
    writeBytes(file, {bytes.begin(), bytes.end()});
    return outcomeOf([&file] { return loadBmpFile(file); });
}

class LoadBmpFileLikeBytes : public testing::TestWithParam<CorpusFile> {
  protected:
    TemporaryDirectory folder_;
};

TEST_P(LoadBmpFileLikeBytes, WholeFile) {
    const std::vector<std::uint8_t> bytes = readBytes(bmpSuite() / GetParam().path);
    EXPECT_EQ(fromFile("figure.bmp", bytes), fromMemory(bytes));
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoadBmpFileLikeBytes, testing::ValuesIn(corpus()),
                         [](const testing::TestParamInfo<CorpusFile>& info) {
                             return corpusTestName(info.param.path);
                         });

// Every cut inside the headers, then cuts spread over the colour table and
// the pixel data, and the last few bytes.
std::vector<std::size_t> cutSizes(std::size_t fileSize) {
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size < fileSize; size += size < 160 ? 1 : size < 1200 ? 7 : 997) {
        sizes.push_back(size);
    }
    for (std::size_t back = 1; back <= std::min<std::size_t>(fileSize, 8); ++back) {
        sizes.push_back(fileSize - back);
    }
    return sizes;
}

class LoadCutFile : public testing::TestWithParam<std::string> {
  protected:
    TemporaryDirectory folder_;
};

TEST_P(LoadCutFile, GivesWhatItsBytesGive) {
    const std::vector<std::uint8_t> bytes = readBytes(bmpSuite() / "g" / GetParam());
    for (const std::size_t size : cutSizes(bytes.size())) {
        const Span prefix = Span(bytes).first(size);
        ASSERT_EQ(fromFile("figure.bmp", prefix), fromMemory(prefix))
            << "the first " << size << " bytes";
    }
}

// A file of each header, pixel width and compression.
INSTANTIATE_TEST_SUITE_P(Good, LoadCutFile,
                         testing::Values("pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp",
                                         "pal8rle.bmp", "pal8os2.bmp", "pal8topdown.bmp",
                                         "pal8v5.bmp", "rgb16-565.bmp", "rgb24.bmp", "rgb32bf.bmp"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A 24-bit figure whose pixel data starts `gap` bytes past its headers,
// each pixel's channels taken from its place.
Bytes figureWithGap(std::int32_t width, std::int32_t height, std::size_t gap) {
    const auto stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    Bytes pixels;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(x));
            pixels.push_back(static_cast<std::uint8_t>(y));
            pixels.push_back(static_cast<std::uint8_t>(x ^ y));
        }
        pixels.resize(stride * static_cast<std::size_t>(y + 1), 0);
    }
    return BmpFixture{.width = width, .height = height, .bits = 24, .gap = gap, .pixels = pixels}
        .bytes();
}

struct LargeCase {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::size_t gap;
};

// Rows wider than the pieces the file is read in, and pixel data that starts
// well past the first piece.
using test::PrintTo;

class LoadLargeFile : public testing::TestWithParam<LargeCase> {
  protected:
    TemporaryDirectory folder_;
};

TEST_P(LoadLargeFile, ReadsAsBytesDo) {
    const Bytes bytes = figureWithGap(GetParam().width, GetParam().height, GetParam().gap);
    const Outcome whole = fromFile("large.bmp", bytes);
    ASSERT_TRUE(whole.picture.has_value()) << whole.message;
    EXPECT_EQ(whole, fromMemory(bytes));
    EXPECT_EQ(whole.picture->pixel(GetParam().width - 1, 0),
              (Color{static_cast<std::uint8_t>((GetParam().width - 1) ^ (GetParam().height - 1)),
                     static_cast<std::uint8_t>(GetParam().height - 1),
                     static_cast<std::uint8_t>(GetParam().width - 1)}));
    // Past any padding, into the last pixel.
    const Span cut = Span(bytes).first(bytes.size() - 4);
    EXPECT_EQ(fromFile("cut.bmp", cut).message, readError);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadLargeFile,
                         testing::Values(LargeCase{"wideRows", 30000, 3, 0},
                                         LargeCase{"farPixelData", 40, 30, 300000},
                                         LargeCase{"manyRows", 257, 700, 70000}),
                         [](const testing::TestParamInfo<LargeCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ortalvin::test
