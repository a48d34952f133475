#include "BmpBytes.h"
#include "CaseNames.h"
#include "Pictures.h"
#include "RenderRuns.h"
#include "TableRows.h"
#include "TestFiles.h"
#include "cycle/PlotTable.h"
#include "cycle/Redraw.h"
#include "surface/BmpReader.h"
#include "surface/BmpWriter.h"

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace ortalvin {
namespace {

using test::PrintTo;

using test::asNobody;
using test::asText;
using test::bandedFigure;
using test::figureBytes;
using test::figureFile;
using test::namesInTheFolder;
using test::pageBmp;
using test::PausedRun;
using test::redrawn;
using test::render;
using test::rgb32Pixels;
using test::shell;
using test::SmallDisk;
using test::TemporaryDirectory;
using test::ToolRun;
using test::writeBytes;

std::vector<std::uint32_t> pngPixels(const std::filesystem::path& file) {
    const QImage image =
        QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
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
                         testing::Values(ModelCase{"calibrate", ExpiryModel::Calibrate},
                                         ModelCase{"single", ExpiryModel::Single},
                                         ModelCase{"uniform", ExpiryModel::Uniform},
                                         ModelCase{"linear", ExpiryModel::Linear},
                                         ModelCase{"quarter-circle", ExpiryModel::QuarterCircle}),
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

TEST(RenderTool, takesModelAndFormatNamesInAnyCase) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("-m Uniform -p 45 a.png").status, 0);
    ASSERT_EQ(render("--model=QUARTER-CIRCLE -p 45 b.png").status, 0);
    ASSERT_EQ(render("-m LiNeAr -p 45 -f BMP c.out").status, 0);
    EXPECT_EQ(pngPixels("a.png"), rgb32Pixels(redrawn(ExpiryModel::Uniform, 45, "absent.bmp")));
    EXPECT_EQ(pngPixels("b.png"),
              rgb32Pixels(redrawn(ExpiryModel::QuarterCircle, 45, "absent.bmp")));
    EXPECT_EQ(loadBmpFile("c.out"), redrawn(ExpiryModel::Linear, 45, "absent.bmp"));
}

TEST(RenderTool, usesAfb7FromTheCurrentDirectoryAndKeepsItsFormatInBmp) {
    TemporaryDirectory directory;
    writeBytes("afb7.bmp", encodeBmp(bandedFigure()));
    ASSERT_EQ(render("-m linear OUT.BMP").status, 0);
    EXPECT_EQ(loadBmpFile("OUT.BMP"), redrawn(ExpiryModel::Linear, 30, "afb7.bmp"));
}

TEST(RenderTool, pageSizeOption) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("--size 770x642 big.png").status, 0);
    EXPECT_EQ(pngPixels("big.png"),
              rgb32Pixels(redrawn(ExpiryModel::Single, 30, "absent.bmp", {770, 642})));
    ASSERT_EQ(render("--size 32767x2 wide.png").status, 0);
    EXPECT_EQ(pngPixels("wide.png"),
              rgb32Pixels(redrawn(ExpiryModel::Single, 30, "absent.bmp", {32767, 2})));
}

// The help text past its first line, which names the program's own path.
constexpr const char* helpAfterTheUsageLine =
    "Draws an Ortalvin saturation curve over a figure or a white page and writes the picture "
    "to OUTPUT.\n"
    "\n"
    "Options:\n"
    "  -h, --help               Displays help on commandline options.\n"
    "  -v, --version            Displays version information.\n"
    "  -m, --model <NAME>       calibrate | single | uniform | linear |\n"
    "                           quarter-circle (default: single).\n"
    "  -p, --percent <N>        Expiry time in percent of the frame width, 1..100\n"
    "                           (default: 30).\n"
    "  -b, --background <FILE>  The figure to draw on (default: afb7.bmp in the\n"
    "                           current directory when it exists, else a white page).\n"
    "  -s, --size <WxH>         The white page's size when there is no figure\n"
    "                           (default: 385x321).\n"
    "  -f, --format <KIND>      png | bmp, for an OUTPUT such as /dev/stdout\n"
    "                           (default: OUTPUT's extension).\n"
    "  -t, --table <FILE>       Also writes what was drawn to FILE (- for standard\n"
    "                           output), one row per vertex: the frame, the curve,\n"
    "                           the construction lines or the bars.\n"
    "  -d, --decimal-comma      Writes the table with ; between fields and , as the\n"
    "                           decimal mark, as a spreadsheet set to Dutch opens it\n"
    "                           (default: , and .).\n"
    "\n"
    "Arguments:\n"
    "  OUTPUT                   A .png or .bmp file; .bmp keeps the surface's own\n"
    "                           pixel format.\n";

TEST(RenderTool, helpAndVersion) {
    TemporaryDirectory directory;
    for (const char* option : {"--help", "-h"}) {
        const ToolRun help = render(option);
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.errors, "") << option;
        const std::size_t usageLineEnd = help.output.find('\n') + 1;
        EXPECT_TRUE(std::regex_match(help.output.substr(0, usageLineEnd),
                                     std::regex("Usage: .*ortalvin-render \\[options\\] OUTPUT\n")))
            << help.output;
        EXPECT_EQ(help.output.substr(usageLineEnd), helpAfterTheUsageLine) << option;
        EXPECT_NE(help.output.find("--percent"), std::string::npos);
    }
    const ToolRun version = render("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.errors, "");
    EXPECT_EQ(version.output.rfind("ortalvin-render ", 0), 0u) << version.output;
    EXPECT_TRUE(
        std::regex_match(version.output, std::regex("ortalvin-render \\d+\\.\\d+\\.\\d+\n")))
        << version.output;
}

struct UsageCase {
    const char* name;
    const char* arguments;
    const char* complaint; // the whole of it
};

class RenderUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RenderUsage, isRefusedInOneLineWithAPointerToTheHelp) {
    TemporaryDirectory directory;
    const ToolRun run = render(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "ortalvin-render: " + std::string(GetParam().complaint) +
                              "\nTry 'ortalvin-render --help'.\n");
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "nothing may be written";
}

constexpr const char* unknownCubic =
    "unknown model 'cubic' (calibrate, single, uniform, linear or quarter-circle)";

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderUsage,
    testing::Values(
        UsageCase{"unknownModel", "-m cubic out.png", unknownCubic},
        UsageCase{"unknownModelInCapitals", "-m CUBIC out.png",
                  "unknown model 'CUBIC' (calibrate, single, uniform, linear or "
                  "quarter-circle)"},
        // The figure brings its own size, so a page size would be lost.
        UsageCase{"sizeWithAFigure", "-b figure.bmp --size 100x100 out.png",
                  "--size cannot be given with -b: the figure has its own size"},
        UsageCase{"longSizeWithALongFigure", "--size=100x100 --background=figure.bmp out.png",
                  "--size cannot be given with -b: the figure has its own size"},
        UsageCase{"unknownFormat", "-f gif out.png", "the format must be png or bmp, not 'gif'"},
        UsageCase{"noExtensionWithoutAFormat", "/dev/stdout",
                  "the output must be a .png or .bmp file, not '/dev/stdout'"},
        UsageCase{"percentZero", "-p 0 out.png",
                  "the percent must be a whole number from 1 to 100, not '0'"},
        UsageCase{"percentTooLarge", "-p 101 out.png",
                  "the percent must be a whole number from 1 to 100, not '101'"},
        UsageCase{"percentNotANumber", "-p 3o out.png",
                  "the percent must be a whole number from 1 to 100, not '3o'"},
        UsageCase{"unknownExtension", "out.jpg",
                  "the output must be a .png or .bmp file, not 'out.jpg'"},
        UsageCase{"noOutput", "-m single", "no OUTPUT file given"},
        UsageCase{"twoOutputs", "a.png b.png", "only one OUTPUT file may be given"},
        UsageCase{"unknownOption", "--colour red out.png", "Unknown option 'colour'."},
        UsageCase{"missingValue", "-m", "Missing value after '-m'."},
        // The outputs are counted first, their kind is looked at last.
        UsageCase{"outputsBeforeTheModel", "-m cubic", "no OUTPUT file given"},
        UsageCase{"modelBeforeTheExtension", "-m cubic out.jpg", unknownCubic},
        UsageCase{"badSize", "--size 0x10 out.png",
                  "the size must be WIDTHxHEIGHT in pixels, each side 1..32767 and at most "
                  "67108864 pixels in all, not '0x10'"},
        UsageCase{"hugeSize", "--size 32768x1 out.png",
                  "the size must be WIDTHxHEIGHT in pixels, each side 1..32767 and "
                  "at most 67108864 pixels in all, not '32768x1'"},
        UsageCase{"tallSize", "--size 1x32768 out.png",
                  "the size must be WIDTHxHEIGHT in pixels, each side 1..32767 and at most "
                  "67108864 pixels in all, not '1x32768'"},
        UsageCase{"tooManyPixels", "--size 8193x8192 out.png",
                  "the size must be WIDTHxHEIGHT in pixels, each side 1..32767 and at most "
                  "67108864 pixels in all, not '8193x8192'"},
        // Both in one file would mix the picture's bytes and the table's.
        UsageCase{"tableAndOutputBothStandardOutput", "-t - -f png -",
                  "the table and OUTPUT must be two files, not both standard output"},
        UsageCase{"tableToStandardOutputByAnotherName", "--table=/dev/stdout -f png -",
                  "the table and OUTPUT must be two files, not both '/dev/stdout'"},
        UsageCase{"tableIsOutput", "-t out.png out.png",
                  "the table and OUTPUT must be two files, not both 'out.png'"},
        UsageCase{"tableIsOutputByAnotherPath", "--table ./out.png out.png",
                  "the table and OUTPUT must be two files, not both './out.png'"},
        // The form of a table that is not written would be lost.
        UsageCase{"decimalCommaWithoutATable", "-d out.png",
                  "--decimal-comma cannot be given without --table: it is the table's form"}),
    [](const auto& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    std::vector<std::uint8_t> figure; // written as afb7.bmp
    const char* arguments;
    const char* message; // the whole of it
};

class RenderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RenderFailure, reportsAndWritesNothing) {
    TemporaryDirectory directory;
    writeBytes("afb7.bmp", GetParam().figure);
    const ToolRun run = render(GetParam().arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors, "ortalvin-render: " + std::string(GetParam().message) + "\n");
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists("out.png"));
    EXPECT_FALSE(std::filesystem::exists("table.csv"));
    EXPECT_EQ(test::readBytes("afb7.bmp"), GetParam().figure) << "the figure is only read";
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderFailure,
    testing::Values(
        FailureCase{"invalidFigure", {'B', 'X', 1, 2, 3}, "out.png", "Bitmap image is not valid."},
        FailureCase{
            "emptyFigure", {}, "out.png", "the figure is empty (0 x 0 pixels); nothing to write"},
        FailureCase{"missingBackground", {}, "-b missing.bmp out.png", "missing.bmp: no such file"},
        // What a common converter writes for RGB565: no masks where they belong.
        FailureCase{"bitfieldsWithoutTheirMasks",
                    test::BmpFixture{.width = 60,
                                     .height = 40,
                                     .bits = 16,
                                     .compression = 3,
                                     .pixels = std::vector<std::uint8_t>(60 * 2 * 40, 0x1F)}
                        .bytes(),
                    "out.png", "Bitmap image is not valid."},
        FailureCase{"zeroWidthFrame", encodeBmp(Bitmap(52, 100, PixelFormat::Bits24)), "out.png",
                    "Invalid floating point operation."},
        // A plot that fails writes neither the picture nor the table.
        FailureCase{"zeroWidthFrameWithATable", encodeBmp(Bitmap(52, 100, PixelFormat::Bits24)),
                    "-t table.csv out.png", "Invalid floating point operation."},
        FailureCase{"unwritableOutput", encodeBmp(Bitmap(100, 100, PixelFormat::Bits24)),
                    "no-such-folder/out.png",
                    "cannot write no-such-folder/out.png: No such file or directory."}),
    [](const auto& info) { return info.param.name; });

// Enough for the tool to start, not for a page of 2^26 pixels of 4 bytes.
constexpr std::size_t addressSpaceLimit = std::size_t{160} << 20;

// AddressSanitizer reserves terabytes of address space for its shadow memory
// as the program starts, so it cannot run under a limit on its address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool builtWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool builtWithAddressSanitizer = true;
#else
constexpr bool builtWithAddressSanitizer = false;
#endif
#else
constexpr bool builtWithAddressSanitizer = false;
#endif

enum class Runner { AsIs, Unprivileged, ShortOfMemory };

struct RefusalCase {
    const char* name;
    std::function<void()> setUp; // in the current directory
    const char* arguments;
    Runner runner;
    const char* errors; // the whole of standard error
};

class RenderRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RenderRefusal, exitsWithStatus1TheMessageAndNoOutput) {
    const RefusalCase& row = GetParam();
    TemporaryDirectory directory;
    row.setUp();
    ASSERT_FALSE(HasFatalFailure());
    // A figure that blocked the reader would otherwise hang the test.
    std::string wrapper = "timeout 60 ";
    if (row.runner == Runner::Unprivileged && ::geteuid() == 0) {
        // Nobody may enter the directory and could write the output there.
        std::filesystem::permissions(directory.path(), std::filesystem::perms::all);
        if (std::system((asNobody + "test -x .").c_str()) != 0) {
            GTEST_SKIP() << "cannot run as nobody in " << directory.path()
                         << ", and root reads any file";
        }
        wrapper += asNobody;
    }
    if (row.runner == Runner::ShortOfMemory) {
        if (builtWithAddressSanitizer) {
            GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
        }
#if defined(ORTALVIN_RENDER_UNDER_QEMU)
        // A limit on the emulator's process would bind QEMU's own code cache
        // and stop it before the tool starts; QEMU bounds the tool's address
        // space instead.
        wrapper = "QEMU_RESERVED_VA=" + std::to_string(addressSpaceLimit) + ' ' + wrapper;
#else
        wrapper = "prlimit --as=" + std::to_string(addressSpaceLimit) + " -- " + wrapper;
#endif
    }
    const ToolRun run = render(row.arguments, wrapper);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, row.errors);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists("out.png"));
    // Lets everything made unreachable be removed again.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
}

void makeSocket(const char* name) {
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string(name).copy(address.sun_path, sizeof(address.sun_path) - 1);
    // The socket file stays when the socket is closed.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(socketFd);
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderRefusal,
    testing::Values(
        RefusalCase{"missingFile", [] {}, "-b missing.bmp out.png", Runner::AsIs,
                    "ortalvin-render: missing.bmp: no such file\n"},
        RefusalCase{"directory", [] { std::filesystem::create_directory("figure.bmp"); },
                    "-b figure.bmp out.png", Runner::AsIs,
                    "ortalvin-render: Cannot open file figure.bmp.\n"},
        RefusalCase{"fifo", [] { ASSERT_EQ(::mkfifo("fifo.bmp", 0600), 0); }, "-b fifo.bmp out.png",
                    Runner::AsIs, "ortalvin-render: Cannot open file fifo.bmp.\n"},
        RefusalCase{"socket", [] { makeSocket("socket.bmp"); }, "-b socket.bmp out.png",
                    Runner::AsIs, "ortalvin-render: Cannot open file socket.bmp.\n"},
        RefusalCase{"device", [] {}, "-b /dev/null out.png", Runner::AsIs,
                    "ortalvin-render: Cannot open file /dev/null.\n"},
        RefusalCase{"unreadableFile",
                    [] {
                        writeBytes("locked.bmp", encodeBmp(Bitmap(10, 10, PixelFormat::Bits24)));
                        std::filesystem::permissions("locked.bmp", std::filesystem::perms::none);
                    },
                    "-b locked.bmp out.png", Runner::Unprivileged,
                    "ortalvin-render: Cannot open file locked.bmp.\n"},
        RefusalCase{"fileInASealedDirectory",
                    [] {
                        std::filesystem::create_directory("sealed");
                        writeBytes("sealed/figure.bmp",
                                   encodeBmp(Bitmap(10, 10, PixelFormat::Bits24)));
                        std::filesystem::permissions("sealed", std::filesystem::perms::none);
                    },
                    "-b sealed/figure.bmp out.png", Runner::Unprivileged,
                    "ortalvin-render: Cannot open file sealed/figure.bmp.\n"},
        RefusalCase{"outputInASealedDirectory",
                    [] {
                        std::filesystem::create_directory("sealed");
                        std::filesystem::permissions("sealed", std::filesystem::perms::none);
                    },
                    "--size 60x40 sealed/out.png", Runner::Unprivileged,
                    "ortalvin-render: cannot write sealed/out.png: Permission denied.\n"},
        RefusalCase{"outOfMemory", [] {}, "--size 8192x8192 out.png", Runner::ShortOfMemory,
                    "ortalvin-render: Out of memory.\n"},
        // 60 bytes for a picture of 192 MiB: the missing pixels are found
        // before the picture is made, so there is no allocation to fail.
        RefusalCase{"shortFigureUnderALimit",
                    [] {
                        writeBytes("short.bmp", test::BmpFixture{.width = 32767,
                                                                 .height = 2048,
                                                                 .bits = 24,
                                                                 .pixels = {0, 0, 0, 0, 0, 0}}
                                                    .bytes());
                    },
                    "-b short.bmp out.png", Runner::ShortOfMemory,
                    "ortalvin-render: Stream read error.\n"}),
    [](const auto& info) { return info.param.name; });

// `text` with each "@" replaced by the current directory.
std::string inDirectory(std::string text) {
    const std::string directory = std::filesystem::current_path().string();
    for (std::size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + directory.size())) {
        text.replace(at, 1, directory);
    }
    return text;
}

struct OutputCase {
    const char* name;
    std::function<void()> setUp; // in the current directory, beside the figure
    const char* arguments;       // "@" stands for the current directory
    int status;
    const char* errors;               // the whole of standard error, "@" as above
    std::function<void()> holdsAfter; // checks what the output path holds after the run
};

class RenderOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(RenderOutput, isWrittenOnlyWhereItMayBe) {
    const OutputCase& row = GetParam();
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    row.setUp();
    ASSERT_FALSE(HasFatalFailure());
    const ToolRun run = render(inDirectory(row.arguments), "timeout 60 ");
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.errors, inDirectory(row.errors));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(test::readBytes(figureFile), figureBytes()) << "the figure is only read";
    row.holdsAfter();
}

// A node like /dev/full, made here so that no system device is ever at stake.
void makeFullDevice(const char* name) {
    if (::mknod(name, S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (root may)";
    }
}

bool isCharacterDevice(const char* name) {
    return std::filesystem::is_character_file(std::filesystem::status(name));
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderOutput,
    testing::Values(
        OutputCase{"theFigureItself", [] {}, "-m calibrate -p 100 -b figure.bmp figure.bmp", 1,
                   "ortalvin-render: cannot write figure.bmp: it is the figure being drawn on.\n",
                   [] {}},
        OutputCase{"theFigureByAnotherPath", [] {}, "-b ./figure.bmp @/figure.bmp", 1,
                   "ortalvin-render: cannot write @/figure.bmp: it is the figure being drawn "
                   "on.\n",
                   [] {}},
        OutputCase{"aSymbolicLinkToTheFigure",
                   [] { std::filesystem::create_symlink(figureFile, "link.bmp"); },
                   "-b figure.bmp link.bmp", 1,
                   "ortalvin-render: cannot write link.bmp: it is the figure being drawn on.\n",
                   [] { EXPECT_TRUE(std::filesystem::is_symlink("link.bmp")); }},
        OutputCase{"aHardLinkToTheFigure",
                   [] { std::filesystem::create_hard_link(figureFile, "hard.bmp"); },
                   "-b figure.bmp hard.bmp", 1,
                   "ortalvin-render: cannot write hard.bmp: it is the figure being drawn on.\n",
                   [] { EXPECT_EQ(std::filesystem::hard_link_count(figureFile), 2u); }},
        OutputCase{"theFigureFoundInTheFolder",
                   [] { std::filesystem::copy_file(figureFile, "afb7.bmp"); }, "-m linear afb7.bmp",
                   1, "ortalvin-render: cannot write afb7.bmp: it is the figure being drawn on.\n",
                   [] { EXPECT_EQ(test::readBytes("afb7.bmp"), figureBytes()); }},
        OutputCase{"aDeviceIsWrittenInPlaceAndKeepsItsReason",
                   [] {
                       makeFullDevice("node");
                       std::filesystem::create_symlink("node", "full.bmp");
                   },
                   "--size 60x40 full.bmp", 1,
                   "ortalvin-render: cannot write full.bmp: No space left on device.\n",
                   [] { EXPECT_TRUE(isCharacterDevice("node")) << "the node is still a device"; }},
        OutputCase{"aDirectory", [] { std::filesystem::create_directory("out.bmp"); },
                   "--size 60x40 out.bmp", 1,
                   "ortalvin-render: cannot write out.bmp: it is neither a regular file nor a "
                   "character device or FIFO.\n",
                   [] { EXPECT_TRUE(std::filesystem::is_empty("out.bmp")); }},
        OutputCase{"aSocket", [] { makeSocket("out.bmp"); }, "--size 60x40 out.bmp", 1,
                   "ortalvin-render: cannot write out.bmp: it is neither a regular file nor a "
                   "character device or FIFO.\n",
                   [] { EXPECT_TRUE(std::filesystem::is_socket("out.bmp")); }},
        OutputCase{"aSymbolicLinkToAnotherFileReplacesThatFileAndStays",
                   [] {
                       writeBytes("target.bmp", {'o', 'l', 'd'});
                       std::filesystem::create_symlink("target.bmp", "link.bmp");
                   },
                   "--size 60x40 link.bmp", 0, "",
                   [] {
                       EXPECT_TRUE(std::filesystem::is_symlink("link.bmp"));
                       EXPECT_EQ(test::readBytes("target.bmp"), pageBmp({60, 40}));
                   }},
        // As cp does: a link to nothing could lead anywhere.
        OutputCase{"aSymbolicLinkToNoFileIsRefused",
                   [] { std::filesystem::create_symlink("nowhere.bmp", "link.bmp"); },
                   "--size 60x40 link.bmp", 1,
                   "ortalvin-render: cannot write link.bmp: it is a symbolic link to no file.\n",
                   [] {
                       EXPECT_TRUE(std::filesystem::is_symlink("link.bmp"));
                       EXPECT_FALSE(std::filesystem::exists("nowhere.bmp"));
                   }},
        // The table's file is judged as OUTPUT is, and neither is written.
        OutputCase{"aTableThatIsTheFigure", [] {}, "-b figure.bmp -t figure.bmp out.png", 1,
                   "ortalvin-render: cannot write figure.bmp: it is the figure being drawn on.\n",
                   [] { EXPECT_FALSE(std::filesystem::exists("out.png")); }},
        OutputCase{"aTableThatIsALinkToTheFigure",
                   [] { std::filesystem::create_symlink(figureFile, "link.csv"); },
                   "-b figure.bmp -t link.csv out.png", 1,
                   "ortalvin-render: cannot write link.csv: it is the figure being drawn on.\n",
                   [] { EXPECT_FALSE(std::filesystem::exists("out.png")); }},
        OutputCase{"aTableThatIsADirectory", [] { std::filesystem::create_directory("t.csv"); },
                   "--size 60x40 -t t.csv out.bmp", 1,
                   "ortalvin-render: cannot write t.csv: it is neither a regular file nor a "
                   "character device or FIFO.\n",
                   [] {
                       EXPECT_TRUE(std::filesystem::is_empty("t.csv"));
                       EXPECT_FALSE(std::filesystem::exists("out.bmp"));
                   }},
        OutputCase{
            "aTableThatIsAHardLinkToOutput",
            [] {
                writeBytes("out.bmp", {'o', 'l', 'd'});
                std::filesystem::create_hard_link("out.bmp", "t.csv");
            },
            "--size 60x40 -t t.csv out.bmp", 2,
            "ortalvin-render: the table and OUTPUT must be two files, not both 't.csv'\n"
            "Try 'ortalvin-render --help'.\n",
            [] {
                EXPECT_EQ(test::readBytes("out.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
            }},
        OutputCase{"aRegularFileIsReplacedWhole",
                   [] { writeBytes("out.bmp", std::vector<std::uint8_t>(100000, 7)); },
                   "--size 60x40 out.bmp", 0, "",
                   [] {
                       EXPECT_EQ(test::readBytes("out.bmp"), pageBmp({60, 40}));
                   }}),
    [](const auto& info) { return info.param.name; });

TEST(RenderTool, writesToStandardOutput) {
    TemporaryDirectory directory;
    const ToolRun run = render("--size 60x40 -f bmp /dev/stdout");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<std::uint8_t> expected = pageBmp({60, 40});
    EXPECT_EQ(run.output, std::string(expected.begin(), expected.end()));
}

// Standard output is written where it stands, whatever it is: a file opened
// for appending keeps what it held, and what follows the tool is kept too.
TEST(RenderTool, writesStandardOutputInPlaceByAnyName) {
    TemporaryDirectory directory;
    const std::string picture = asText(pageBmp({60, 40}));
    const std::string tool = std::string(ORTALVIN_RENDER) + " --size 60x40 -f bmp ";
    for (const char* name : {"/dev/stdout", "-", "/proc/self/fd/1"}) {
        writeBytes("f.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
        ASSERT_EQ(shell(tool + name + " >>f.txt"), 0) << name;
        EXPECT_EQ(asText(test::readBytes("f.txt")), "hello\n" + picture) << name;
        ASSERT_EQ(shell("{ " + tool + name + "; echo after; } >g.txt"), 0) << name;
        EXPECT_EQ(asText(test::readBytes("g.txt")), picture + "after\n") << name;
    }
}

TEST(RenderTool, standardOutputThatIsTheFigureIsRefused) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    EXPECT_EQ(shell(std::string(ORTALVIN_RENDER) + " -b figure.bmp -f bmp - >>figure.bmp"), 1);
    EXPECT_EQ(test::readBytes(figureFile), figureBytes());
}

// Names are bytes: one that is not UTF-8 is used and told as it is.
TEST(RenderTool, takesNamesAsTheirBytes) {
    TemporaryDirectory directory;
    const ToolRun missing = render("-b 'caf\xe9.bmp' out.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "ortalvin-render: caf\xe9.bmp: no such file\n");
    writeBytes("caf\xe9.bmp", figureBytes());
    ASSERT_EQ(render("-b 'caf\xe9.bmp' 'out\xe9.bmp'").status, 0);
    EXPECT_EQ(loadBmpFile("out\xe9.bmp"), redrawn(ExpiryModel::Single, 30, "caf\xe9.bmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              2)
        << "no other name was written";
}

TEST(RenderTool, writesIntoAFifoInPlace) {
    TemporaryDirectory directory;
    ASSERT_EQ(::mkfifo("out.bmp", 0600), 0);
    std::vector<std::uint8_t> received;
    std::thread reader([&received] {
        std::ifstream in("out.bmp", std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const ToolRun run = render("--size 60x40 out.bmp", "timeout 60 ");
    // Ends the reader's wait should the tool never have opened the FIFO.
    const int unblock = ::open("out.bmp", O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) {
        ::close(unblock);
    }
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(received, pageBmp({60, 40}));
    EXPECT_TRUE(std::filesystem::is_fifo("out.bmp"));
}

TEST(RenderTool, aFullDiskGivesTheSystemsReasonAndKeepsTheOldFile) {
    TemporaryDirectory directory;
    SmallDisk disk("disk");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (root may)";
    }
    writeBytes("disk/x.bmp", {'o', 'l', 'd'});
    const ToolRun run = render("--size 2000x2000 disk/x.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ortalvin-render: cannot write disk/x.bmp: No space left on device.\n");
    EXPECT_EQ(test::readBytes("disk/x.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("disk"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

// An OUTPUT that becomes a link to the figure after the tool has looked at
// it is refused where it is replaced.
TEST(RenderRace, anOutputThatBecomesALinkToTheFigureIsRefused) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    writeBytes("o.bmp", {'o', 'l', 'd'});
    PausedRun tool("figure-opened", "-b figure.bmp o.bmp");
    ASSERT_TRUE(tool.reached());
    std::filesystem::remove("o.bmp");
    std::filesystem::create_symlink(figureFile, "o.bmp");
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "ortalvin-render: cannot write o.bmp: it is the figure being drawn on.\n");
    EXPECT_EQ(test::readBytes(figureFile), figureBytes()) << "the figure is only read";
    EXPECT_TRUE(std::filesystem::is_symlink("o.bmp"));
}

// The figure is read from the file the tool opened: one that vanishes after
// that is still drawn on, never swapped for a white page.
TEST(RenderRace, aFigureRemovedAfterItWasOpenedIsStillDrawnOn) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    const Bitmap expected = redrawn(ExpiryModel::Linear, 30, figureFile);
    PausedRun tool("figure-opened", "-m linear -b figure.bmp out.bmp");
    ASSERT_TRUE(tool.reached());
    std::filesystem::remove(figureFile);
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(loadBmpFile("out.bmp"), expected);
}

// A figure that becomes a FIFO just before it is opened is refused at once,
// not waited on.
TEST(RenderRace, aFigureThatBecomesAFifoIsRefusedAtOnce) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    PausedRun tool("figure-open", "-b figure.bmp out.png", "timeout 20");
    ASSERT_TRUE(tool.reached());
    std::filesystem::remove(figureFile);
    ASSERT_EQ(::mkfifo(figureFile.c_str(), 0600), 0);
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ortalvin-render: Cannot open file figure.bmp.\n");
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

// A replacement that fails at the last step says so and keeps the old file.
TEST(RenderRace, anOutputThatCannotBeReplacedAtTheEndIsAFailure) {
    TemporaryDirectory directory;
    writeBytes("o.bmp", {'o', 'l', 'd'});
    PausedRun tool("output-written", "--size 60x40 o.bmp");
    ASSERT_TRUE(tool.reached());
    std::filesystem::rename("o.bmp", "kept.bmp");
    std::filesystem::create_directory("o.bmp");
    writeBytes("o.bmp/inside", {});
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ortalvin-render: cannot write o.bmp: Is a directory.\n");
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"kept.bmp", "o.bmp"}))
        << "no temporary file is left behind";
}

// A replaced OUTPUT is a new file: it keeps the old one's read, write and
// execute permissions, while another hard link to the old file keeps the old
// picture.
TEST(RenderTool, replacingKeepsThePermissionsAndNotOtherLinks) {
    for (const auto mode : {std::filesystem::perms(0604), std::filesystem::perms(0755)}) {
        TemporaryDirectory directory;
        writeBytes("out.bmp", {'o', 'l', 'd'});
        std::filesystem::permissions("out.bmp", mode);
        std::filesystem::create_hard_link("out.bmp", "other.bmp");
        ASSERT_EQ(render("--size 60x40 out.bmp").status, 0);
        EXPECT_EQ(test::readBytes("out.bmp"), pageBmp({60, 40}));
        EXPECT_EQ(std::filesystem::status("out.bmp").permissions(), mode);
        EXPECT_EQ(test::readBytes("other.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

// Nor is it the old file's owner's, nor does it carry its extended attributes.
TEST(RenderTool, replacingMakesANewFileOfTheUserWithoutTheOldAttributes) {
    TemporaryDirectory directory;
    writeBytes("out.bmp", {'o', 'l', 'd'});
    if (::setxattr("out.bmp", "user.note", "x", 1, 0) != 0) {
        GTEST_SKIP() << "this file system keeps no extended attributes of users";
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("out.bmp", 65534, 65534), 0);
    }
    ASSERT_EQ(render("--size 60x40 out.bmp").status, 0);
    EXPECT_LT(::getxattr("out.bmp", "user.note", nullptr, 0), 0);
    struct stat status {};
    ASSERT_EQ(::stat("out.bmp", &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
}

// As cp does, an existing file the user may write, in a folder they may not,
// is written in place.
TEST(RenderTool, aWritableFileInALockedFolderIsWrittenInPlace) {
    TemporaryDirectory directory;
    std::filesystem::create_directory("locked");
    writeBytes("locked/out.bmp", {'o', 'l', 'd'});
    std::string wrapper;
    if (::geteuid() == 0) {
        std::filesystem::permissions(directory.path(), std::filesystem::perms::all);
        std::filesystem::permissions("locked", std::filesystem::perms(0755));
        std::filesystem::permissions("locked/out.bmp", std::filesystem::perms(0666));
        if (std::system((asNobody + "test -x .").c_str()) != 0) {
            GTEST_SKIP() << "cannot run as nobody in " << directory.path();
        }
        wrapper = asNobody;
    } else {
        std::filesystem::permissions("locked", std::filesystem::perms(0555));
    }
    const ToolRun run = render("--size 60x40 locked/out.bmp", wrapper);
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(test::readBytes("locked/out.bmp"), pageBmp({60, 40}));
}

// A limit on the file's size stands in for a full disk wherever nothing can
// be mounted: the write fails with the system's reason, and the old file is
// kept with no temporary file left.
TEST(RenderTool, aFileSizeLimitGivesTheSystemsReasonAndKeepsTheOldFile) {
    TemporaryDirectory directory;
    writeBytes("x.bmp", {'o', 'l', 'd'});
    const ToolRun run = render("--size 2000x2000 x.bmp", "prlimit --fsize=100000 -- ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ortalvin-render: cannot write x.bmp: File too large.\n");
    EXPECT_EQ(test::readBytes("x.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"x.bmp"}));
}

// The layers' own table of the plot the tool draws, as the page's module
// makes it too.
std::string layersTable(ExpiryModel model, int percent, std::optional<Bitmap> figure,
                        DecimalMark mark = DecimalMark::Point) {
    ImageControl image;
    PlotRecord record;
    redraw(image, percent, model, std::move(figure), &record);
    return plotTable(record, mark);
}

TEST(RenderTable, isTheLayersTableOfWhatWasDrawn) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("-m uniform -t uniform.csv uniform.png").status, 0);
    EXPECT_EQ(asText(test::readBytes("uniform.csv")),
              layersTable(ExpiryModel::Uniform, 30, std::nullopt));
    ASSERT_EQ(render("-m single -p 45 --table=single.csv --decimal-comma single.bmp").status, 0);
    EXPECT_EQ(asText(test::readBytes("single.csv")),
              layersTable(ExpiryModel::Single, 45, std::nullopt, DecimalMark::Comma));

    writeBytes(figureFile, figureBytes());
    const ToolRun onAFigure = render("-m linear -b figure.bmp -t - out.png");
    EXPECT_EQ(onAFigure.status, 0);
    EXPECT_EQ(onAFigure.errors, "");
    EXPECT_EQ(onAFigure.output, layersTable(ExpiryModel::Linear, 30, bandedFigure()));
}

TEST(RenderTable, namesTheFiguresFrame) {
    TemporaryDirectory directory;
    writeBytes(figureFile, encodeBmp(Bitmap(445, 467, PixelFormat::Bits24)));
    const ToolRun run = render("-m calibrate -b figure.bmp -t - out.png");
    ASSERT_EQ(run.status, 0);
    const std::vector<test::TableRow> rows = test::tableRows(run.output);
    EXPECT_EQ(
        test::rowsOfKind(rows, "frame"),
        (std::vector<test::TableRow>{{"frame", 0, 0, 0, 43, 400}, {"frame", 1, 1, 1, 436, 25}}));
    EXPECT_EQ(test::rowsOfKind(rows, "curve").size(), 394u);
}

std::vector<test::TableRow> tableRowsOf(const std::filesystem::path& file) {
    return test::tableRows(asText(test::readBytes(file)));
}

// Each vertex is drawn to by its line and not drawn by it, so the next
// line starts there: every vertex of the curve but the last shows red.
class RenderTableOfModel : public testing::TestWithParam<ModelCase> {};

TEST_P(RenderTableOfModel, hasEveryCurveVertexButTheLastRedInThePicture) {
    TemporaryDirectory directory;
    const std::string model = GetParam().name;
    ASSERT_EQ(render("-m " + model + " -t png.csv out.png").status, 0);
    ASSERT_EQ(render("-m " + model + " -t bmp.csv out.bmp").status, 0);
    EXPECT_EQ(test::readBytes("png.csv"), test::readBytes("bmp.csv"));
    const QImage png("out.png");
    const Bitmap bmp = loadBmpFile("out.bmp");
    const std::vector<test::TableRow> curve = test::rowsOfKind(tableRowsOf("png.csv"), "curve");
    ASSERT_EQ(curve.size(), 334u);
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        EXPECT_EQ(png.pixel(curve[i].x, curve[i].y), qRgb(255, 0, 0)) << "column " << i;
        EXPECT_EQ(bmp.pixel(curve[i].x, curve[i].y), clRed) << "column " << i;
    }
    EXPECT_EQ(png.pixel(curve.back().x, curve.back().y), qRgb(255, 255, 255));
    EXPECT_EQ(bmp.pixel(curve.back().x, curve.back().y), clWhite);
}

// Single's tangent leaves the corner along the curve, gray over red; the
// next test holds its rows against the picture.
INSTANTIATE_TEST_SUITE_P(RenderTool, RenderTableOfModel,
                         testing::Values(ModelCase{"calibrate", ExpiryModel::Calibrate},
                                         ModelCase{"uniform", ExpiryModel::Uniform},
                                         ModelCase{"linear", ExpiryModel::Linear},
                                         ModelCase{"quarter-circle", ExpiryModel::QuarterCircle}),
                         [](const auto& info) { return std::to_string(info.index); });

// The lines the rows name, drawn on the background as the plot draws them:
// the curve in red from the frame's lower left, then the gray lines.
Bitmap drawnFromTheRows(Bitmap background, const std::vector<test::TableRow>& rows) {
    Canvas canvas(background);
    const std::vector<test::TableRow> frame = test::rowsOfKind(rows, "frame");
    canvas.pen.color = clRed;
    canvas.moveTo(frame[0].x, frame[0].y);
    for (const test::TableRow& vertex : test::rowsOfKind(rows, "curve")) {
        canvas.lineTo(vertex.x, vertex.y);
    }
    canvas.pen.color = clGray;
    for (const char* line : {"tangent", "level"}) {
        const std::vector<test::TableRow> vertices = test::rowsOfKind(rows, line);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (i == 0) {
                canvas.moveTo(vertices[i].x, vertices[i].y);
            } else {
                canvas.lineTo(vertices[i].x, vertices[i].y);
            }
        }
    }
    for (const test::TableRow& bar : test::rowsOfKind(rows, "bar")) {
        canvas.moveTo(bar.x, frame[1].y);
        canvas.lineTo(bar.x, bar.y);
    }
    return background;
}

// The rows agree with the picture pixel for pixel, on the white page and on
// a figure with a colour table.
TEST_P(RenderMatchesRedraw, isTheTableOfItsPicture) {
    TemporaryDirectory directory;
    const std::string model = GetParam().name;
    ASSERT_EQ(render("-m " + model + " -p 45 -t page.csv page.png").status, 0);
    EXPECT_EQ(pngPixels("page.png"),
              rgb32Pixels(drawnFromTheRows(test::whitePage({385, 321}), tableRowsOf("page.csv"))));

    writeBytes(figureFile, figureBytes());
    ASSERT_EQ(render("-m " + model + " -b figure.bmp -t figure.csv figure.png").status, 0);
    EXPECT_EQ(pngPixels("figure.png"),
              rgb32Pixels(drawnFromTheRows(bandedFigure(), tableRowsOf("figure.csv"))));
}

// Both files are written before either takes its name, the picture first:
// while the picture waits to take its own, the table's temporary file holds
// the whole table, and the table takes its name after the picture's.
TEST(RenderRace, theTableIsWrittenBeforeThePictureTakesItsName) {
    TemporaryDirectory directory;
    ImageControl page(60, 40);
    PlotRecord record;
    redraw(page, 30, ExpiryModel::Single, std::nullopt, &record);
    const std::string table = plotTable(record);
    const auto isTemporaryTable = [](const std::string& name) {
        return name.starts_with(".t.csv.");
    };
    PausedRun tool("output-written", "--size 60x40 -t t.csv o.bmp",
                   "ORTALVIN_TEST_AVOID=unnamed-temporary");
    ASSERT_TRUE(tool.reached());
    const std::vector<std::string> beforeThePicture = namesInTheFolder();
    EXPECT_EQ(std::ranges::count(beforeThePicture, "o.bmp"), 0);
    EXPECT_EQ(std::ranges::count(beforeThePicture, "t.csv"), 0);
    const auto temporaryTable = std::ranges::find_if(beforeThePicture, isTemporaryTable);
    ASSERT_NE(temporaryTable, beforeThePicture.end());
    EXPECT_EQ(asText(test::readBytes(*temporaryTable)), table);

    tool.letGo();
    ASSERT_TRUE(tool.reached());
    const std::vector<std::string> beforeTheTable = namesInTheFolder();
    EXPECT_EQ(std::ranges::count(beforeTheTable, "o.bmp"), 1);
    EXPECT_EQ(std::ranges::count(beforeTheTable, "t.csv"), 0);
    EXPECT_EQ(std::ranges::count_if(beforeTheTable, isTemporaryTable), 1);

    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(asText(test::readBytes("t.csv")), table);
    EXPECT_EQ(test::readBytes("o.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"o.bmp", "t.csv"}));
}

} // namespace
} // namespace ortalvin
