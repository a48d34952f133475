/*
 * Holds tables of what the BMP reader must make of each test file, with helpers that set those
 * tables against the disk and the pictures read. Rows come from loads() or refused(), and an empty
 * message is what tells the two apart later. corpus() and malformedFiles() build their table on
 * the first call and return the same one afterwards, while corpusFiles() and fileNamesIn() list
 * what the folders really hold, so that a missing or surplus row shows as two unequal sets.
 * pixelChecksum() turns a picture into the number a row stores.
 */
#include "BmpCorpus.h"

#include <cctype>
#include <utility>

namespace ortalvin::test {

namespace {

// Leaves the message empty, which marks the row as one that loads. A row without a reference has
// only its checksum to vouch for its pixels, and a tolerance of 0 asks for an exact match with the
// reference. Width, height and bits are all plain integers, so swapped arguments would still
// compile.
CorpusFile loads(std::string path, std::int32_t width, std::int32_t height, int bits,
                 std::size_t colors, std::uint32_t checksum, std::string reference = "",
                 int tolerance = 0) {
    return {.path = std::move(path),
            .width = width,
            .height = height,
            .bits = bits,
            .colors = colors,
            .checksum = checksum,
            .reference = std::move(reference),
            .tolerance = tolerance};
}

// Sets nothing but the path and the message. The numbers stay 0 and mean nothing here, as a test
// that finds a message compares that alone. The message must not be empty, or the row would count
// as one that loads.
CorpusFile refused(std::string path, std::string message) {
    return {.path = std::move(path), .message = std::move(message)};
}

} // namespace

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CorpusFile. A failing parameterised test then names its file instead of dumping the row's bytes.
void PrintTo(const CorpusFile& file, std::ostream* os) {
    *os << file.path;
}

// The folder is fixed when the tests are compiled, through the macro. The path is built once, and
// the reference stays good until the program ends.
const std::filesystem::path& bmpSuite() {
    static const std::filesystem::path folder = ORTALVIN_BMPSUITE_DIR;
    return folder;
}

// Each reference is the picture bmpsuite.html shows beside the file. The
// references keep alpha, which figures do not have: their pixels of alpha 0
// carry no colour and are not compared. Channels wider than 8 bits keep their
// top 8 bits where the references round, so those files may lie one level off.
// The b/ files that load without a reference are the damaged RLE ones, whose
// unwritten pixels keep entry 0, and one whose indices run past its table.
const std::vector<CorpusFile>& corpus() {
    // The rows copy the message strings of the header, so the first call must come after those are
    // constructed. Checksums cover colours, not the stored layout: g/pal8.bmp, its RLE and
    // top-down forms and g/pal8-0.bmp with 256 entries instead of 252 share 0x06235F50.
    // Direct-colour rows have 0 colours even where the file carries a table, as g/rgb24pal.bmp
    // does. Alpha does not count either: q/rgba16-5551.bmp has the checksum of g/rgb16.bmp, though
    // its reference is another picture.
    static const std::vector<CorpusFile> files = {
        loads("g/pal1.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("g/pal1bg.bmp", 127, 64, 1, 2, 0xFC5EDC05, "pal1bg.png"),
        loads("g/pal1wb.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("g/pal4.bmp", 127, 64, 4, 12, 0x23603DA5, "pal4.png"),
        loads("g/pal4gs.bmp", 127, 64, 4, 12, 0xD926F986, "pal4gs.png"),
        loads("g/pal4rle.bmp", 127, 64, 4, 12, 0x23603DA5, "pal4.png"),
        loads("g/pal8-0.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("g/pal8.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("g/pal8gs.bmp", 127, 64, 8, 252, 0x29B6D3BB, "pal8gs.png"),
        loads("g/pal8nonsquare.bmp", 127, 32, 8, 252, 0x2E50DE20, "pal8nonsquare-e.png"),
        loads("g/pal8os2.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("g/pal8rle.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("g/pal8topdown.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("g/pal8v4.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("g/pal8v5.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("g/pal8w124.bmp", 124, 61, 8, 252, 0x84FB78C1, "pal8w124.png"),
        loads("g/pal8w125.bmp", 125, 62, 8, 252, 0xDD92F5D3, "pal8w125.png"),
        loads("g/pal8w126.bmp", 126, 63, 8, 252, 0x4DAD15C1, "pal8w126.png"),
        loads("g/rgb16-565.bmp", 127, 64, 16, 0, 0x427B1AB2, "rgb16-565.png"),
        loads("g/rgb16-565pal.bmp", 127, 64, 16, 0, 0x427B1AB2, "rgb16-565.png"),
        loads("g/rgb16.bmp", 127, 64, 16, 0, 0x065B316E, "rgb16.png"),
        loads("g/rgb16bfdef.bmp", 127, 64, 16, 0, 0x065B316E, "rgb16.png"),
        loads("g/rgb24.bmp", 127, 64, 24, 0, 0x966756B3, "rgb24.png"),
        loads("g/rgb24pal.bmp", 127, 64, 24, 0, 0x966756B3, "rgb24.png"),
        loads("g/rgb32.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        loads("g/rgb32bf.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        loads("g/rgb32bfdef.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        refused("q/pal1huffmsb.bmp", notValid),
        loads("q/pal1p1.bmp", 127, 64, 1, 1, 0xFF910E45, "pal1p1.png"),
        refused("q/pal2.bmp", notValid),
        refused("q/pal2color.bmp", notValid),
        loads("q/pal4rlecut.bmp", 127, 64, 4, 13, 0x1E0FE3C5, "pal4rlecut-0.png"),
        loads("q/pal4rletrns.bmp", 127, 64, 4, 13, 0x6E2F61B5, "pal4rletrns-0.png"),
        loads("q/pal8offs.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("q/pal8os2-hs.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("q/pal8os2-sz.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("q/pal8os2sp.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        refused("q/pal8os2v2-16.bmp", notValid),
        loads("q/pal8os2v2-40sz.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("q/pal8os2v2-sz.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("q/pal8os2v2.bmp", 127, 64, 8, 252, 0x06235F50, "pal8.png"),
        loads("q/pal8oversizepal.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("q/pal8rlecut.bmp", 127, 64, 8, 253, 0x2CACBABE, "pal8rlecut-0.png"),
        loads("q/pal8rletrns.bmp", 127, 64, 8, 253, 0xE4FF85CC, "pal8rletrns-0.png"),
        loads("q/rgb16-231.bmp", 127, 64, 16, 0, 0x5B183A38, "rgb16-231.png"),
        loads("q/rgb16-3103.bmp", 127, 64, 16, 0, 0x731EF3EB, "rgb16-3103.png", 1),
        loads("q/rgb16faketrns.bmp", 127, 64, 16, 0, 0x065B316E, "rgb16.png"),
        refused("q/rgb24jpeg.bmp", notValid),
        loads("q/rgb24largepal.bmp", 127, 64, 24, 0, 0x966756B3, "rgb24.png"),
        refused("q/rgb24png.bmp", notValid),
        refused("q/rgb24rle24.bmp", notValid),
        loads("q/rgb32-111110.bmp", 127, 64, 32, 0, 0x55311189, "rgb24.png", 1),
        loads("q/rgb32-7187.bmp", 127, 64, 32, 0, 0x16911D2B, "rgb32-7187.png", 1),
        loads("q/rgb32-xbgr.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        loads("q/rgb32fakealpha.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        loads("q/rgb32h52.bmp", 127, 64, 32, 0, 0x966756B3, "rgb24.png"),
        loads("q/rgba16-1924.bmp", 127, 64, 16, 0, 0x6101CB7C, "rgba16-1924.png"),
        loads("q/rgba16-4444.bmp", 127, 64, 16, 0, 0x14DBCF99, "rgba16-4444.png"),
        loads("q/rgba16-5551.bmp", 127, 64, 16, 0, 0x065B316E, "rgba16-5551.png"),
        loads("q/rgba32-1.bmp", 127, 64, 32, 0, 0x0A9ECE45, "rgba32.png"),
        loads("q/rgba32-1010102.bmp", 127, 64, 32, 0, 0xCADD9773, "rgba32-1010102.png", 1),
        loads("q/rgba32-2.bmp", 127, 64, 32, 0, 0x0A9ECE45, "rgba32.png"),
        loads("q/rgba32-61754.bmp", 127, 64, 32, 0, 0x30CB4A9D, "rgba32-61754.png", 1),
        loads("q/rgba32-81284.bmp", 127, 64, 32, 0, 0x95084238, "rgba32-81284.png", 1),
        loads("q/rgba32abf.bmp", 127, 64, 32, 0, 0x0A9ECE45, "rgba32.png"),
        loads("q/rgba32h56.bmp", 127, 64, 32, 0, 0x0A9ECE45, "rgba32.png"),
        refused("q/rgba64.bmp", notValid),
        refused("b/badbitcount.bmp", notValid),
        loads("b/badbitssize.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("b/baddens1.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("b/baddens2.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("b/badfilesize.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        refused("b/badheadersize.bmp", notValid),
        loads("b/badpalettesize.bmp", 127, 64, 8, 256, 0x06235F50, "pal8.png"),
        loads("b/badplanes.bmp", 127, 64, 1, 2, 0xB2A749C5, "pal1.png"),
        loads("b/badrle.bmp", 127, 64, 8, 253, 0x412289CF),
        loads("b/badrle4.bmp", 127, 64, 4, 13, 0xB961A707),
        loads("b/badrle4bis.bmp", 127, 64, 4, 13, 0x55AB3C06),
        loads("b/badrle4ter.bmp", 127, 64, 4, 13, 0xC410F9FE),
        loads("b/badrlebis.bmp", 127, 64, 8, 253, 0x58BC441B),
        loads("b/badrleter.bmp", 127, 64, 8, 253, 0x0A6F8752),
        refused("b/badwidth.bmp", notValid),
        loads("b/pal8badindex.bmp", 127, 64, 8, 101, 0xEB749B07),
        refused("b/reallybig.bmp", tooLarge),
        loads("b/rgb16-880.bmp", 127, 64, 16, 0, 0xFE2DE452, "rgb16-880.png"),
        refused("b/rletopdown.bmp", notValid),
        refused("b/shortfile.bmp", readError),
        refused("x/ba-bm.bmp", notValid),
    };
    return files;
}

// Gives the paths in the same form as the rows of corpus(), so that the two sets can be compared
// directly. A file added to one of the folders without a row therefore fails the test.
std::set<std::string> corpusFiles() {
    std::set<std::string> paths;
    // The folder html/ is left out on purpose of the comparison: its pictures are references and
    // have no rows.
    for (const char* folder : {"g", "q", "b", "x"}) {
        for (const std::string& name : fileNamesIn(bmpSuite() / folder)) {
            // The slash is joined by hand because a filesystem path would print a backslash on
            // Windows and no longer equal the row's text.
            paths.insert(std::string(folder) + "/" + name);
        }
    }
    return paths;
}

// Each file's name says what it tries. A colour table that runs past the end
// of the file, read or only skipped, is a read error; pixel data where the
// masks belong leaves the file without masks, which is not valid; the other
// files load, RLE pixels that are never written staying at entry 0.
const std::vector<CorpusFile>& malformedFiles() {
    // The path of a row is the bare file name, to match fileNamesIn(). The same colour count of
    // 0xFFFFFFFF has two outcomes: the 8-bit file loads, its count cut to the 256 entries that 8
    // bits can address, while the 24-bit file has to skip a table of that length and runs out of
    // bytes.
    static const std::vector<CorpusFile> files = {
        refused("bitfields16-565-without-masks.bmp", notValid),
        loads("bitfields16-zero-masks.bmp", 2, 2, 16, 0, 0x2EA37165),
        loads("bitfields32-v5-zero-masks.bmp", 2, 1, 32, 0, 0x68586F95),
        refused("pal1-colors-used-ffffffff-no-offset.bmp", readError),
        loads("pal8-colors-used-ffffffff.bmp", 2, 2, 8, 256, 0xA3334C05),
        loads("pal8-offset-past-eof.bmp", 2, 2, 8, 2, 0x6C970D05),
        refused("rgb24-colors-used-ffffffff.bmp", readError),
        loads("rle4-delta-past-image.bmp", 5, 3, 4, 4, 0x231ACF28),
        // The same 2^26 pixels, cut short of their end marker and with it.
        refused("rle8-16384x4096-in-60-bytes.bmp", readError),
        loads("rle8-16384x4096-in-62-bytes.bmp", 16384, 4096, 8, 1, 0x211C9DC5),
        loads("rle8-delta-past-image.bmp", 4, 4, 8, 4, 0x66622745),
        loads("rle8-offset-past-eof.bmp", 3, 2, 8, 2, 0x2B038AE5),
    };
    return files;
}

// Looks at one folder without descending into it, and throws when the folder cannot be opened. The
// set makes the result independent of the order in which the directory is listed, which is
// unspecified.
std::set<std::string> fileNamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Row by row, so that the largest figures need no second copy in memory.
std::uint32_t pixelChecksum(const Bitmap& bitmap) {
    // The 32-bit offset basis of FNV-1a, which is also the result for a picture without rows.
    std::uint32_t hash = 2166136261u;
    // One buffer as wide as the picture serves for all rows.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap.width()));
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        bitmap.rgb32Row(y, row);
        for (const std::uint32_t pixel : row) {
            // Bytes are taken by shifting and not from memory, so the checksum is the same on any
            // byte order. The value 0x00112233 feeds 0x33, 0x22, 0x11 and then 0x00; the zero byte
            // still counts, as the multiplication follows it.
            for (int shift = 0; shift < 32; shift += 8) {
                // The exclusive or has to come before the multiplication. The other order is plain
                // FNV-1 and would make the stored checksums useless.
                hash ^= (pixel >> shift) & 0xFFu;
                // The product wraps modulo 2^32, as the algorithm requires.
                hash *= 16777619u;
            }
        }
    }
    return hash;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and the names
// within a suite must differ. Two paths that differ in punctuation alone would collide:
// "q/rgb32-xbgr.bmp" and a "q/rgb32_xbgr.bmp" both give "q_rgb32_xbgr".
std::string corpusTestName(const std::string& path) {
    std::string name;
    // Only the last extension is cut. Without a dot rfind() gives npos, and the whole path is
    // kept.
    for (const char c : path.substr(0, path.rfind('.'))) {
        // The cast is needed because isalnum() is undefined for negative values, which a plain
        // char may hold.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace ortalvin::test
