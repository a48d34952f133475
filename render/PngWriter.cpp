#include "render/PngWriter.h"

#include <csetjmp>
#include <exception>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace ortalvin {

namespace {

constexpr std::size_t kChannels = 3;

// libpng reports failures by a long jump out of its own frames, which must
// never cross a C++ frame with something to destroy. So the sink's
// exception and libpng's own message wait here, and are thrown only once
// libpng has jumped back to writeRows.
struct WriteState {
    const ByteSink* sink = nullptr;
    std::exception_ptr sinkFailure;
    std::string libraryError;
};

WriteState& stateOf(png_structp png) {
    return *static_cast<WriteState*>(png_get_io_ptr(png));
}

void putBytes(WriteState& state, png_bytep data, std::size_t length) noexcept {
    try {
        (*state.sink)(std::span<const std::uint8_t>(data, length));
    } catch (...) {
        state.sinkFailure = std::current_exception();
    }
}

void writeData(png_structp png, png_bytep data, std::size_t length) {
    WriteState& state = stateOf(png);
    putBytes(state, data, length);
    if (state.sinkFailure) {
        png_error(png, "the output refused the bytes");
    }
}

// The sink takes each piece as it comes; there is nothing held back to flush.
void flushData(png_structp) {}

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->libraryError = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// A sample of every eighth row tells a page or a drawing, where few pixels
// differ from their left neighbour, from a photograph or a scan, where
// nearly all do.
constexpr std::int32_t sampledRowStep = 8;
// A page with its plot has some 2,000 such pixels (4,400 at 770 x 642).
// zlib's most thorough search costs milliseconds on so few, and makes the
// file smaller than libraryDefaults would; on more detail its time grows
// with each such pixel.
constexpr std::uint64_t thoroughChangesAtMost = 8192;

struct RowChanges {
    std::uint64_t changes = 0;
    std::uint64_t pixels = 0;
};

// Pixels that differ from their left neighbour, counted on the sampled rows
// and scaled to the whole picture.
RowChanges rowChangesOf(const Bitmap& picture) {
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(picture.width()));
    std::uint64_t changes = 0;
    std::uint64_t sampledRows = 0;
    for (std::int32_t y = 0; y < picture.height(); y += sampledRowStep) {
        picture.readRow(y, raw);
        for (std::size_t x = 1; x < raw.size(); ++x) {
            changes += raw[x] != raw[x - 1] ? 1 : 0;
        }
        ++sampledRows;
    }
    const auto rows = static_cast<std::uint64_t>(picture.height());
    return {sampledRows == 0 ? 0 : changes * rows / sampledRows, rows * raw.size()};
}

int filterBits(PngFilter filter) {
    switch (filter) {
    case PngFilter::Average:
        return PNG_FILTER_AVG;
    case PngFilter::Paeth:
        return PNG_FILTER_PAETH;
    case PngFilter::EachRowsBest:
        break;
    }
    return PNG_ALL_FILTERS;
}

void setDeflate(png_structp png, PngDeflate deflate) {
    switch (deflate) {
    case PngDeflate::Thorough:
        png_set_compression_level(png, Z_BEST_COMPRESSION);
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        return;
    case PngDeflate::RunLength:
        png_set_compression_strategy(png, Z_RLE);
        return;
    case PngDeflate::HuffmanOnly:
        png_set_compression_strategy(png, Z_HUFFMAN_ONLY);
        return;
    case PngDeflate::DefaultLevel:
        return;
    }
}

// A 24-bit picture keeps its rows as blue, green, red bytes, which libpng
// takes as they are; any other is turned into red, green, blue first.
bool rowsAsStored(const Bitmap& picture) {
    return picture.format() == PixelFormat::Bits24 &&
           picture.masks() == defaultMasks(PixelFormat::Bits24);
}

// The rows go a row at a time, so a large picture is never held twice.
// Returns false after libpng has jumped back here with a failure.
bool writeRows(png_structp png, png_infop info, const Bitmap& picture, PngSettings settings,
               std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filterBits(settings.filter));
    setDeflate(png, settings.deflate);
    const bool asStored = rowsAsStored(picture);
    if (asStored) {
        png_set_bgr(png);
    }
    png_write_info(png, info);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        if (asStored) {
            png_write_row(png, picture.storedRow(y).data());
            continue;
        }
        picture.rgb32Row(y, pixels);
        for (std::size_t x = 0; x < pixels.size(); ++x) {
            row[kChannels * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
            row[kChannels * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
            row[kChannels * x + 2] = static_cast<std::uint8_t>(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

struct PngWriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
};

} // namespace

// Measured by bench/png_output.py against libraryDefaults, which try all
// five filters on every row and search at zlib's default level. On a
// photograph, the average filter with Huffman codes alone takes a tenth of
// the time for a smaller file. Where a quarter or more of the pixels repeat
// their left neighbour (a photograph on part of a page, a drawing), Huffman
// codes alone would miss those repeats, which run-length coding after the
// Paeth filter finds in a third to a sixth of the time.
PngSettings pngSettingsFor(const Bitmap& picture) {
    const RowChanges sample = rowChangesOf(picture);
    if (sample.changes <= thoroughChangesAtMost) {
        return {PngFilter::Paeth, PngDeflate::Thorough};
    }
    if (sample.changes * 4 > sample.pixels * 3) {
        return {PngFilter::Average, PngDeflate::HuffmanOnly};
    }
    return {PngFilter::Paeth, PngDeflate::RunLength};
}

void writePng(const Bitmap& picture, const ByteSink& sink) {
    writePng(picture, sink, pngSettingsFor(picture));
}

void writePng(const Bitmap& picture, const ByteSink& sink, PngSettings settings) {
    if (picture.isEmpty()) {
        throw std::invalid_argument("A PNG file needs at least one pixel");
    }
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<std::uint32_t> pixels(width);
    std::vector<std::uint8_t> row(width * kChannels);
    const auto state = std::make_unique<WriteState>();
    state->sink = &sink;

    PngWriteStruct writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), onError, onWarning);
    if (writer.png == nullptr) {
        throw std::bad_alloc();
    }
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) {
        throw std::bad_alloc();
    }
    png_set_write_fn(writer.png, state.get(), writeData, flushData);
    if (writeRows(writer.png, writer.info, picture, settings, pixels, row)) {
        return;
    }
    if (state->sinkFailure) {
        std::rethrow_exception(state->sinkFailure);
    }
    throw std::runtime_error("PNG: " + state->libraryError);
}

} // namespace ortalvin
