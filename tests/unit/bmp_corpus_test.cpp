#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "TestFiles.h"
#include "plot/PlotCurve.h"
#include "surface/BmpReader.h"
#include "surface/Canvas.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

// Every file of the public corpus, and every hand-made malformed file, gives
// the outcome its row says: the picture's size, format, table and pixels, or
// the exact message.

namespace ortalvin::test {
namespace {

const std::filesystem::path malformedFolder = ORTALVIN_MALFORMED_DIR;

std::string hex(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The paths of the rows, each of which must be there once.
std::set<std::string> listedPaths(const std::vector<CorpusFile>& rows) {
    std::set<std::string> listed;
    for (const CorpusFile& file : rows) {
        EXPECT_TRUE(listed.insert(file.path).second) << file.path << " has two rows";
    }
    return listed;
}

void expectOutcome(const std::vector<std::uint8_t>& bytes, const CorpusFile& file) {
    if (!file.message.empty()) {
        EXPECT_EQ(messageOf(bytes), file.message);
        return;
    }
    const Bitmap bitmap = readBmp(bytes);
    EXPECT_EQ(bitmap.width(), file.width);
    EXPECT_EQ(bitmap.height(), file.height);
    EXPECT_EQ(bitsPerPixel(bitmap.format()), file.bits);
    EXPECT_EQ(bitmap.colorTable().size(), file.colors);
    EXPECT_EQ(hex(pixelChecksum(bitmap)), hex(file.checksum));
}

TEST(BmpCorpus, HasOneRowForEveryFile) {
    for (const CorpusFile& file : corpus()) {
        // Every good file loads and has a picture to be compared with.
        if (file.path.starts_with("g/")) {
            EXPECT_TRUE(file.message.empty()) << file.path;
            EXPECT_FALSE(file.reference.empty()) << file.path;
        }
    }
    EXPECT_EQ(listedPaths(corpus()), corpusFiles());
}

TEST(BmpCorpus, HasOneRowForEveryMalformedFile) {
    EXPECT_EQ(listedPaths(malformedFiles()), fileNamesIn(malformedFolder));
}

class BmpCorpusFile : public testing::TestWithParam<CorpusFile> {};

TEST_P(BmpCorpusFile, GivesItsOutcome) {
    const CorpusFile& file = GetParam();
    const std::vector<std::uint8_t> bytes = readBytes(bmpSuite() / file.path);
    ASSERT_FALSE(bytes.empty());
    expectOutcome(bytes, file);
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpCorpusFile, testing::ValuesIn(corpus()),
                         [](const auto& info) { return corpusTestName(info.param.path); });

class MalformedFile : public testing::TestWithParam<CorpusFile> {};

// What loads also takes the plot the fuzzer's seeds start from (uniform, τ =
// 0.30). It draws nothing that shows: these pictures are smaller than the
// plot's margins, or have a one-entry colour table.
TEST_P(MalformedFile, GivesItsOutcomeAndTakesAPlot) {
    const CorpusFile& file = GetParam();
    const std::vector<std::uint8_t> bytes = readBytes(malformedFolder / file.path);
    ASSERT_FALSE(bytes.empty());
    expectOutcome(bytes, file);
    if (!file.message.empty()) {
        return;
    }
    Bitmap bitmap = readBmp(bytes);
    Canvas canvas(bitmap);
    plotCurve(canvas, {bitmap.width(), bitmap.height()}, ExpiryModel::Uniform, 0.30);
    EXPECT_EQ(hex(pixelChecksum(bitmap)), hex(file.checksum));
}

INSTANTIATE_TEST_SUITE_P(Malformed, MalformedFile, testing::ValuesIn(malformedFiles()),
                         [](const auto& info) { return corpusTestName(info.param.path); });

} // namespace
} // namespace ortalvin::test
