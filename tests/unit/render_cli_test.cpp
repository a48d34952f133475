#include "CaseNames.h"
#include "BmpBytes.h"
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Redraw.h"
#include "TestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::rgb32Pixels;
using test::TemporaryDirectory;
using test::writeBytes;

struct ToolRun {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the companion tool in the current directory.
ToolRun render(const std::string& arguments) {
    const std::string command =
        std::string(ORTALVIN_RENDER) + ' ' + arguments + " >stdout.txt 2>stderr.txt";
    const int result = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = contentsOf("stdout.txt");
    run.errors = contentsOf("stderr.txt");
    std::filesystem::remove("stdout.txt");
    std::filesystem::remove("stderr.txt");
    return run;
}

// The window's own redraw, for comparison.
Bitmap redrawn(ExpiryModel model, int percent, const std::filesystem::path& figure,
               SurfaceSize page = {385, 321}) {
    ImageControl image(page.surfaceWidth, page.surfaceHeight);
    redraw(image, percent, model, figure);
    return *image.picture();
}

std::vector<std::uint32_t> pngPixels(const std::filesystem::path& file) {
    const QImage image = QImage(QString::fromStdString(file.string()))
                             .convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
}

Bitmap bandedFigure() {
    // Four bands of a four-colour table, so the plot's colours must be looked up.
    const std::vector<Color> table{{250, 250, 250}, {10, 10, 10}, {120, 130, 140}, {240, 20, 30}};
    Bitmap figure(420, 300, PixelFormat::Indexed4, table);
    for (int y = 0; y < figure.height(); ++y) {
        for (int x = 0; x < figure.width(); ++x) {
            figure.setRawPixel(x, y, static_cast<std::uint32_t>(y / 75));
        }
    }
    return figure;
}

struct ModelCase {
    const char* name;
    ExpiryModel model;
};

class RenderMatchesRedraw : public testing::TestWithParam<ModelCase> {};

TEST_P(RenderMatchesRedraw, onTheWhitePageAndOnAFigure) {
    TemporaryDirectory directory;
    const std::string model = GetParam().name;
    ASSERT_EQ(render("-m " + model + " -p 45 page.png").status, 0);
    const Bitmap page = redrawn(GetParam().model, 45, "absent.bmp");
    EXPECT_EQ(pngPixels("page.png"), rgb32Pixels(page));

    writeBytes("figure.bmp", encodeBmp(bandedFigure()));
    ASSERT_EQ(render("--model=" + model + " --background figure.bmp figure.bmp.png").status, 0);
    EXPECT_EQ(pngPixels("figure.bmp.png"),
              rgb32Pixels(redrawn(GetParam().model, 30, "figure.bmp")));
}

INSTANTIATE_TEST_SUITE_P(RenderTool, RenderMatchesRedraw,
                         testing::Values(ModelCase{"calibrate", Calibrate},
                                         ModelCase{"single", Single},
                                         ModelCase{"uniform", Uniform},
                                         ModelCase{"linear", Linear},
                                         ModelCase{"quarter-circle", QuarterCircle}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(RenderTool, uniformOnTheDefaultPageShowsItsBars) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("-m uniform -p 30 out.png").status, 0);
    const QImage image("out.png");
    ASSERT_EQ(image.size(), QSize(385, 321));
    std::vector<int> bars;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, 25) == qRgb(128, 128, 128)) {
            bars.push_back(x);
        }
    }
    ASSERT_EQ(bars.size(), 30u);
    EXPECT_EQ((std::vector<int>{bars[0], bars[1], bars[2]}), (std::vector<int>{46, 50, 53}));
    EXPECT_EQ(image.pixel(375, 27), qRgb(255, 0, 0)) << "the curve ends at (376, 27)";
}

TEST(RenderTool, usesAfb7FromTheCurrentDirectoryAndKeepsItsFormatInBmp) {
    TemporaryDirectory directory;
    writeBytes("afb7.bmp", encodeBmp(bandedFigure()));
    ASSERT_EQ(render("-m linear OUT.BMP").status, 0);
    EXPECT_EQ(loadBmpFile("OUT.BMP"), redrawn(Linear, 30, "afb7.bmp"));
}

TEST(RenderTool, pageSizeOption) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("--size 770x642 big.png").status, 0);
    EXPECT_EQ(pngPixels("big.png"), rgb32Pixels(redrawn(Single, 30, "absent.bmp", {770, 642})));
}

struct UsageCase {
    const char* name;
    const char* arguments;
    const char* complaint;
};

class RenderUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RenderUsage, isRefusedWithTheUsageAndNothingWritten) {
    TemporaryDirectory directory;
    const ToolRun run = render(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(GetParam().complaint), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("Usage:"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "nothing may be written";
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderUsage,
    testing::Values(UsageCase{"unknownModel", "-m cubic out.png", "unknown model 'cubic'"},
                    UsageCase{"percentZero", "-p 0 out.png", "1 to 100"},
                    UsageCase{"percentTooLarge", "-p 101 out.png", "1 to 100"},
                    UsageCase{"percentNotANumber", "-p 3o out.png", "1 to 100"},
                    UsageCase{"unknownExtension", "out.jpg", ".png or .bmp"},
                    UsageCase{"noOutput", "-m single", "no OUTPUT"},
                    UsageCase{"twoOutputs", "a.png b.png", "only one OUTPUT"},
                    UsageCase{"unknownOption", "--colour red out.png", "colour"},
                    UsageCase{"badSize", "--size 0x10 out.png", "WIDTHxHEIGHT"},
                    UsageCase{"hugeSize", "--size 16385x2 out.png", "WIDTHxHEIGHT"}),
    [](const auto& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    std::vector<std::uint8_t> figure; // written as afb7.bmp
    const char* arguments;
    const char* message;
};

class RenderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RenderFailure, reportsAndWritesNothing) {
    TemporaryDirectory directory;
    writeBytes("afb7.bmp", GetParam().figure);
    const ToolRun run = render(GetParam().arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderFailure,
    testing::Values(
        FailureCase{"invalidFigure", {'B', 'X', 1, 2, 3}, "out.png", "Bitmap image is not valid."},
        FailureCase{"emptyFigure", {}, "out.png", "empty"},
        FailureCase{"missingBackground", {}, "-b missing.bmp out.png", "missing.bmp"},
        FailureCase{"zeroWidthFrame", encodeBmp(Bitmap(52, 100, PixelFormat::Bits24)), "out.png",
                    "Invalid floating point operation."},
        FailureCase{"unwritableOutput", encodeBmp(Bitmap(100, 100, PixelFormat::Bits24)),
                    "no-such-folder/out.png", "no-such-folder/out.png"}),
    [](const auto& info) { return info.param.name; });

TEST(RenderTool, helpAndVersion) {
    TemporaryDirectory directory;
    const ToolRun help = render("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--percent"), std::string::npos);
    const ToolRun version = render("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("ortalvin-render ", 0), 0u) << version.output;
}

} // namespace
} // namespace ortalvin
