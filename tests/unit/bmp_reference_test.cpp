/*
 * Decodes each corpus file that names a reference picture and compares it with that picture as
 * QImage loads it. filesWithAReference picks the corpus rows that become test parameters, the
 * parameterised test reads the file with readBmp, and matchesReference stops at the first pixel
 * outside the row's tolerance. Corpus files and reference pictures are both found below the shared
 * suite directory.
 */
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Every corpus file that loads looks like the picture the corpus shows beside it.

namespace ortalvin {
namespace {

using test::corpus;
using test::CorpusFile;
using test::corpusTestName;

const std::filesystem::path suite = test::bmpSuite();

// Every pixel against the reference picture, each channel within `tolerance`
// levels. Pixels the reference leaves fully transparent have no colour to match.
testing::AssertionResult matchesReference(const Bitmap& bitmap, const std::string& png,
                                          int tolerance) {
    const QImage loaded(QString::fromStdString((suite / "html" / png).string()));
    if (loaded.isNull()) {
        return testing::AssertionFailure() << "cannot read " << png;
    }
    // The PNG may load in another pixel format; one 8-bit format with alpha lets the loop treat
    // all pictures alike.
    const QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
    // The loop below takes its bounds from the image and indexes the bitmap with them, so the
    // sizes must agree first.
    if (image.width() != bitmap.width() || image.height() != bitmap.height()) {
        return testing::AssertionFailure()
               << png << " is " << image.width() << "x" << image.height();
    }
    // The limit is inclusive: with a tolerance of 1, 100 matches 101 but not 102.
    const auto near = [tolerance](int expected, int actual) {
        return std::abs(expected - actual) <= tolerance;
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = image.pixel(x, y);
            const Color actual = bitmap.pixel(x, y);
            if (qAlpha(expected) == 0) {
                continue;
            }
            if (!near(qRed(expected), actual.red) || !near(qGreen(expected), actual.green) ||
                !near(qBlue(expected), actual.blue)) {
                // The int conversions make the 8-bit channels print as numbers rather than
                // characters.
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int{actual.red} << ","
                       << int{actual.green} << "," << int{actual.blue} << ", " << png << " has "
                       << qRed(expected) << "," << qGreen(expected) << "," << qBlue(expected);
            }
        }
    }
    return testing::AssertionSuccess();
}

std::vector<CorpusFile> filesWithAReference() {
    std::vector<CorpusFile> files;
    for (const CorpusFile& file : corpus()) {
        if (!file.reference.empty()) {
            files.push_back(file);
        }
    }
    return files;
}

class BmpReferencePicture : public testing::TestWithParam<CorpusFile> {};

TEST_P(BmpReferencePicture, MatchesTheLoadedFile) {
    const CorpusFile& file = GetParam();
    const Bitmap bitmap = readBmp(test::readBytes(suite / file.path));
    EXPECT_TRUE(matchesReference(bitmap, file.reference, file.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpReferencePicture, testing::ValuesIn(filesWithAReference()),
                         [](const auto& info) { return corpusTestName(info.param.path); });

} // namespace
} // namespace ortalvin
