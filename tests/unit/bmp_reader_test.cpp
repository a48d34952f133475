#include "BmpBytes.h"
#include "BmpCorpus.h"
#include "TestFiles.h"
#include "surface/BmpReader.h"
#include "surface/ByteSource.h"
#include "surface/Error.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace ortalvin::test {
namespace {

using Rows = std::vector<std::vector<std::uint32_t>>;

std::vector<Color> grays(int count) {
    std::vector<Color> table;
    for (int i = 0; i < count; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 10);
        table.push_back({level, level, level});
    }
    return table;
}

// The bitmap with the given raw values, top row first.
Bitmap withRows(Bitmap bitmap, const Rows& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            bitmap.setRawPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                               rows[y][x]);
        }
    }
    return bitmap;
}

Bitmap indexed8(const Rows& rows, std::vector<Color> table) {
    return withRows(Bitmap(static_cast<std::int32_t>(rows[0].size()),
                           static_cast<std::int32_t>(rows.size()), PixelFormat::Indexed8,
                           std::move(table)),
                    rows);
}

// The raw values of an indexed picture as a file stores them: the bottom row
// first, the most significant bits first, each row padded to 4 bytes.
Bytes storedRows(const Bitmap& bitmap) {
    const auto bits = static_cast<std::size_t>(bitsPerPixel(bitmap.format()));
    const auto width = static_cast<std::size_t>(bitmap.width());
    const auto height = static_cast<std::size_t>(bitmap.height());
    const std::size_t rowBytes = (width * bits + 31) / 32 * 4;
    Bytes out(rowBytes * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t start = (height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t raw =
                bitmap.rawPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            const std::size_t bit = x * bits;
            out[start + bit / 8] |= static_cast<std::uint8_t>(raw << (8 - bits - bit % 8));
        }
    }
    return out;
}

Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

struct ReadCase {
    std::string description;
    Bytes bytes;
    Bitmap expected;
};

TEST(BmpReader, ReadsEachLayoutToRawValuesWithTheTopRowFirst) {
    const ChannelMasks rgb565{0xF800, 0x07E0, 0x001F};
    const std::vector<ReadCase> cases = {
        {"zero bytes give the empty picture", {}, Bitmap{}},
        {"1-bit rows are stored bottom-up, most significant bit first, padded to 4 bytes",
         BmpFixture{.width = 10,
                    .height = 2,
                    .bits = 1,
                    .table = {clBlack, clWhite},
                    .pixels = {0x40, 0x40, 0, 0, 0xB0, 0xC0, 0, 0}}
             .bytes(),
         withRows(Bitmap(10, 2, PixelFormat::Indexed1, {clBlack, clWhite}),
                  {{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}})},
        {"4-bit pixels take the high nibble first",
         BmpFixture{.width = 3,
                    .height = 2,
                    .bits = 4,
                    .colorsUsed = 3,
                    .table = grays(3),
                    .pixels = {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0}}
             .bytes(),
         withRows(Bitmap(3, 2, PixelFormat::Indexed4, grays(3)), {{2, 1, 0}, {0, 1, 2}})},
        {"a negative height stores the rows top-down",
         BmpFixture{.width = 3,
                    .height = -2,
                    .colorsUsed = 7,
                    .table = grays(7),
                    .pixels = {1, 2, 3, 0, 4, 5, 6, 0}}
             .bytes(),
         indexed8({{1, 2, 3}, {4, 5, 6}}, grays(7))},
        {"16 bits without bitfields are 5-5-5",
         BmpFixture{.width = 2, .bits = 16, .pixels = {0x00, 0x7C, 0x1F, 0x00}}.bytes(),
         withRows(Bitmap(2, 1, PixelFormat::Bits16, defaultMasks(PixelFormat::Bits16)),
                  {{0x7C00, 0x001F}})},
        {"bitfields masks follow a 40-byte header",
         BmpFixture{.width = 2,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = {0x00, 0xF8, 0xE0, 0x07}}
             .bytes(),
         withRows(Bitmap(2, 1, PixelFormat::Bits16, rgb565), {{0xF800, 0x07E0}})},
        {"bitfields masks are found after the header even when the offset is 0",
         BmpFixture{.width = 2,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixelOffset = 0,
                    .pixels = {0x00, 0xF8, 0xE0, 0x07}}
             .bytes(),
         withRows(Bitmap(2, 1, PixelFormat::Bits16, rgb565), {{0xF800, 0x07E0}})},
        {"bitfields masks inside a 52-byte header",
         BmpFixture{.headerSize = 52,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0x0F00, 0x00F0, 0x000F},
                    .pixels = {0x34, 0x12, 0, 0}}
             .bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Bits16, ChannelMasks{0x0F00, 0x00F0, 0x000F}),
                  {{0x1234}})},
        {"bitfields masks inside a 124-byte header; the alpha mask is ignored",
         BmpFixture{.headerSize = 124,
                    .bits = 32,
                    .compression = 3,
                    .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                    .pixels = {1, 2, 3, 4}}
             .bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Bits32, ChannelMasks{0xFF, 0xFF00, 0xFF0000}),
                  {{0x04030201}})},
        {"ALPHABITFIELDS after a 40-byte header has four masks before the pixels",
         BmpFixture{.bits = 32,
                    .compression = 6,
                    .masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
                    .pixelOffset = 0,
                    .pixels = {1, 2, 3, 4}}
             .bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Bits32, ChannelMasks{0xFF00, 0xFF0000, 0xFF000000}),
                  {{0x04030201}})},
        {"24 bits are stored blue, green, red and held as 0xRRGGBB",
         BmpFixture{.width = 2, .bits = 24, .pixels = {0x03, 0x02, 0x01, 0x30, 0x20, 0x10, 0, 0}}
             .bytes(),
         withRows(Bitmap(2, 1, PixelFormat::Bits24), {{0x010203, 0x102030}})},
        {"32 bits without bitfields are 8-8-8 and keep the unused byte",
         BmpFixture{.height = 2, .bits = 32, .pixels = {3, 2, 1, 0xFF, 4, 5, 6, 0}}.bytes(),
         withRows(Bitmap(1, 2, PixelFormat::Bits32, defaultMasks(PixelFormat::Bits32)),
                  {{0x00060504}, {0xFF010203}})},
        {"the OS/2 core header has 16-bit sides and 3-byte table entries",
         BmpFixture{.headerSize = 12,
                    .width = 2,
                    .bits = 1,
                    .table = {{1, 2, 3}, {4, 5, 6}},
                    .pixels = {0x80, 0, 0, 0}}
             .bytes(),
         withRows(Bitmap(2, 1, PixelFormat::Indexed1, {{1, 2, 3}, {4, 5, 6}}), {{1, 0}})},
        {"the OS/2 two-part header starts like the 40-byte one",
         BmpFixture{.headerSize = 64,
                    .width = 2,
                    .colorsUsed = 2,
                    .table = grays(2),
                    .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1, 0}}, grays(2))},
        {"a 108-byte header with an 8-bit table",
         BmpFixture{.headerSize = 108, .colorsUsed = 2, .table = grays(2), .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(readBmp(c.bytes), c.expected);
    }
}

TEST(BmpReader, ToleratesUntrustedFieldsAndShortTables) {
    const std::vector<ReadCase> cases = {
        {"the file size and image size fields are ignored",
         BmpFixture{.colorsUsed = 2,
                    .table = grays(2),
                    .fileSize = 0xFFFFFFFF,
                    .imageSize = 0xFFFFFFFF,
                    .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
        {"planes other than 1 are ignored",
         BmpFixture{.planes = 7, .colorsUsed = 2, .table = grays(2), .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
        {"a colour count above what the bits can address is cut",
         BmpFixture{.bits = 1, .colorsUsed = 3, .table = grays(3), .pixels = {0x80, 0, 0, 0}}
             .bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Indexed1, grays(2)), {{1}})},
        {"a colour count of 0 means the full table",
         BmpFixture{.bits = 1, .table = grays(2), .pixels = {0x80, 0, 0, 0}}.bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Indexed1, grays(2)), {{1}})},
        {"a table cut short by the pixel data offset is filled up with black",
         BmpFixture{.bits = 4, .table = grays(3), .pixels = {0x20, 0, 0, 0}}.bytes(),
         [] {
             std::vector<Color> table = grays(3);
             table.resize(16, clBlack);
             return withRows(Bitmap(1, 1, PixelFormat::Indexed4, table), {{2}});
         }()},
        {"an offset past the end of the file puts the pixels after the table",
         BmpFixture{.colorsUsed = 2, .table = grays(2), .pixelOffset = 5000, .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
        // 14 + 40 + 8 + 4 bytes: the offset names the first byte past the end.
        {"an offset exactly at the end of the file puts the pixels after the table",
         BmpFixture{.colorsUsed = 2, .table = grays(2), .pixelOffset = 66, .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
        {"an offset inside the headers puts the pixels after the table",
         BmpFixture{.colorsUsed = 2, .table = grays(2), .pixelOffset = 20, .pixels = {1, 0, 0, 0}}
             .bytes(),
         indexed8({{1}}, grays(2))},
        {"an offset past a gap after the table is followed",
         BmpFixture{.colorsUsed = 2, .table = grays(2), .gap = 8, .pixels = {1, 0, 0, 0}}.bytes(),
         indexed8({{1}}, grays(2))},
        {"a direct-colour picture's table is skipped, following the offset",
         BmpFixture{.bits = 24, .colorsUsed = 2, .table = grays(2), .pixels = {3, 2, 1, 0}}.bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Bits24), {{0x010203}})},
        {"a direct-colour picture's table is skipped by its count when the offset is 0",
         BmpFixture{.bits = 24,
                    .colorsUsed = 2,
                    .table = grays(2),
                    .pixelOffset = 0,
                    .pixels = {3, 2, 1, 0}}
             .bytes(),
         withRows(Bitmap(1, 1, PixelFormat::Bits24), {{0x010203}})},
        {"the last row may lack its padding",
         BmpFixture{.height = 2, .colorsUsed = 3, .table = grays(3), .pixels = {1, 0, 0, 0, 2}}
             .bytes(),
         indexed8({{2}, {1}}, grays(3))},
        {"an offset right at the colour table's start leaves the whole table black",
         BmpFixture{.colorsUsed = 2, .pixels = {1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0}}.bytes(),
         indexed8({{1}}, {clBlack, clBlack})},
        {"an index past the table is kept as it is",
         BmpFixture{.colorsUsed = 2, .table = grays(2), .pixels = {200, 0, 0, 0}}.bytes(),
         indexed8({{200}}, grays(2))},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(readBmp(c.bytes), c.expected);
    }
}

// A 4 × 2 picture of ten grays in RLE8 or RLE4, its data as given.
Bytes rleFile(std::uint16_t bits, Bytes data) {
    return BmpFixture{.width = 4,
                      .height = 2,
                      .bits = bits,
                      .compression = bits == 8 ? 1u : 2u,
                      .colorsUsed = 10,
                      .table = grays(10),
                      .pixels = std::move(data)}
        .bytes();
}

struct RleCase {
    std::string description;
    std::uint16_t bits;
    Bytes data;
    Rows expected; // top row first
};

const std::vector<RleCase>& rleCases() {
    static const std::vector<RleCase> cases = {
        {"RLE8 runs, an odd absolute run with its pad byte, end of line and end of picture",
         8,
         {4, 5, 0, 0, 0, 3, 1, 2, 3, 0, 1, 9, 0, 1},
         {{1, 2, 3, 9}, {5, 5, 5, 5}}},
        {"RLE4 runs alternate nibbles; absolute runs are padded to 16 bits",
         4,
         {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0x60, 0, 1},
         {{3, 4, 5, 6}, {1, 2, 1, 2}}},
        {"an RLE4 absolute run of three bytes takes a pad byte",
         4,
         {0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 3, 0x12, 0, 1},
         {{1, 2, 1, 0}, {3, 4, 5, 6}}},
        {"a delta skips pixels, which keep index 0",
         8,
         {1, 7, 0, 2, 2, 1, 1, 8, 0, 1},
         {{0, 0, 0, 8}, {7, 0, 0, 0}}},
        {"a run past the row's end is clipped, not wrapped",
         8,
         {6, 3, 2, 5, 0, 0, 1, 4, 0, 1},
         {{4, 0, 0, 0}, {3, 3, 3, 3}}},
        {"an absolute run past the row's end is clipped and its bytes skipped",
         8,
         {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 0, 3, 7, 8, 9, 0, 1, 1, 0, 1},
         {{7, 8, 9, 1}, {1, 2, 3, 4}}},
        {"a delta past the top ends the picture",
         8,
         {1, 1, 0, 2, 0, 5, 2, 9, 0, 1},
         {{0, 0, 0, 0}, {1, 0, 0, 0}}},
        {"a delta far past the row's end draws nothing more in that row",
         8,
         {0, 2, 255, 0, 0, 2, 255, 0, 2, 6, 0, 0, 1, 1, 0, 1},
         {{1, 0, 0, 0}, {0, 0, 0, 0}}},
        {"data that fills every row needs no end marker",
         8,
         {4, 1, 0, 0, 4, 2},
         {{2, 2, 2, 2}, {1, 1, 1, 1}}},
        {"runs on a full row are passed over up to the next escape",
         8,
         {4, 1, 6, 7, 5, 5, 3, 3, 0, 0, 4, 2},
         {{2, 2, 2, 2}, {1, 1, 1, 1}}},
    };
    return cases;
}

Bitmap rlePicture(const RleCase& c) {
    const PixelFormat format = c.bits == 8 ? PixelFormat::Indexed8 : PixelFormat::Indexed4;
    return withRows(Bitmap(4, 2, format, grays(10)), c.expected);
}

TEST(BmpReader, DecodesRunLengthDataAndClipsWhatFallsOutside) {
    for (const RleCase& c : rleCases()) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(readBmp(rleFile(c.bits, c.data)), rlePicture(c));
    }
}

// Bytes handed out in windows of at least `piece` bytes, as a file is read a
// piece at a time, so that pairs of codes straddle the windows' ends.
class PiecewiseSource final : public ByteSource {
  public:
    PiecewiseSource(const Bytes& bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

    std::uint64_t size() const override { return bytes_.size(); }

    std::span<const std::uint8_t> window(std::uint64_t offset, std::size_t minimum) override {
        const auto start = static_cast<std::size_t>(std::min<std::uint64_t>(offset, size()));
        // size() is 64-bit where std::size_t is not, as in the page's module.
        return std::span(bytes_).subspan(start, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    std::max(minimum, piece_), size() - start)));
    }

    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        MemorySource whole(bytes_);
        return whole.readAt(offset, out);
    }

  private:
    const Bytes& bytes_;
    std::size_t piece_;
};

// Passing over the runs of a full row, the reader's window may end between
// the two bytes of a pair: through windows of every small size, run-length
// data reads as it does in one piece.
TEST(BmpReader, DecodesRunLengthDataWhereverItsWindowsEnd) {
    const Bytes endsMidPairOnAFullRow = rleFile(8, {4, 1, 6, 7, 5});
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        SCOPED_TRACE("windows of " + std::to_string(piece) + " bytes");
        for (const RleCase& c : rleCases()) {
            SCOPED_TRACE(c.description);
            const Bytes file = rleFile(c.bits, c.data);
            PiecewiseSource source(file, piece);
            EXPECT_EQ(readBmp(source), rlePicture(c));
        }
        PiecewiseSource source(endsMidPairOnAFullRow, piece);
        EXPECT_EQ(messageOf(source), readError);
    }
}

struct BadCase {
    std::string description;
    Bytes bytes;
    std::string message;
};

TEST(BmpReader, RejectsBadFilesWithTheirMessage) {
    const Bytes good =
        BmpFixture{.colorsUsed = 2, .table = grays(2), .pixels = {1, 0, 0, 0}}.bytes();
    Bytes otherSignature = good;
    otherSignature[1] = 'A';
    const std::vector<BadCase> cases = {
        {"one byte", {'B'}, notValid},
        {"a signature other than BM", otherSignature, notValid},
        {"the signature alone", {'B', 'M'}, readError},
        {"the file header alone", truncated(good, 14), readError},
        {"a file that ends inside the info header", truncated(good, 40), readError},
        {"a header size of 66", BmpFixture{.headerSize = 66, .pixels = {0, 0, 0, 0}}.bytes(),
         notValid},
        {"a header size of 16", BmpFixture{.headerSize = 16, .pixels = {0, 0, 0, 0}}.bytes(),
         notValid},
        {"zero width", BmpFixture{.width = 0}.bytes(), notValid},
        {"negative width", BmpFixture{.width = -3}.bytes(), notValid},
        {"zero height", BmpFixture{.height = 0}.bytes(), notValid},
        {"the lowest height", BmpFixture{.height = INT32_MIN}.bytes(), notValid},
        {"zero width in the core header", BmpFixture{.headerSize = 12, .width = 0}.bytes(),
         notValid},
        {"0 bits per pixel", BmpFixture{.bits = 0}.bytes(), notValid},
        {"2 bits per pixel", BmpFixture{.bits = 2}.bytes(), notValid},
        {"64 bits per pixel", BmpFixture{.bits = 64}.bytes(), notValid},
        {"RLE8 with 4 bits", BmpFixture{.bits = 4, .compression = 1}.bytes(), notValid},
        {"RLE4 with 8 bits", BmpFixture{.bits = 8, .compression = 2}.bytes(), notValid},
        {"bitfields with 8 bits", BmpFixture{.bits = 8, .compression = 3}.bytes(), notValid},
        {"bitfields with 24 bits", BmpFixture{.bits = 24, .compression = 3}.bytes(), notValid},
        {"ALPHABITFIELDS with 24 bits", BmpFixture{.bits = 24, .compression = 6}.bytes(), notValid},
        // With their masks and pixels in place, so that only the bits can be refused.
        {"bitfields with 24 bits, masks after the header",
         BmpFixture{.bits = 24,
                    .compression = 3,
                    .masks = {0xFF0000, 0xFF00, 0xFF},
                    .pixels = {1, 2, 3, 0}}
             .bytes(),
         notValid},
        {"bitfields with 24 bits, masks inside a 108-byte header",
         BmpFixture{.headerSize = 108,
                    .bits = 24,
                    .compression = 3,
                    .masks = {0xFF0000, 0xFF00, 0xFF},
                    .pixels = {1, 2, 3, 0}}
             .bytes(),
         notValid},
        {"ALPHABITFIELDS with 24 bits, four masks after the header",
         BmpFixture{.bits = 24,
                    .compression = 6,
                    .masks = {0xFF0000, 0xFF00, 0xFF, 0},
                    .pixels = {1, 2, 3, 0}}
             .bytes(),
         notValid},
        {"JPEG data", BmpFixture{.bits = 24, .compression = 4}.bytes(), notValid},
        {"PNG data", BmpFixture{.bits = 24, .compression = 5}.bytes(), notValid},
        {"an unknown compression", BmpFixture{.bits = 24, .compression = 7}.bytes(), notValid},
        {"OS/2 Huffman coding, code 3 in the two-part header",
         BmpFixture{.headerSize = 64, .bits = 16, .compression = 3}.bytes(), notValid},
        {"RLE with rows top-down", BmpFixture{.height = -1, .compression = 1}.bytes(), notValid},
        {"a width over 32767", BmpFixture{.width = 32768}.bytes(), tooLarge},
        {"a height over 32767", BmpFixture{.height = 32768}.bytes(), tooLarge},
        {"a top-down height over 32767", BmpFixture{.height = -32768}.bytes(), tooLarge},
        {"a side over 32767 in the core header",
         BmpFixture{.headerSize = 12, .width = 32768}.bytes(), tooLarge},
        {"more than 2^26 pixels", BmpFixture{.width = 16384, .height = 4097}.bytes(), tooLarge},
        {"2^26 pixels pass the size check and then lack their data",
         BmpFixture{.width = 16384, .height = 4096, .bits = 24}.bytes(), readError},
        {"not valid is judged before too large", BmpFixture{.width = 0, .height = 40000}.bytes(),
         notValid},
        {"too large is judged before a missing table",
         truncated(BmpFixture{.width = 40000, .bits = 1}.bytes(), 54), tooLarge},
        {"bitfields masks cut by the end of the file",
         truncated(
             BmpFixture{.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}}.bytes(),
             60),
         readError},
        {"a colour table cut by the end of the file",
         truncated(BmpFixture{.colorsUsed = 2, .table = grays(2), .pixelOffset = 0}.bytes(), 58),
         readError},
        {"a skipped table that runs past the end of the file",
         BmpFixture{.bits = 24, .colorsUsed = 1000, .pixelOffset = 0, .pixels = {1, 2, 3, 0}}
             .bytes(),
         readError},
        {"16-bit bitfields after a 40-byte header, the pixels where the masks belong",
         BmpFixture{.width = 2, .height = 2, .bits = 16, .compression = 3, .pixels = Bytes(8, 0x1F)}
             .bytes(),
         notValid},
        {"no room for the masks is judged before the end of the file",
         truncated(
             BmpFixture{
                 .width = 2, .height = 2, .bits = 16, .compression = 3, .pixels = Bytes(8, 0x1F)}
                 .bytes(),
             56),
         notValid},
        {"AlphaBitfields whose pixels start at its alpha mask",
         BmpFixture{.bits = 32,
                    .compression = 6,
                    .masks = {0xFF0000, 0xFF00, 0xFF},
                    .pixels = {1, 2, 3, 4, 5, 6, 7, 8}}
             .bytes(),
         notValid},
        {"RLE8 data that ends without its end marker, rows still to come", rleFile(8, {2, 1}),
         readError},
        {"RLE8 data that ends inside an absolute run", rleFile(8, {0, 4, 1, 2}), readError},
        {"RLE8 data that ends inside a delta", rleFile(8, {1, 3, 0, 2, 1}), readError},
        {"RLE8 data that ends inside a pair of codes", rleFile(8, {2, 1, 0}), readError},
        {"RLE4 without any data", rleFile(4, {}), readError},
        {"pixel data that ends early",
         BmpFixture{.height = 2, .colorsUsed = 2, .table = grays(2), .pixels = {1, 0, 0, 0}}
             .bytes(),
         readError},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(messageOf(c.bytes), c.message);
    }
}

struct SizeCase {
    std::string description;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;
};

// Each side may reach the largest window an X11 server makes. The far ends
// of the rows carry their own values, so a row laid out at the wrong width
// shows.
TEST(BmpReader, LoadsFiguresUpToTheLargestSide) {
    const std::vector<SizeCase> cases = {
        {"20000 x 2 at 8 bits", 20000, 2, 8},
        {"32767 x 2 at 8 bits", 32767, 2, 8},
        {"32767 x 2 at 1 bit", 32767, 2, 1},
        {"2 x 32767 at 8 bits", 2, 32767, 8},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.description);
        const PixelFormat format = c.bits == 1 ? PixelFormat::Indexed1 : PixelFormat::Indexed8;
        Bitmap expected(c.width, c.height, format, grays(2));
        expected.setRawPixel(c.width - 1, 0, 1);
        expected.setRawPixel(0, c.height - 1, 1);
        EXPECT_EQ(readBmp(BmpFixture{.width = c.width,
                                     .height = c.height,
                                     .bits = c.bits,
                                     .colorsUsed = 2,
                                     .table = grays(2),
                                     .pixels = storedRows(expected)}
                              .bytes()),
                  expected);
    }
}

// The file ends right after the info header: a size judged any later than
// the header would find the colour table or the pixels missing first, and
// nothing is allocated before that.
TEST(BmpReader, RefusesFiguresTooLargeFromTheHeaderAlone) {
    const std::vector<SizeCase> cases = {
        {"32768 wide", 32768, 2, 8},
        {"32768 high", 2, 32768, 8},
        {"32768 high, stored top-down", 2, -32768, 8},
        {"2^26 + 1 pixels, 8321 x 8065", 8321, 8065, 8},
        {"2^26 + 8192 pixels, 8193 x 8192", 8193, 8192, 32},
        {"2^26 + 1 pixels run-length coded", 8321, 8065, 4},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.description);
        const Bytes file = BmpFixture{.width = c.width,
                                      .height = c.height,
                                      .bits = c.bits,
                                      .compression = c.bits == 4 ? 2u : 0u}
                               .bytes();
        EXPECT_EQ(messageOf(truncated(file, 54)), tooLarge);
    }
}

// The message loadBmpFile gives for the path, or "(no error)" when it loads.
std::string loadMessage(const std::filesystem::path& path) {
    try {
        loadBmpFile(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

class LoadBmpFile : public testing::Test {
  protected:
    TemporaryDirectory folder_;
};

TEST_F(LoadBmpFile, ReadsTheFileAndParsesIt) {
    const std::filesystem::path path = bmpSuite() / "g" / "pal8.bmp";
    EXPECT_EQ(loadBmpFile(path), readBmp(readBytes(path)));
}

TEST_F(LoadBmpFile, PassesOnTheParsersMessage) {
    const std::filesystem::path path = folder_.path() / "text.bmp";
    std::ofstream(path) << "not a picture";
    EXPECT_EQ(loadMessage(path), notValid);
}

TEST_F(LoadBmpFile, NamesAFileItCannotOpenAsGiven) {
    std::vector<std::filesystem::path> paths = {"no-such-folder/afb7.bmp", folder_.path()};
#if !defined(_WIN32)
    paths.push_back("/dev/null");
#endif
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // FIFOs and sockets are POSIX's, and node's file system has neither.
    const std::filesystem::path fifo = folder_.path() / "fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path socketPath = folder_.path() / "socket.bmp";
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    // A FIFO with no writer would block an ordinary open.
    paths.insert(paths.end(), {fifo, socketPath});
#endif
    for (const std::filesystem::path& path : paths) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(loadMessage(path), "Cannot open file " + path.string());
    }
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    ::close(socketFd);
#endif
}

TEST_F(LoadBmpFile, NamesAFileWithoutReadPermission) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no permission bit that keeps the owner from reading";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
#endif
    const std::filesystem::path path = folder_.path() / "locked.bmp";
    std::filesystem::copy_file(bmpSuite() / "g" / "pal1.bmp", path);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(loadMessage(path), "Cannot open file " + path.string());
}

} // namespace
} // namespace ortalvin::test
