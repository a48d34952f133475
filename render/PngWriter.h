#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSink.h"

#include <cstddef>
#include <functional>

namespace ortalvin {

// How each row is filtered before zlib deflates it: by one filter, or by
// whichever of the five makes that row smallest.
enum class PngFilter { Average, Paeth, EachRowsBest };

// How zlib deflates: its most thorough search (level 9), repeats of the
// byte before only (run-length), Huffman codes only with no search, or its
// default level.
enum class PngDeflate { Thorough, RunLength, HuffmanOnly, DefaultLevel };

struct PngSettings {
    PngFilter filter = PngFilter::EachRowsBest;
    PngDeflate deflate = PngDeflate::DefaultLevel;

    friend bool operator==(PngSettings, PngSettings) = default;
};

// What libpng and zlib do when left to themselves; the writer compares
// its own choice against these.
inline constexpr PngSettings libraryDefaults{PngFilter::EachRowsBest, PngDeflate::DefaultLevel};

// The quickest settings for this picture that keep its file about as small
// as libraryDefaults would, judged from how many pixels of a sample of rows
// differ from their left neighbour.
PngSettings pngSettingsFor(const Bitmap& picture);

// With one filter and a deflate without a search (RunLength or
// HuffmanOnly), the rows are filtered and deflated in bands of pngBandRows
// rows on several threads, no thread more than pngBandsPerThread bands per
// thread ahead of those written. A band's rows depend on the width alone,
// so the file is the same bytes whatever the number of threads.
std::int32_t pngBandRows(std::int32_t width);
inline constexpr std::size_t pngBandsPerThread = 2;

// The machine's threads, at most four, for the memory each holds: zlib's
// 256 KiB and its bands, about 1 MiB on the largest figure, as
// bench/png_output.py measures.
unsigned defaultPngThreads();

// How the writer shares out its work. The tool leaves it as it is; tests
// set the threads (the calling thread among them) and look in on each band
// as a thread takes it.
struct PngWork {
    unsigned threads = defaultPngThreads();
    std::function<void(std::size_t band)> onBandStart;
};

// The picture as an 8-bit RGB PNG file, handed to the sink in pieces, so
// that a large picture is never held twice. The picture must not be empty:
// a PNG file has at least one pixel.
void writePng(const Bitmap& picture, const ByteSink& sink);
void writePng(const Bitmap& picture, const ByteSink& sink, PngSettings settings,
              const PngWork& work = {});

} // namespace ortalvin
