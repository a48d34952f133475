#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

// Pieces of a file at their offsets, everything between them left a hole, so
// that a file of hundreds of MiB takes a few blocks on disk.
struct Piece {
    std::uint64_t offset;
    Bytes bytes;
};

void writeSparse(const std::filesystem::path& file, const std::vector<Piece>& pieces,
                 std::uint64_t size) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const Piece& piece : pieces) {
            out.seekp(static_cast<std::streamoff>(piece.offset));
            out.write(reinterpret_cast<const char*>(piece.bytes.data()),
                      static_cast<std::streamsize>(piece.bytes.size()));
        }
        ASSERT_TRUE(out.good()) << "cannot write " << file;
    }
    std::filesystem::resize_file(file, size);
}

// The headers of a figure whose pixel data starts at `pixelOffset`.
Bytes headersOnly(BmpFixture fixture, std::uint32_t pixelOffset) {
    fixture.pixelOffset = pixelOffset;
    fixture.pixels = {};
    return fixture.bytes();
}

struct FileCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> write;
    std::string message; // empty when the figure loads
    std::function<void(const Bitmap&)> check;
};

class LoadFigureFile : public testing::TestWithParam<FileCase> {
  protected:
    TemporaryDirectory folder_;
};

TEST_P(LoadFigureFile, GivesThePictureTheFileHoldsOrTheMessageThatFits) {
    const std::filesystem::path file = "figure.bmp";
    GetParam().write(file);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    const Outcome outcome = outcomeOf([&file] { return loadBmpFile(file); });
    EXPECT_EQ(outcome.message, GetParam().message);
    if (outcome.picture) {
        GetParam().check(*outcome.picture);
    }
}

// 2 x 2 red pixels far past the first 300 MiB of the file, where the pixel
// data offset says they are.
void redFarIntoTheFile(const std::filesystem::path& file) {
    constexpr std::uint32_t offset = 0x14000000;
    const BmpFixture figure{.width = 2, .height = 2, .bits = 24};
    const Bytes red = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    writeSparse(file, {{0, headersOnly(figure, offset)}, {offset, red}}, offset + red.size());
}

// The largest picture, 8192 x 8192 at 32 bits, after a gap of 60 MiB; its
// first and last stored pixels are marked.
constexpr std::uint64_t gapBeforeTheLargest = std::uint64_t{60} << 20;

void largestAfterAGap(const std::filesystem::path& file) {
    const BmpFixture figure{.width = 8192, .height = 8192, .bits = 32};
    const std::uint64_t offset = 54 + gapBeforeTheLargest;
    const std::uint64_t pixelBytes = std::uint64_t{8192} * 8192 * 4;
    writeSparse(file,
                {{0, headersOnly(figure, static_cast<std::uint32_t>(offset))},
                 {offset, {0x33, 0x22, 0x11, 0}},
                 {offset + pixelBytes - 4, {0x66, 0x55, 0x44, 0}}},
                offset + pixelBytes);
}

// A 1 x `height` RLE8 picture: index 5 in the bottom row, then 150 million
// runs of 255 pixels past the end of that row, then index 3 in the row above
// when there is one.
void runsThatDrawNothing(const std::filesystem::path& file, std::int32_t height) {
    constexpr std::uint64_t runs = 150'000'000;
    const BmpFixture figure{.height = height,
                            .compression = 1,
                            .colorsUsed = 6,
                            .table = std::vector<Color>(6, Color{1, 2, 3})};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const Bytes start = figure.bytes();
    out.write(reinterpret_cast<const char*>(start.data()),
              static_cast<std::streamsize>(start.size()));
    out.write("\x01\x05", 2);
    const std::string chunk = [] {
        std::string pairs;
        for (int i = 0; i < (1 << 19); ++i) {
            pairs += "\xFF";
            pairs += '\0';
        }
        return pairs;
    }();
    for (std::uint64_t written = 0; written < runs; written += chunk.size() / 2) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out.write("\0\0\x01\x03\0\x01", 6);
    ASSERT_TRUE(out.good());
}

// A file of the system's that holds fewer bytes than its size says.
void systemFileShorterThanItsSize(const std::filesystem::path& file) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps no such files";
#endif
    const std::filesystem::path source = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error)) {
        GTEST_SKIP() << source << " is not here";
    }
    std::filesystem::create_symlink(source, file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFigureFile,
    testing::Values(
        FileCase{"pixelsFarIntoTheFile", redFarIntoTheFile, "",
                 [](const Bitmap& picture) {
                     EXPECT_EQ(rgb32Pixels(picture), std::vector<std::uint32_t>(4, 0xFFFF0000))
                         << "the pixels are red";
                 }},
        FileCase{"theLargestPictureAfterAGap", largestAfterAGap, "",
                 [](const Bitmap& picture) {
                     ASSERT_EQ(picture.width(), 8192);
                     ASSERT_EQ(picture.height(), 8192);
                     EXPECT_EQ(picture.rawPixel(0, 8191), 0x112233u) << "bottom left";
                     EXPECT_EQ(picture.rawPixel(8191, 0), 0x445566u) << "top right";
                     EXPECT_EQ(picture.rawPixel(1, 8191), 0u);
                 }},
        // Nothing more can be drawn once the top row is full.
        FileCase{"runsThatDrawNothingAfterTheLastPixel",
                 [](const std::filesystem::path& file) { runsThatDrawNothing(file, 1); }, "",
                 [](const Bitmap& picture) {
                     ASSERT_EQ(picture.width(), 1);
                     ASSERT_EQ(picture.height(), 1);
                     EXPECT_EQ(picture.rawPixel(0, 0), 5u);
                 }},
        FileCase{"runsThatDrawNothingBeforeTheNextRow",
                 [](const std::filesystem::path& file) { runsThatDrawNothing(file, 2); }, "",
                 [](const Bitmap& picture) {
                     ASSERT_EQ(picture.width(), 1);
                     ASSERT_EQ(picture.height(), 2);
                     EXPECT_EQ(picture.rawPixel(0, 1), 5u);
                     EXPECT_EQ(picture.rawPixel(0, 0), 3u);
                 }},
        FileCase{"notABitmapThatClaimsMoreBytesThanItHolds", systemFileShorterThanItsSize, notValid,
                 [](const Bitmap&) {}}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Windows keeps no FIFOs, and the page's module runs without threads.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The window's reader too: a figure that becomes a FIFO just before it is
// opened is refused at once, not waited on. Should the open wait after all,
// the FIFO is given a writer after a while, so the test ends and fails.
TEST(LoadBmpFileRace, aFigureThatBecomesAFifoBeforeItIsOpenedIsRefusedAtOnce) {
    TemporaryDirectory folder;
    writeBytes("figure.bmp", BmpFixture{.pixels = {0, 0, 0, 0}}.bytes());
    ::setenv("ORTALVIN_TEST_PAUSE", "figure-open", 1);
    std::atomic<bool> loaded = false;
    bool waited = false;
    std::thread swap([&] {
        ASSERT_TRUE(appearsWithin("figure-open.paused", std::chrono::seconds(30)))
            << "the reader never reached its opening";
        std::filesystem::remove("figure.bmp");
        ASSERT_EQ(::mkfifo("figure.bmp", 0600), 0);
        std::filesystem::remove("figure-open.paused");
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!loaded && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!loaded) {
            waited = true;
            ::close(::open("figure.bmp", O_WRONLY | O_NONBLOCK));
        }
    });
    const Outcome outcome = outcomeOf([] { return loadBmpFile("figure.bmp"); });
    loaded = true;
    swap.join();
    ::unsetenv("ORTALVIN_TEST_PAUSE");
    EXPECT_FALSE(waited) << "the open waited for a writer";
    EXPECT_EQ(outcome, (Outcome{std::nullopt, "Cannot open file figure.bmp"}));
}
#endif

} // namespace
} // namespace ortalvin::test
