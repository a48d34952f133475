#pragma once

#include "surface/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ortalvin::test {

inline const std::string notValid = "Bitmap image is not valid";
inline const std::string readError = "Stream read error";
inline const std::string tooLarge = "Bitmap image is too large";

// The public BMP corpus: g/ good, q/ questionable, b/ bad and x/ foreign files,
// and html/ with the reference pictures.
const std::filesystem::path& bmpSuite();

// What the reader makes of one file of a corpus.
struct CorpusFile {
    std::string path = {};    // under the corpus folder, such as "g/pal1.bmp"
    std::string message = {}; // the error the file gives; empty when it loads
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bits = 0;
    std::size_t colors = 0;     // colour-table entries kept
    std::uint32_t checksum = 0; // pixelChecksum() of the picture
    std::string reference = {}; // the picture in html/ it must look like; empty for none
    int tolerance = 0;          // levels a channel may lie off the reference
};

void PrintTo(const CorpusFile& file, std::ostream* os);

// A row for every file of g/, q/, b/ and x/.
const std::vector<CorpusFile>& corpus();

// The files those folders hold, as paths under the corpus folder.
std::set<std::string> corpusFiles();

// Hand-made files that broke the reader once, or were made to try: a row for
// every file of tests/unit/malformed/, its path the file's name.
const std::vector<CorpusFile>& malformedFiles();

// The names of the files a folder holds.
std::set<std::string> fileNamesIn(const std::filesystem::path& folder);

// A test name from a corpus path: "g/pal1.bmp" gives "g_pal1".
std::string corpusTestName(const std::string& path);

// FNV-1a over the values rgb32Pixels() gives, each value's bytes lowest first.
std::uint32_t pixelChecksum(const Bitmap& bitmap);

} // namespace ortalvin::test
