#include "TestFiles.h"
#include "surface/FileSource.h"

#include <gtest/gtest.h>

namespace ortalvin {
namespace {

// The companion tool keeps its output from the figure by the figure's
// identity, so two files must never share one, on any system.
TEST(FileSourceIdentity, SameForOneFileUnderAnyNameOtherForAnotherFile) {
    const test::TemporaryDirectory folder;
    // A folder name outside ASCII, as a Windows user's own folder may have.
    std::filesystem::create_directory(std::filesystem::path(u8"Zoë"));
    test::writeBytes(std::filesystem::path(u8"Zoë/figuur.bmp"), {1, 2, 3});
    test::writeBytes(std::filesystem::path(u8"Zoë/andere.bmp"), {1, 2, 3});

    const FileSource figure(std::filesystem::path(u8"Zoë/figuur.bmp"));
    const FileSource sameFigure(std::filesystem::path(u8"Zoë/../Zoë/./figuur.bmp"));
    const FileSource other(std::filesystem::path(u8"Zoë/andere.bmp"));

    EXPECT_EQ(figure.identity(), sameFigure.identity());
    EXPECT_NE(figure.identity(), other.identity());
}

} // namespace
} // namespace ortalvin
