/*
 * Checks that a redraw refused by the bitmap reader leaves the control's picture, width and height
 * unchanged. For each prior state a good redraw sets up the control in a fresh directory; then
 * each corpus file that carries a message takes the default figure's place and the redraw must
 * fail with that message. One control goes through the whole list, so a change left by one failure
 * also shows in the checks that follow.
 */
#include "BmpCorpus.h"
#include "CaseNames.h"
#include "Failure.h"
#include "TestFiles.h"
#include "cycle/Redraw.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::CorpusFile;
using test::failureOf;
using test::TemporaryDirectory;

struct PriorFigure {
    std::string description;
    std::string path; // under the corpus folder; empty for no file, which gives the white page
    PixelFormat format;
    SurfaceSize size;
};

std::vector<CorpusFile> refusedFiles() {
    std::vector<CorpusFile> files;
    for (const CorpusFile& file : test::corpus()) {
        if (!file.message.empty()) {
            files.push_back(file);
        }
    }
    return files;
}

TEST(RedrawFailure, aRefusedFigureLeavesThePictureAndTheSizeAsTheyWere) {
    const std::vector<CorpusFile> refused = refusedFiles();
    // With an empty list the inner loop would check nothing and the test would still pass.
    ASSERT_FALSE(refused.empty());
    const std::vector<PriorFigure> priors = {
        {"after a palette figure", "g/pal4.bmp", PixelFormat::Indexed4, {127, 64}},
        {"after the white page", "", PixelFormat::Bits24, {385, 321}},
    };
    for (const PriorFigure& prior : priors) {
        SCOPED_TRACE(prior.description);
        TemporaryDirectory directory;
        if (!prior.path.empty()) {
            std::filesystem::copy_file(test::bmpSuite() / prior.path, defaultFigure);
        }
        ImageControl image;
        ASSERT_EQ(redraw(image, 30, ExpiryModel::Uniform), prior.size);
        // A copy, since the later redraws work on the control's own picture.
        const Bitmap before = *image.picture();
        ASSERT_EQ(before.format(), prior.format);

        // The failing redraws ask for another plot, which must not show either.
        for (const CorpusFile& file : refused) {
            SCOPED_TRACE(file.path);
            // Removed first: MinGW's libstdc++ 12 refuses to overwrite any file
            // ("File exists").
            std::filesystem::remove(defaultFigure);
            std::filesystem::copy_file(test::bmpSuite() / file.path, defaultFigure);
            EXPECT_EQ(failureOf([&] { redraw(image, 70, ExpiryModel::Single); }), file.message);
            // Stops here if the picture is gone, because the next check dereferences it.
            ASSERT_TRUE(image.hasPicture());
            EXPECT_EQ(*image.picture(), before);
            EXPECT_EQ(image.width(), prior.size.surfaceWidth);
            EXPECT_EQ(image.height(), prior.size.surfaceHeight);
        }
    }
}

} // namespace
} // namespace ortalvin
