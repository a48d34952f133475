#include "render/PngWriter.h"

#if !defined(_WIN32)
#include "render/EndingSignals.h"
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <png.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace ortalvin {

namespace {

constexpr std::size_t kChannels = 3;

// libpng reports failures by a long jump out of its own frames, which must
// never cross a C++ frame with something to destroy. So the sink's
// exception and libpng's own message wait here, and are thrown only once
// libpng has jumped back to writeRows, writeHeader or writeBands, each of
// which calls libpng with nothing to destroy in between.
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

// Row y as red, green, blue bytes, through pixels as wide as the picture.
void rgbRow(const Bitmap& picture, std::int32_t y, std::vector<std::uint32_t>& pixels,
            std::vector<std::uint8_t>& row) {
    picture.rgb32Row(y, pixels);
    for (std::size_t x = 0; x < pixels.size(); ++x) {
        row[kChannels * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
        row[kChannels * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
        row[kChannels * x + 2] = static_cast<std::uint8_t>(pixels[x]);
    }
}

void setHeader(png_structp png, png_infop info, const Bitmap& picture) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
}

// The rows go a row at a time, so a large picture is never held twice.
// Returns false after libpng has jumped back here with a failure.
bool writeRows(png_structp png, png_infop info, const Bitmap& picture, PngSettings settings,
               std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    setHeader(png, info, picture);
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
        rgbRow(picture, y, pixels, row);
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

// libpng's row writer deflates on the calling thread, and zlib's Huffman
// coder there takes under 100 MB/s: on a photograph, nearly all of the
// tool's time. So where zlib looks back no further than the byte before (Huffman
// codes alone, run lengths), the rows are filtered here and deflated in
// bands on several threads, as parallel gzip does: each band raw deflate
// that ends on a byte boundary (a sync flush), the last one finished, all
// of them behind one zlib header and followed by their Adler-32 combined.
// libpng still writes the signature, the header and every chunk with its
// CRC, through its chunk writer; IEND too, since png_write_end refuses a
// file whose IDAT chunks its row writer did not make.

// A band's filtered rows come to about this many bytes: few enough that
// two per thread cost little memory, enough that the blocks each band's end
// cuts short, and their Huffman tables, cost a photograph's file or a
// drawing's under 1 % against one stream.
constexpr std::size_t bandBytes = 256 * 1024;
constexpr unsigned threadsAtMost = 4;
// zlib's default, which libpng keeps.
constexpr int memoryLevel = 8;
// More than the 6 bytes at most that a sync flush makes after the last
// block has gone out.
constexpr std::size_t flushRoom = 16;
// A band's first room: what a photograph's band deflates to, about a fifth.
constexpr std::size_t firstRoom = bandBytes / 4;
// The header zlib writes for a 32 KiB window and a deflate without a search
// (its FLEVEL 0), the check bits making it a multiple of 31.
constexpr std::array<std::uint8_t, 2> zlibHeader{0x78, 0x01};
constexpr png_byte idatName[] = "IDAT";
constexpr png_byte iendName[] = "IEND";

bool deflatedInBands(PngSettings settings) {
    return settings.filter != PngFilter::EachRowsBest &&
           (settings.deflate == PngDeflate::HuffmanOnly ||
            settings.deflate == PngDeflate::RunLength);
}

// zlib's failures in libpng's words for them.
[[noreturn]] void throwZlibFailure(const z_stream& stream, int result) {
    throw std::runtime_error(std::string("PNG: ") +
                             (stream.msg != nullptr ? stream.msg : zError(result)));
}

// Each byte less the mean of the byte to its left and the one above,
// rounded down; the first pixel has nothing to its left.
void averageFilter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                   std::size_t size) {
    for (std::size_t i = 0; i < kChannels; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
    }
    for (std::size_t i = kChannels; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - kChannels] + above[i]) >> 1));
    }
}

// Each byte less whichever of the bytes to its left, above and above-left
// is nearest to left + above - above-left, in that order on a tie.
void paethFilter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                 std::size_t size) {
    for (std::size_t i = 0; i < kChannels; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
    }
    for (std::size_t i = kChannels; i < size; ++i) {
        const int left = row[i - kChannels];
        const int up = above[i];
        const int upLeft = above[i - kChannels];
        const int fromLeft = std::abs(up - upLeft);
        const int fromUp = std::abs(left - upLeft);
        const int fromUpLeft = std::abs(left + up - 2 * upLeft);
        const int upOrUpLeft = fromUp <= fromUpLeft ? up : upLeft;
        out[i] = static_cast<std::uint8_t>(
            row[i] - (fromLeft <= fromUp && fromLeft <= fromUpLeft ? left : upOrUpLeft));
    }
}

// One band's deflated bytes. Its slot keeps their storage for the band that
// comes to it next. The storage is left as it comes, so that its pages take
// memory only where zlib writes.
struct Band {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t room = 0;
    std::size_t size = 0;
    std::size_t filteredSize = 0;
    uLong adler = 0; // of the filtered rows
    bool done = false;
};

// One thread's zlib stream and rows, kept from band to band.
class BandCoder {
  public:
    BandCoder(const Bitmap& picture, PngSettings settings);
    BandCoder(const BandCoder&) = delete;
    BandCoder& operator=(const BandCoder&) = delete;
    ~BandCoder() { deflateEnd(&stream_); }

    // The rows from first up to end into the band: the last band finishes
    // the stream, any other ends on a byte boundary.
    void code(std::int32_t first, std::int32_t end, bool last, Band& band);

  private:
    void rgbRowOf(std::int32_t y, std::vector<std::uint8_t>& row);
    void deflateInto(Band& band, int flush);

    const Bitmap& picture_;
    PngFilter filter_;
    bool asStored_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint8_t> above_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> filtered_;
    z_stream stream_{};
};

BandCoder::BandCoder(const Bitmap& picture, PngSettings settings)
    : picture_(picture), filter_(settings.filter), asStored_(rowsAsStored(picture)),
      pixels_(static_cast<std::size_t>(picture.width())), above_(kChannels * pixels_.size()),
      row_(above_.size()), filtered_(1 + row_.size()) {
    const int result =
        deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, memoryLevel,
                     settings.deflate == PngDeflate::RunLength ? Z_RLE : Z_HUFFMAN_ONLY);
    if (result != Z_OK) {
        throwZlibFailure(stream_, result);
    }
    filtered_[0] = filter_ == PngFilter::Average ? PNG_FILTER_VALUE_AVG : PNG_FILTER_VALUE_PAETH;
}

void BandCoder::rgbRowOf(std::int32_t y, std::vector<std::uint8_t>& row) {
    if (!asStored_) {
        rgbRow(picture_, y, pixels_, row);
        return;
    }
    const std::span<const std::uint8_t> stored = picture_.storedRow(y);
    for (std::size_t at = 0; at < row.size(); at += kChannels) {
        row[at] = stored[at + 2];
        row[at + 1] = stored[at + 1];
        row[at + 2] = stored[at];
    }
}

void BandCoder::code(std::int32_t first, std::int32_t end, bool last, Band& band) {
    const int reset = deflateReset(&stream_);
    if (reset != Z_OK) {
        throwZlibFailure(stream_, reset);
    }
    if (first == 0) {
        std::ranges::fill(above_, std::uint8_t{0});
    } else {
        rgbRowOf(first - 1, above_);
    }
    band.size = 0;
    band.filteredSize = filtered_.size() * static_cast<std::size_t>(end - first);
    band.adler = adler32(0, nullptr, 0);
    for (std::int32_t y = first; y < end; ++y) {
        rgbRowOf(y, row_);
        if (filter_ == PngFilter::Average) {
            averageFilter(row_.data(), above_.data(), filtered_.data() + 1, row_.size());
        } else {
            paethFilter(row_.data(), above_.data(), filtered_.data() + 1, row_.size());
        }
        const auto size = static_cast<uInt>(filtered_.size());
        band.adler = adler32(band.adler, filtered_.data(), size);
        stream_.next_in = filtered_.data();
        stream_.avail_in = size;
        deflateInto(band, Z_NO_FLUSH);
        std::swap(row_, above_);
    }
    if (last) {
        deflateInto(band, Z_FINISH);
        return;
    }
    // A sync flush that takes zlib two calls, for want of room, ends in two
    // empty blocks instead of one. So the last block goes out first, and the
    // empty block then takes one call with room to spare: the band's bytes
    // never depend on the room it had.
    deflateInto(band, Z_BLOCK);
    deflateInto(band, Z_SYNC_FLUSH);
}

// zlib is called until it leaves room unused, which it does once it has
// taken all of its input and made all that the flush asks for. The room
// doubles as zlib needs it and stays with the slot.
void BandCoder::deflateInto(Band& band, int flush) {
    do {
        if (band.room - band.size < flushRoom) {
            const std::size_t grown = std::max(2 * band.room, firstRoom);
            auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
            std::copy_n(band.bytes.get(), band.size, bytes.get());
            band.bytes = std::move(bytes);
            band.room = grown;
        }
        const std::size_t room =
            std::min<std::size_t>(band.room - band.size, std::numeric_limits<uInt>::max());
        stream_.next_out = band.bytes.get() + band.size;
        stream_.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream_, flush);
        if (result == Z_STREAM_ERROR) {
            throwZlibFailure(stream_, result);
        }
        band.size += room - stream_.avail_out;
    } while (stream_.avail_out == 0);
}

// A picture's bands, made on the calling thread and on helpers, and handed
// to the calling thread in order to be written. No band is made more than
// pngBandsPerThread bands per thread ahead of the one being written.
class BandedDeflate {
  public:
    BandedDeflate(const Bitmap& picture, PngSettings settings, const PngWork& work);
    BandedDeflate(const BandedDeflate&) = delete;
    BandedDeflate& operator=(const BandedDeflate&) = delete;
    ~BandedDeflate() { stop(); }

    std::size_t count() const { return count_; }
    // The band once it is made, the calling thread making the next ones
    // meanwhile where it may; nullptr once a band has failed.
    const Band* await(std::size_t band);
    // The Adler-32 of the bands written and this one after them.
    uLong adlerThrough(const Band& band) const {
        return adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.filteredSize));
    }
    // The band is written: its slot may take another.
    void release(std::size_t band);
    // The helpers finish the bands they are making and end.
    void stop();
    // What the first failed band threw; read once stopped.
    std::exception_ptr failure() const { return failure_; }

  private:
    void help();
    void make(std::size_t band, std::optional<BandCoder>& coder);
    bool mayStart() const {
        return nextToStart_ < count_ && nextToStart_ < nextToWrite_ + slots_.size();
    }

    const Bitmap& picture_;
    PngSettings settings_;
    const PngWork& work_;
    std::int32_t rows_;
    std::size_t count_;
    std::vector<Band> slots_;
    std::optional<BandCoder> ownCoder_;
    uLong adler_ = adler32(0, nullptr, 0);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t nextToStart_ = 0;
    std::size_t nextToWrite_ = 0;
    bool stopping_ = false;
    std::size_t failedBand_ = std::numeric_limits<std::size_t>::max();
    std::exception_ptr failure_;
    std::vector<std::thread> helpers_;
};

BandedDeflate::BandedDeflate(const Bitmap& picture, PngSettings settings, const PngWork& work)
    : picture_(picture), settings_(settings), work_(work), rows_(pngBandRows(picture.width())),
      count_(static_cast<std::size_t>((picture.height() - 1) / rows_ + 1)) {
    const std::size_t threads = std::clamp<std::size_t>(work.threads, 1, count_);
    slots_.resize(pngBandsPerThread * threads);
    helpers_.reserve(threads - 1);
    try {
        // The helpers take no signal, so that an ending signal is handled on
        // the calling thread, the one that changes what the handler removes
        // (EndingSignals.h): they start with every signal held.
#if !defined(_WIN32)
        const EndingSignalsHeld held;
#endif
        while (helpers_.size() + 1 < threads) {
            helpers_.emplace_back([this] { help(); });
        }
    } catch (const std::system_error&) {
        // A helper the system cannot start, for want of room for its stack
        // or of threads, leaves its bands to the threads there are: the file
        // is the same, only later.
    } catch (...) {
        stop();
        throw;
    }
}

const Band* BandedDeflate::await(std::size_t band) {
    std::unique_lock lock(mutex_);
    while (!failure_) {
        const Band& slot = slots_[band % slots_.size()];
        if (slot.done) {
            return &slot;
        }
        if (mayStart()) {
            const std::size_t next = nextToStart_++;
            lock.unlock();
            make(next, ownCoder_);
            lock.lock();
        } else {
            changed_.wait(lock);
        }
    }
    return nullptr;
}

void BandedDeflate::release(std::size_t band) {
    Band& slot = slots_[band % slots_.size()];
    adler_ = adlerThrough(slot);
    {
        const std::lock_guard lock(mutex_);
        slot.done = false;
        ++nextToWrite_;
    }
    changed_.notify_all();
}

void BandedDeflate::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_) {
        if (helper.joinable()) {
            helper.join();
        }
    }
}

void BandedDeflate::help() {
    std::optional<BandCoder> coder;
    std::unique_lock lock(mutex_);
    const auto noMore = [this] { return stopping_ || failure_ || nextToStart_ == count_; };
    while (true) {
        changed_.wait(lock, [&] { return noMore() || mayStart(); });
        if (noMore()) {
            return;
        }
        const std::size_t band = nextToStart_++;
        lock.unlock();
        make(band, coder);
        lock.lock();
    }
}

// A band's failure is caught on the thread that made it, to be thrown
// again on the calling thread once every helper has ended.
void BandedDeflate::make(std::size_t band, std::optional<BandCoder>& coder) {
    Band& slot = slots_[band % slots_.size()];
    try {
        if (work_.onBandStart) {
            work_.onBandStart(band);
        }
        if (!coder) {
            coder.emplace(picture_, settings_);
        }
        const std::int64_t first = std::int64_t{rows_} * static_cast<std::int64_t>(band);
        const std::int64_t end = std::min<std::int64_t>(first + rows_, picture_.height());
        coder->code(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
                    band + 1 == count_, slot);
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            if (band < failedBand_) {
                failedBand_ = band;
                failure_ = std::current_exception();
            }
        }
        changed_.notify_all();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        slot.done = true;
    }
    changed_.notify_all();
}

// The signature and the header. Returns false after libpng has jumped back
// here with a failure.
bool writeHeader(png_structp png, png_infop info, const Bitmap& picture) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    setHeader(png, info, picture);
    png_write_info(png, info);
    return true;
}

enum class BandsWritten { All, LibraryFailed, BandFailed };

// Each band in an IDAT chunk of its own, the zlib header in front of the
// first and the bands' Adler-32 behind the last, then IEND.
BandsWritten writeBands(png_structp png, BandedDeflate& bands) {
    if (setjmp(png_jmpbuf(png))) {
        return BandsWritten::LibraryFailed;
    }
    for (std::size_t band = 0; band < bands.count(); ++band) {
        const Band* made = bands.await(band);
        if (made == nullptr) {
            return BandsWritten::BandFailed;
        }
        const bool first = band == 0;
        const bool last = band + 1 == bands.count();
        std::array<png_byte, 4> adler{};
        png_write_chunk_start(png, idatName,
                              static_cast<png_uint_32>((first ? zlibHeader.size() : 0) +
                                                       made->size + (last ? adler.size() : 0)));
        if (first) {
            png_write_chunk_data(png, zlibHeader.data(), zlibHeader.size());
        }
        png_write_chunk_data(png, made->bytes.get(), made->size);
        if (last) {
            png_save_uint_32(adler.data(), bands.adlerThrough(*made));
            png_write_chunk_data(png, adler.data(), adler.size());
        }
        png_write_chunk_end(png);
        bands.release(band);
    }
    png_write_chunk(png, iendName, nullptr, 0);
    return BandsWritten::All;
}

[[noreturn]] void throwFailureOf(const WriteState& state) {
    if (state.sinkFailure) {
        std::rethrow_exception(state.sinkFailure);
    }
    throw std::runtime_error("PNG: " + state.libraryError);
}

} // namespace

// Measured by bench/png_output.py against libraryDefaults, which try all
// five filters on every row and search at zlib's default level. On a
// photograph, the average filter with Huffman codes alone takes a tenth of
// the time on one thread for a smaller file. Where a quarter or more of the
// pixels repeat their left neighbour (a photograph on part of a page, a
// drawing), Huffman codes alone would miss those repeats, which run-length
// coding after the Paeth filter finds in a half to a sixth of the time on
// one thread.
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

std::int32_t pngBandRows(std::int32_t width) {
    const std::size_t rowBytes = 1 + kChannels * static_cast<std::size_t>(std::max(width, 1));
    return static_cast<std::int32_t>(std::max<std::size_t>(1, bandBytes / rowBytes));
}

unsigned defaultPngThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, threadsAtMost);
}

void writePng(const Bitmap& picture, const ByteSink& sink, PngSettings settings,
              const PngWork& work) {
    if (picture.isEmpty()) {
        throw std::invalid_argument("A PNG file needs at least one pixel");
    }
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
    if (!deflatedInBands(settings)) {
        const auto width = static_cast<std::size_t>(picture.width());
        std::vector<std::uint32_t> pixels(width);
        std::vector<std::uint8_t> row(width * kChannels);
        if (writeRows(writer.png, writer.info, picture, settings, pixels, row)) {
            return;
        }
        throwFailureOf(*state);
    }
    if (!writeHeader(writer.png, writer.info, picture)) {
        throwFailureOf(*state);
    }
    BandedDeflate bands(picture, settings, work);
    const BandsWritten written = writeBands(writer.png, bands);
    bands.stop();
    switch (written) {
    case BandsWritten::All:
        return;
    case BandsWritten::BandFailed:
        std::rethrow_exception(bands.failure());
    case BandsWritten::LibraryFailed:
        break;
    }
    throwFailureOf(*state);
}

} // namespace ortalvin
