#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "Pictures.h"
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
    bool rle;
    // Bytes of padding after the last row, which a file may leave out.
    std::size_t lastRowPadding;
};

const std::vector<SweptFile> sweptFiles = {
    {"pal1.bmp", false, 0},        {"pal4.bmp", false, 0},   {"pal4rle.bmp", true, 0},
    {"pal8.bmp", false, 1},        {"pal8rle.bmp", true, 0}, {"pal8os2.bmp", false, 1},
    {"pal8topdown.bmp", false, 1}, {"pal8v5.bmp", false, 1}, {"rgb16.bmp", false, 2},
    {"rgb16-565.bmp", false, 2},   {"rgb24.bmp", false, 3},  {"rgb32bf.bmp", false, 0},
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

std::vector<std::uint32_t> rawValues(const Bitmap& bitmap) {
    std::vector<std::uint32_t> values;
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        const std::vector<std::uint32_t> row = rawRow(bitmap, y);
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

// Each prefix gives the whole picture's size, format and colour table, with
// every pixel either as in the whole picture or still at index 0; and a longer
// prefix never loses a pixel a shorter one had.
testing::AssertionResult prefixesClipped(Span bytes, std::size_t from, const Bitmap& whole) {
    const std::vector<std::uint32_t> wholeValues = rawValues(whole);
    std::size_t previouslyDone = 0;
    for (std::size_t size = from; size <= bytes.size(); ++size) {
        const Outcome outcome = outcomeOf(bytes.first(size));
        if (!outcome.picture) {
            return testing::AssertionFailure()
                   << "the first " << size << " bytes give \"" << outcome.message << "\"";
        }
        const Bitmap& part = *outcome.picture;
        if (part.width() != whole.width() || part.height() != whole.height() ||
            part.format() != whole.format() || part.colorTable() != whole.colorTable()) {
            return testing::AssertionFailure()
                   << "the first " << size << " bytes give " << testing::PrintToString(part);
        }
        const std::vector<std::uint32_t> values = rawValues(part);
        std::size_t done = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] != 0 && values[i] != wholeValues[i]) {
                return testing::AssertionFailure()
                       << "the first " << size << " bytes give " << values[i] << " at pixel " << i
                       << " where the whole file has " << wholeValues[i];
            }
            done += values[i] == wholeValues[i] ? 1 : 0;
        }
        if (done < previouslyDone) {
            return testing::AssertionFailure()
                   << "the first " << size << " bytes give fewer pixels than one byte less";
        }
        previouslyDone = done;
    }
    if (outcomeOf(bytes).picture != whole) {
        return testing::AssertionFailure() << "the whole file gives another picture";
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
    if (file.rle) {
        EXPECT_TRUE(prefixesGive(all, 2, pixelData, {std::nullopt, readError}));
        EXPECT_TRUE(prefixesClipped(all, pixelData, whole));
    } else {
        const std::size_t needed = all.size() - file.lastRowPadding;
        EXPECT_TRUE(prefixesGive(all, 2, needed, {std::nullopt, readError}));
        EXPECT_TRUE(prefixesGive(all, needed, all.size() + 1, {whole, ""}));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TruncatedFile, testing::ValuesIn(sweptFiles),
                         [](const auto& info) { return corpusTestName(info.param.name); });

} // namespace
} // namespace ortalvin::test
