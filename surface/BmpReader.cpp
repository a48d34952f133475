#include "surface/BmpReader.h"

#include "surface/ByteReader.h"
#include "surface/Error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ortalvin {

namespace {

// Headers, masks, a full colour table and 2^26 padded 32-bit pixels take a
// little over 256 MiB; the rest leaves room for a gap before the pixel data.
constexpr std::size_t kMaxFileBytes = std::size_t{300} << 20;
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";
constexpr const char* kTooLarge = "Bitmap image is too large";

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kAlphaBitfields = 6,
};

struct InfoHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative for rows stored top-down
    std::uint16_t bits = 0;
    std::uint32_t compression = kRgb;
    std::optional<std::uint32_t> colorsUsed; // the core header has no such field
    std::optional<ChannelMasks> masks;       // held in the header from 52 bytes on
};

bool isKnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

bool isBitfields(std::uint32_t compression) {
    return compression == kBitfields || compression == kAlphaBitfields;
}

bool isRle(std::uint32_t compression) {
    return compression == kRle8 || compression == kRle4;
}

InfoHeader readInfoHeader(ByteReader& reader) {
    InfoHeader header;
    header.size = reader.u32();
    if (!isKnownHeaderSize(header.size)) {
        throw Error(kNotValid);
    }
    // The whole header must be there before any field of it is judged.
    ByteReader fields(reader.bytes(header.size - 4));
    if (header.size == kCoreHeaderSize) {
        // The OS/2 core header has unsigned 16-bit sides and no compression.
        header.width = fields.u16();
        header.height = fields.u16();
        fields.skip(2); // planes
        header.bits = fields.u16();
        return header;
    }
    header.width = fields.i32();
    header.height = fields.i32();
    // Planes, image size and resolution are not needed to read the pixels.
    fields.skip(2);
    header.bits = fields.u16();
    header.compression = fields.u32();
    fields.skip(12);
    header.colorsUsed = fields.u32();
    fields.skip(4); // important colours
    if (header.size > kInfoHeaderSize && header.size != kOs2HeaderSize) {
        const std::uint32_t red = fields.u32();
        const std::uint32_t green = fields.u32();
        const std::uint32_t blue = fields.u32();
        header.masks = ChannelMasks{red, green, blue};
    }
    return header;
}

bool compressionFits(const InfoHeader& header) {
    switch (header.compression) {
    case kRgb:
        return true;
    case kRle8:
        return header.bits == 8;
    case kRle4:
        return header.bits == 4;
    case kBitfields:
    case kAlphaBitfields:
        // In the OS/2 two-part header these codes mean Huffman and RLE24 coding.
        return header.size != kOs2HeaderSize && (header.bits == 16 || header.bits == 32);
    default:
        return false; // JPEG, PNG and unknown codings
    }
}

void checkValid(const InfoHeader& header) {
    if (header.width <= 0) {
        throw Error(kNotValid);
    }
    if (header.height == 0) {
        throw Error(kNotValid);
    }
    if (header.height == std::numeric_limits<std::int32_t>::min()) {
        throw Error(kNotValid);
    }
    if (header.bits != 1 && header.bits != 4 && header.bits != 8 && header.bits != 16 &&
        header.bits != 24 && header.bits != 32) {
        throw Error(kNotValid);
    }
    if (!compressionFits(header)) {
        throw Error(kNotValid);
    }
    if (isRle(header.compression) && header.height < 0) {
        throw Error(kNotValid);
    }
}

void checkSize(const InfoHeader& header) {
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    if (header.width > maxBitmapSide) {
        throw Error(kTooLarge);
    }
    if (rows > maxBitmapSide) {
        throw Error(kTooLarge);
    }
    if (header.width * rows > maxBitmapPixels) {
        throw Error(kTooLarge);
    }
}

PixelFormat formatOf(std::uint16_t bits) {
    switch (bits) {
    case 1:
        return PixelFormat::Indexed1;
    case 4:
        return PixelFormat::Indexed4;
    case 8:
        return PixelFormat::Indexed8;
    case 16:
        return PixelFormat::Bits16;
    case 24:
        return PixelFormat::Bits24;
    default:
        return PixelFormat::Bits32;
    }
}

ChannelMasks readMasks(ByteReader& reader, const InfoHeader& header, PixelFormat format) {
    if (!isBitfields(header.compression)) {
        return defaultMasks(format);
    }
    if (header.masks) {
        return *header.masks;
    }
    // After a 40-byte header the masks follow it, with alpha for ALPHABITFIELDS.
    const std::uint32_t red = reader.u32();
    const std::uint32_t green = reader.u32();
    const std::uint32_t blue = reader.u32();
    if (header.compression == kAlphaBitfields) {
        reader.skip(4);
    }
    return {red, green, blue};
}

// Entries the file says its colour table has; only ever used as an offset.
std::uint64_t tableEntriesInFile(const InfoHeader& header) {
    const bool indexed = header.bits <= 8;
    if (!header.colorsUsed) {
        return indexed ? std::uint64_t{1} << header.bits : 0;
    }
    if (*header.colorsUsed == 0 && indexed) {
        return std::uint64_t{1} << header.bits;
    }
    return *header.colorsUsed;
}

std::vector<Color> readColorTable(ByteReader& reader, std::size_t count, std::size_t entrySize) {
    std::vector<Color> table;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> entry = reader.bytes(entrySize);
        table.push_back({entry[2], entry[1], entry[0]});
    }
    return table;
}

std::uint32_t sampleAt(std::span<const std::uint8_t> data, int bits, std::size_t x) {
    switch (bits) {
    case 1:
        return data[x / 8] >> (7 - x % 8) & 0x1u;
    case 4:
        return data[x / 2] >> (x % 2 == 0 ? 4 : 0) & 0xFu;
    case 8:
        return data[x];
    case 16:
        return std::uint32_t{data[2 * x]} | std::uint32_t{data[2 * x + 1]} << 8;
    case 24: // stored blue, green, red
        return std::uint32_t{data[3 * x + 2]} << 16 | std::uint32_t{data[3 * x + 1]} << 8 |
               data[3 * x];
    default:
        return std::uint32_t{data[4 * x]} | std::uint32_t{data[4 * x + 1]} << 8 |
               std::uint32_t{data[4 * x + 2]} << 16 | std::uint32_t{data[4 * x + 3]} << 24;
    }
}

// Bytes the stored rows take; the last row's padding is not needed.
std::size_t storedRowsSize(std::int32_t width, std::int32_t height, int bits) {
    const std::size_t rowBits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits);
    const std::size_t rowBytes = (rowBits + 31) / 32 * 4;
    return rowBytes * static_cast<std::size_t>(height - 1) + (rowBits + 7) / 8;
}

// Indices past the colour table are kept as they are; the bitmap shows them black.
void unpackRows(std::span<const std::uint8_t> data, Bitmap& bitmap, int bits, bool topDown) {
    const std::size_t width = static_cast<std::size_t>(bitmap.width());
    const std::size_t rowBits = width * static_cast<std::size_t>(bits);
    const std::size_t rowBytes = (rowBits + 31) / 32 * 4;
    std::vector<std::uint32_t> line(width);
    for (std::int32_t row = 0; row < bitmap.height(); ++row) {
        const std::span<const std::uint8_t> stored =
            data.subspan(static_cast<std::size_t>(row) * rowBytes, (rowBits + 7) / 8);
        for (std::size_t x = 0; x < width; ++x) {
            line[x] = sampleAt(stored, bits, x);
        }
        bitmap.setRow(topDown ? row : bitmap.height() - 1 - row, line);
    }
}

// Pixels that fall outside the picture are dropped; pixels never written keep
// index 0. Every step takes at least two bytes, so the loop ends with the data.
void readRle(ByteReader& reader, Bitmap& bitmap, int bits) {
    const std::int64_t width = bitmap.width();
    const std::int64_t height = bitmap.height();
    std::int64_t x = 0;
    std::int64_t row = 0; // counted from the bottom, as stored
    try {
        while (row < height) {
            const std::uint8_t count = reader.u8();
            const std::uint8_t value = reader.u8();
            const std::int32_t y = static_cast<std::int32_t>(height - 1 - row);
            if (count > 0) {
                for (int i = 0; i < count && x < width; ++i, ++x) {
                    const std::uint32_t index =
                        bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xFu);
                    bitmap.setRawPixel(static_cast<std::int32_t>(x), y, index);
                }
            } else if (value == 0) { // end of line
                x = 0;
                ++row;
            } else if (value == 1) { // end of picture
                return;
            } else if (value == 2) { // delta
                const std::uint8_t right = reader.u8();
                const std::uint8_t up = reader.u8();
                // Held at the row's end, past which nothing is drawn anyway.
                x = std::min(x + right, width);
                row += up;
            } else { // absolute run of `value` pixels, padded to 16 bits
                const int pixels = value;
                const int byteCount = bits == 8 ? pixels : (pixels + 1) / 2;
                std::uint8_t byte = 0;
                for (int i = 0; i < pixels; ++i, ++x) {
                    if (bits == 8 || i % 2 == 0) {
                        byte = reader.u8();
                    }
                    const std::uint32_t index =
                        bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0xFu);
                    if (x < width) {
                        bitmap.setRawPixel(static_cast<std::int32_t>(x), y, index);
                    }
                }
                x = std::min(x, width);
                if (byteCount % 2 != 0) {
                    reader.skip(1);
                }
            }
        }
    } catch (const EndOfData&) {
        // Data that ends before its end marker leaves the rest at index 0.
    }
}

Bitmap parse(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    reader.skip(10); // signature, file size and reserved fields; the size is often wrong
    const std::uint32_t pixelOffset = reader.u32();
    const InfoHeader header = readInfoHeader(reader);
    checkValid(header);
    checkSize(header);

    const PixelFormat format = formatOf(header.bits);
    const ChannelMasks masks = readMasks(reader, header, format);
    const std::size_t tableStart = reader.position();
    const std::size_t entrySize = header.size == kCoreHeaderSize ? 3 : 4;
    const std::uint64_t fileEntries = tableEntriesInFile(header);
    const std::size_t capacity = static_cast<std::size_t>(colorTableCapacity(format));
    // Direct-colour pictures keep no table. A count above what the pixels can
    // address is cut, so it never sizes an allocation.
    const std::size_t kept =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileEntries, capacity));

    // The pixel data offset is trusted only when it lies past the headers and
    // inside the file; otherwise the pixels follow the colour table.
    const bool offsetUsable = pixelOffset >= tableStart && pixelOffset < bytes.size();
    std::vector<Color> table;
    if (offsetUsable) {
        const std::size_t room = (pixelOffset - tableStart) / entrySize;
        table = readColorTable(reader, std::min(kept, room), entrySize);
        // A table cut short by the pixel data offset is filled up with black.
        table.resize(kept, clBlack);
        reader.seek(pixelOffset);
    } else {
        table = readColorTable(reader, kept, entrySize);
        reader.seek(tableStart + fileEntries * entrySize);
    }

    const std::int32_t width = static_cast<std::int32_t>(header.width);
    const std::int32_t height =
        static_cast<std::int32_t>(header.height < 0 ? -header.height : header.height);
    auto makeBitmap = [&] {
        return capacity > 0 ? Bitmap(width, height, format, std::move(table))
                            : Bitmap(width, height, format, masks);
    };
    if (isRle(header.compression)) {
        Bitmap bitmap = makeBitmap();
        readRle(reader, bitmap, header.bits);
        return bitmap;
    }
    // Taken before the picture is allocated, so a short file costs nothing.
    const std::span<const std::uint8_t> rows =
        reader.bytes(storedRowsSize(width, height, header.bits));
    Bitmap bitmap = makeBitmap();
    unpackRows(rows, bitmap, header.bits, header.height < 0);
    return bitmap;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { ::close(fd_); }

    int get() const { return fd_; }

  private:
    int fd_;
};

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
    struct stat info {};
    // Checking the type before opening keeps open() from waiting on a FIFO.
    if (::stat(path.c_str(), &info) != 0) {
        throw cannotOpenFile(path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw cannotOpenFile(path);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw cannotOpenFile(path);
    }
    const FileDescriptor file(fd);
    // The name may have been given to another file between the two checks.
    if (::fstat(file.get(), &info) != 0) {
        throw cannotOpenFile(path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw cannotOpenFile(path);
    }

    std::vector<std::uint8_t> bytes;
    if (info.st_size > 0) {
        bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), kMaxFileBytes));
    }
    // Bytes past the cap belong to no figure this program can show.
    while (bytes.size() < kMaxFileBytes) {
        const std::size_t done = bytes.size();
        const std::size_t chunk = std::min(kReadChunk, kMaxFileBytes - done);
        bytes.resize(done + chunk);
        const ssize_t got = ::read(file.get(), bytes.data() + done, chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(done);
            continue;
        }
        if (got < 0) {
            throw cannotOpenFile(path);
        }
        bytes.resize(done + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

} // namespace

Bitmap readBmp(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    if (bytes.size() < 2) {
        throw Error(kNotValid);
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        throw Error(kNotValid);
    }
    try {
        return parse(bytes);
    } catch (const EndOfData&) {
        throw Error(kReadError);
    }
}

Bitmap loadBmpFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    return readBmp(bytes);
}

Error cannotOpenFile(const std::filesystem::path& path) {
    return Error("Cannot open file " + path.string());
}

} // namespace ortalvin
