#pragma once

#include "surface/Bitmap.h"
#include "surface/ByteSink.h"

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

// The picture as an 8-bit RGB PNG file, made a row at a time and handed to
// the sink in pieces, so that a large picture is never held twice. The
// picture must not be empty: a PNG file has at least one pixel.
void writePng(const Bitmap& picture, const ByteSink& sink);
void writePng(const Bitmap& picture, const ByteSink& sink, PngSettings settings);

} // namespace ortalvin
