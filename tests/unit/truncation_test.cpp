#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ortalvin::test {
namespace {

using test::PrintTo;
using Span = std::span<const std::uint8_t>;

struct SweptFile {
    std::string name; // in g/
    // Bytes at the end that the picture does not need, which a file may leave
    // out: the last row's padding, or the end-of-picture codes after the last
    // pixel of run-length data.
    std::size_t unneededTail;
};

const std::vector<SweptFile> sweptFiles = {
    {"pal1.bmp", 0},    {"pal4.bmp", 0},      {"pal4rle.bmp", 2},     {"pal8.bmp", 1},
    {"pal8rle.bmp", 2}, {"pal8os2.bmp", 1},   {"pal8topdown.bmp", 1}, {"pal8v5.bmp", 1},
    {"rgb16.bmp", 2},   {"rgb16-565.bmp", 2}, {"rgb24.bmp", 3},       {"rgb32bf.bmp", 0},
};

struct Outcome {
    std::optional<Bitmap> picture;
    std::string message;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(Span bytes) {
    try {
        return {readBmp(bytes), ""};
    } catch (const Error& error) {
        return {std::nullopt, error.what()};
    }
}

std::string described(const Outcome& outcome) {
    return outcome.picture ? "a picture, " + testing::PrintToString(*outcome.picture)
                           : "\"" + outcome.message + "\"";
}

// Every prefix from `from` up to, not including, `to` gives the outcome.
// Stops at the first prefix that differs, so that one fault gives one report.
testing::AssertionResult prefixesGive(Span bytes, std::size_t from, std::size_t to,
                                      const Outcome& expected) {
    for (std::size_t size = from; size < to; ++size) {
        const Outcome outcome = outcomeOf(bytes.first(size));
        if (outcome != expected) {
            return testing::AssertionFailure()
                   << "the first " << size << " bytes give " << described(outcome);
        }
    }
    return testing::AssertionSuccess();
}

std::uint32_t pixelDataOffset(Span bytes) {
    return std::uint32_t{bytes[10]} | std::uint32_t{bytes[11]} << 8 |
           std::uint32_t{bytes[12]} << 16 | std::uint32_t{bytes[13]} << 24;
}

class TruncatedFile : public testing::TestWithParam<SweptFile> {};

TEST_P(TruncatedFile, EveryPrefixGivesItsOutcome) {
    const SweptFile& file = GetParam();
    const Bytes bytes = readBytes(bmpSuite() / "g" / file.name);
    const Span all(bytes);
    const Bitmap whole = readBmp(all);
    ASSERT_FALSE(whole.isEmpty());

    EXPECT_EQ(readBmp(all.first(0)), Bitmap{});
    // One byte cannot hold the signature.
    EXPECT_EQ(messageOf(all.first(1)), notValid);
    const std::size_t pixelData = pixelDataOffset(all);
    ASSERT_LT(pixelData, all.size());
    // Whatever the coding, a file cut short of its pixel data is a read error.
    const std::size_t needed = all.size() - file.unneededTail;
    EXPECT_TRUE(prefixesGive(all, 2, needed, {std::nullopt, readError}));
    EXPECT_TRUE(prefixesGive(all, needed, all.size() + 1, {whole, ""}));
}

INSTANTIATE_TEST_SUITE_P(Files, TruncatedFile, testing::ValuesIn(sweptFiles),
                         [](const auto& info) { return corpusTestName(info.param.name); });

} // namespace
} // namespace ortalvin::test
