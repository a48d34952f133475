#include "render/PngWriter.h"

#include <csetjmp>
#include <exception>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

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

// Every row goes through libpng's adaptive filter choice and zlib's default
// level, a row at a time, so a large picture is never held twice.
// Returns false after libpng has jumped back here with a failure.
bool writeRows(png_structp png, png_infop info, const Bitmap& picture,
               std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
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

void writePng(const Bitmap& picture, const ByteSink& sink) {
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
    if (writeRows(writer.png, writer.info, picture, pixels, row)) {
        return;
    }
    if (state->sinkFailure) {
        std::rethrow_exception(state->sinkFailure);
    }
    throw std::runtime_error("PNG: " + state->libraryError);
}

} // namespace ortalvin
