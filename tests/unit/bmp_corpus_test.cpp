#include "BmpCorpus.h"
#include "CaseNames.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"
#include "surface/Error.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

// Every file of the public corpus gives the outcome its row says: the
// picture's size, format, table and pixels, or the exact message.

namespace ortalvin {
namespace {

using test::corpus;
using test::CorpusFile;
using test::corpusFiles;
using test::corpusTestName;
using test::pixelChecksum;

const std::filesystem::path kSuite = test::bmpSuite();

std::string messageOf(const std::vector<std::uint8_t>& bytes) {
    try {
        readBmp(bytes);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

std::string hex(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

TEST(BmpCorpus, HasOneRowForEveryFile) {
    std::set<std::string> listed;
    for (const CorpusFile& file : corpus()) {
        EXPECT_TRUE(listed.insert(file.path).second) << file.path << " has two rows";
        // Every good file loads and has a picture to be compared with.
        if (file.path.starts_with("g/")) {
            EXPECT_TRUE(file.message.empty()) << file.path;
            EXPECT_FALSE(file.reference.empty()) << file.path;
        }
    }
    EXPECT_EQ(listed, corpusFiles());
}

class BmpCorpusFile : public testing::TestWithParam<CorpusFile> {};

TEST_P(BmpCorpusFile, GivesItsOutcome) {
    const CorpusFile& file = GetParam();
    const std::vector<std::uint8_t> bytes = test::readBytes(kSuite / file.path);
    ASSERT_FALSE(bytes.empty());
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

INSTANTIATE_TEST_SUITE_P(Suite, BmpCorpusFile, testing::ValuesIn(corpus()),
                         [](const auto& info) { return corpusTestName(info.param.path); });

} // namespace
} // namespace ortalvin
