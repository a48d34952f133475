#include "render/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace ortalvin {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChannels = 3;
// Compressed data goes out in chunks of this size; any size reads back alike.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putChunk(const ByteSink& sink, std::string_view type, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> chunk;
    chunk.reserve(data.size() + 12);
    putU32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const auto checksum = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    putU32(chunk, static_cast<std::uint32_t>(checksum));
    sink(chunk);
}

void putHeader(const ByteSink& sink, const Bitmap& picture) {
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(picture.width()));
    putU32(header, static_cast<std::uint32_t>(picture.height()));
    header.push_back(8); // bits per channel
    header.push_back(2); // colour type: RGB
    header.push_back(0); // deflate
    header.push_back(0); // adaptive filtering
    header.push_back(0); // not interlaced
    putChunk(sink, "IHDR", header);
}

int paethPredictor(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return left;
    }
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// One row filtered each way; the way whose bytes, read as signed, add up
// to the least usually compresses best.
class RowFilter {
  public:
    explicit RowFilter(std::size_t rowBytes)
        : previous_(rowBytes, 0), best_(rowBytes + 1), candidate_(rowBytes + 1) {}

    std::span<const std::uint8_t> filter(std::span<const std::uint8_t> row) {
        std::uint64_t bestCost = ~std::uint64_t{0};
        for (const Filter type : {kNone, kSub, kUp, kAverage, kPaeth}) {
            const std::uint64_t cost = apply(type, row);
            if (cost < bestCost) {
                bestCost = cost;
                best_.swap(candidate_);
            }
        }
        previous_.assign(row.begin(), row.end());
        return best_;
    }

  private:
    // One loop per filter, as a choice made per byte would cost more than the byte.
    std::uint64_t apply(Filter type, std::span<const std::uint8_t> row) {
        candidate_[0] = type;
        switch (type) {
        case kNone:
            return predictWith(row, [](int, int, int) { return 0; });
        case kSub:
            return predictWith(row, [](int left, int, int) { return left; });
        case kUp:
            return predictWith(row, [](int, int above, int) { return above; });
        case kAverage:
            return predictWith(row, [](int left, int above, int) { return (left + above) / 2; });
        case kPaeth:
            return predictWith(row, paethPredictor);
        }
        return ~std::uint64_t{0};
    }

    // The first pixel has nothing to its left; the loop over the rest has
    // no branch, so that it can be vectorised.
    template <class Predictor>
    std::uint64_t predictWith(std::span<const std::uint8_t> row, Predictor predict) {
        const std::size_t first = std::min(kChannels, row.size());
        std::uint64_t cost = 0;
        for (std::size_t i = 0; i < first; ++i) {
            cost += store(i, row[i] - predict(0, previous_[i], 0));
        }
        for (std::size_t i = first; i < row.size(); ++i) {
            cost += store(
                i, row[i] - predict(row[i - kChannels], previous_[i], previous_[i - kChannels]));
        }
        return cost;
    }

    // Keeps the filtered byte and gives its cost.
    std::uint32_t store(std::size_t i, int difference) {
        const auto value = static_cast<std::uint8_t>(difference);
        candidate_[i + 1] = value;
        return static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(value)));
    }

    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> best_;
    std::vector<std::uint8_t> candidate_;
};

// Deflates the filtered rows into IDAT chunks as the output fills up.
class ImageData {
  public:
    explicit ImageData(const ByteSink& sink) : sink_(sink), out_(kChunkBytes) {
        if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;
    ~ImageData() { deflateEnd(&stream_); }

    void add(std::span<const std::uint8_t> bytes) { compress(bytes, Z_NO_FLUSH); }
    void finish() { compress({}, Z_FINISH); }

  private:
    void compress(std::span<const std::uint8_t> bytes, int flush) {
        // zlib takes its input as non-const but only reads it.
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        int status = Z_OK;
        do {
            stream_.next_out = out_.data() + used_;
            stream_.avail_out = static_cast<uInt>(out_.size() - used_);
            status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR) {
                throw std::logic_error("deflate refused its input");
            }
            used_ = out_.size() - stream_.avail_out;
            if (used_ == out_.size() || (flush == Z_FINISH && used_ > 0)) {
                putChunk(sink_, "IDAT", std::span(out_).first(used_));
                used_ = 0;
            }
        } while (stream_.avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    const ByteSink& sink_;
    z_stream stream_{};
    std::vector<std::uint8_t> out_;
    std::size_t used_ = 0;
};

} // namespace

void writePng(const Bitmap& picture, const ByteSink& sink) {
    if (picture.isEmpty()) {
        throw std::invalid_argument("A PNG file needs at least one pixel");
    }
    sink(kSignature);
    putHeader(sink, picture);
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<std::uint32_t> pixels(width);
    std::vector<std::uint8_t> row(width * kChannels);
    RowFilter filter(row.size());
    ImageData data(sink);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        picture.rgb32Row(y, pixels);
        for (std::size_t x = 0; x < width; ++x) {
            row[kChannels * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
            row[kChannels * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
            row[kChannels * x + 2] = static_cast<std::uint8_t>(pixels[x]);
        }
        data.add(filter.filter(row));
    }
    data.finish();
    putChunk(sink, "IEND", {});
}

} // namespace ortalvin
