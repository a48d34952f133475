#include "surface/BmpReader.h"

#include "surface/BmpLayout.h"
#include "surface/ByteReader.h"
#include "surface/Error.h"
#include "surface/FileSource.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ortalvin {

namespace {

constexpr const char* notValid = "Bitmap image is not valid";
constexpr const char* readError = "Stream read error";
constexpr const char* tooLarge = "Bitmap image is too large";

struct InfoHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative for rows stored top-down
    std::uint16_t bits = 0;
    std::uint32_t compression = bmp::Rgb;
    std::optional<std::uint32_t> colorsUsed; // the core header has no such field
    std::optional<ChannelMasks> masks;       // held in the Windows headers of 52 bytes and more
};

std::int64_t rowCount(const InfoHeader& header) {
    return header.height < 0 ? -header.height : header.height;
}

bool isKnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case bmp::coreHeaderSize:
    case bmp::infoHeaderSize:
    case bmp::v2HeaderSize:
    case bmp::v3HeaderSize:
    case bmp::os2HeaderSize:
    case bmp::v4HeaderSize:
    case bmp::v5HeaderSize:
        return true;
    default:
        return false;
    }
}

bool isBitfields(std::uint32_t compression) {
    return compression == bmp::Bitfields || compression == bmp::AlphaBitfields;
}

bool isRle(std::uint32_t compression) {
    return compression == bmp::Rle8 || compression == bmp::Rle4;
}

// Returns the pixel data offset, the file header's last field; the signature
// has been checked already, and the file size and reserved fields before the
// offset are not needed (the size is often wrong).
std::uint32_t readFileHeader(ByteReader& reader) {
    reader.skip(bmp::fileHeaderSize - sizeof(std::uint32_t));
    return reader.u32();
}

// The OS/2 core header has unsigned 16-bit sides and no compression.
InfoHeader coreHeader(ByteReader& fields) {
    InfoHeader header;
    header.size = bmp::coreHeaderSize;
    header.width = fields.u16();
    header.height = fields.u16();
    fields.skip(2); // planes
    header.bits = fields.u16();
    return header;
}

// The 40-byte header, and the longer ones that begin like it.
InfoHeader infoHeader(ByteReader& fields, std::uint32_t size) {
    InfoHeader header;
    header.size = size;
    header.width = fields.i32();
    header.height = fields.i32();
    fields.skip(2); // planes
    header.bits = fields.u16();
    header.compression = fields.u32();
    fields.skip(4 + 4 + 4); // image size and resolution, not needed to read the pixels
    header.colorsUsed = fields.u32();
    fields.skip(4); // important colours
    // The OS/2 two-part header holds no masks.
    if (size > bmp::infoHeaderSize && size != bmp::os2HeaderSize) {
        const std::uint32_t red = fields.u32();
        const std::uint32_t green = fields.u32();
        const std::uint32_t blue = fields.u32();
        header.masks = ChannelMasks{red, green, blue};
    }
    return header;
}

InfoHeader readInfoHeader(ByteReader& reader) {
    const std::uint32_t size = reader.u32();
    if (!isKnownHeaderSize(size)) {
        throw Error(notValid);
    }
    // The whole header, past the size just read, must be there before any
    // field of it is judged.
    MemorySource headerBytes(reader.bytes(size - sizeof size));
    ByteReader fields(headerBytes);
    return size == bmp::coreHeaderSize ? coreHeader(fields) : infoHeader(fields, size);
}

bool compressionFits(const InfoHeader& header) {
    switch (header.compression) {
    case bmp::Rgb:
        return true;
    case bmp::Rle8:
        return header.bits == 8;
    case bmp::Rle4:
        return header.bits == 4;
    case bmp::Bitfields:
    case bmp::AlphaBitfields:
        // In the OS/2 two-part header code 3 means Huffman coding and 6 means nothing.
        return header.size != bmp::os2HeaderSize && (header.bits == 16 || header.bits == 32);
    default:
        return false; // JPEG, PNG, OS/2 RLE24 and unknown codings
    }
}

void checkValid(const InfoHeader& header) {
    if (header.width <= 0) {
        throw Error(notValid);
    }
    if (header.height == 0) {
        throw Error(notValid);
    }
    if (header.height == std::numeric_limits<std::int32_t>::min()) {
        throw Error(notValid);
    }
    if (header.bits != 1 && header.bits != 4 && header.bits != 8 && header.bits != 16 &&
        header.bits != 24 && header.bits != 32) {
        throw Error(notValid);
    }
    if (!compressionFits(header)) {
        throw Error(notValid);
    }
    if (isRle(header.compression) && header.height < 0) {
        throw Error(notValid);
    }
}

void checkSize(const InfoHeader& header) {
    const std::int64_t rows = rowCount(header);
    if (header.width > maxBitmapSide) {
        throw Error(tooLarge);
    }
    if (rows > maxBitmapSide) {
        throw Error(tooLarge);
    }
    if (header.width * rows > maxBitmapPixels) {
        throw Error(tooLarge);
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

ChannelMasks readMasks(ByteReader& reader, const InfoHeader& header, PixelFormat format,
                       std::uint32_t pixelOffset) {
    if (!isBitfields(header.compression)) {
        return defaultMasks(format);
    }
    if (header.masks) {
        return *header.masks;
    }
    // After a 40-byte header the masks follow it, with alpha for
    // AlphaBitfields. Pixel data that starts among them leaves no room for
    // them: the file has no masks.
    const std::uint64_t masksEnd =
        reader.position() + bmp::masksSize +
        (header.compression == bmp::AlphaBitfields ? bmp::alphaMaskSize : 0);
    if (pixelOffset >= reader.position() && pixelOffset < masksEnd) {
        throw Error(notValid);
    }
    const std::uint32_t red = reader.u32();
    const std::uint32_t green = reader.u32();
    const std::uint32_t blue = reader.u32();
    if (header.compression == bmp::AlphaBitfields) {
        reader.skip(bmp::alphaMaskSize);
    }
    return {red, green, blue};
}

// Entries the file says its colour table has. Untrusted: it moves the reader,
// and sizes nothing until it is cut to what the pixels can address.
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

std::vector<Color> readEntries(ByteReader& reader, std::size_t count, std::size_t entrySize) {
    std::vector<Color> table;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> entry = reader.bytes(entrySize);
        table.push_back({entry[2], entry[1], entry[0]});
    }
    return table;
}

// Reads the table and leaves the reader at the pixel data. The pixel data
// offset is trusted only when it lies past the headers and inside the file;
// otherwise the pixels follow the table the file says it has.
std::vector<Color> readColorTable(ByteReader& reader, const InfoHeader& header, PixelFormat format,
                                  std::uint32_t pixelOffset) {
    const std::uint64_t tableStart = reader.position();
    const std::size_t entrySize =
        header.size == bmp::coreHeaderSize ? bmp::coreTableEntrySize : bmp::tableEntrySize;
    const std::uint64_t fileEntries = tableEntriesInFile(header);
    // Direct-colour pictures keep no table.
    const std::size_t kept =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileEntries, colorTableCapacity(format)));
    if (pixelOffset >= tableStart && pixelOffset < reader.size()) {
        const auto room = static_cast<std::size_t>((pixelOffset - tableStart) / entrySize);
        std::vector<Color> table = readEntries(reader, std::min(kept, room), entrySize);
        // A table cut short by the pixel data offset is filled up with black.
        table.resize(kept, clBlack);
        reader.seek(pixelOffset);
        return table;
    }
    std::vector<Color> table = readEntries(reader, kept, entrySize);
    reader.seek(tableStart + fileEntries * entrySize);
    return table;
}

// The picture the header describes, every pixel at raw value 0.
Bitmap blankPicture(const InfoHeader& header, PixelFormat format, ChannelMasks masks,
                    std::vector<Color> table) {
    const auto width = static_cast<std::int32_t>(header.width);
    const auto height = static_cast<std::int32_t>(rowCount(header));
    return colorTableCapacity(format) > 0 ? Bitmap(width, height, format, std::move(table))
                                          : Bitmap(width, height, format, masks);
}

// Bytes the stored rows take; the last row's padding is not needed.
std::uint64_t storedRowsSize(const InfoHeader& header) {
    const auto width = static_cast<std::uint64_t>(header.width);
    const auto rows = static_cast<std::uint64_t>(rowCount(header));
    return bmp::rowStride(width, header.bits) * (rows - 1) + bmp::rowPixelBytes(width, header.bits);
}

// Reads the stored rows a row at a time, so that the file is never held
// whole. A row of 8 bits and more per pixel is kept as the file holds it and
// goes straight into the picture. Indices past the colour table are kept as
// they are; the bitmap shows them black.
void unpackRows(ByteReader& reader, Bitmap& bitmap, int bits, bool topDown) {
    const auto width = static_cast<std::size_t>(bitmap.width());
    const std::uint64_t stride = bmp::rowStride(width, bits);
    const std::uint64_t used = bmp::rowPixelBytes(width, bits);
    std::vector<std::uint8_t> packed(bits < 8 ? static_cast<std::size_t>(used) : 0);
    std::vector<std::uint32_t> line(bits < 8 ? width : 0);
    for (std::int32_t row = 0; row < bitmap.height(); ++row) {
        if (row > 0) {
            reader.skip(stride - used);
        }
        const std::int32_t y = topDown ? row : bitmap.height() - 1 - row;
        if (bits >= 8) {
            reader.read(bitmap.storedRow(y));
            continue;
        }
        reader.read(packed);
        bmp::readPackedRow(packed, bits, line);
        bitmap.setRow(y, line);
    }
}

// Decodes RLE8 or RLE4 data onto a blank picture, bottom row first. Pixels
// that fall outside the picture are dropped; pixels a delta passes over keep
// index 0. Data that ends before its end marker, with rows still to come, is
// a file cut short, as for any other coding. Every step takes at least two
// bytes, so the loop ends with the data.
class RleDecoder {
  public:
    RleDecoder(ByteReader& reader, Bitmap& bitmap, int bits)
        : reader_(reader), bitmap_(bitmap), bits_(bits),
          perByte_(static_cast<std::size_t>(8 / bits)) {}

    void decode() {
        while (!finished() && step()) {
        }
    }

  private:
    // Past the top row, or past the end of the top row, nothing can be drawn
    // any more: whatever data follows is not read.
    bool finished() const {
        return row_ >= bitmap_.height() || (row_ == bitmap_.height() - 1 && x_ >= bitmap_.width());
    }

    // Pixels of a run that the row has room for; the rest are not drawn.
    int drawnOf(int pixels) const {
        return static_cast<int>(std::min<std::int64_t>(pixels, bitmap_.width() - x_));
    }

    // While the row is full, repeated runs draw nothing: they are passed over
    // straight from the reader's window, up to the next escape code.
    void passOverUndrawnRuns() {
        while (x_ >= bitmap_.width()) {
            const std::span<const std::uint8_t> ahead = reader_.ahead();
            std::size_t skipped = 0;
            while (skipped + 1 < ahead.size() && ahead[skipped] != 0) {
                skipped += 2;
            }
            reader_.skip(skipped);
            if (ahead.empty() || skipped != ahead.size()) {
                return;
            }
        }
    }

    // One pair of codes and what follows them; false at the end of the picture.
    bool step() {
        passOverUndrawnRuns();
        const std::uint8_t count = reader_.u8();
        const std::uint8_t value = reader_.u8();
        if (count > 0) {
            repeatedRun(count, value);
            return true;
        }
        switch (value) {
        case 0:
            endOfLine();
            return true;
        case 1:
            return false; // end of picture
        case 2:
            delta();
            return true;
        default:
            absoluteRun(value);
            return true;
        }
    }

    // `count` pixels from the indices of one byte, repeated.
    void repeatedRun(int count, std::uint8_t value) {
        const int drawn = drawnOf(count);
        for (int i = 0; i < drawn; ++i) {
            put(bmp::unpackIndex(value, bits_, static_cast<std::size_t>(i) % perByte_));
        }
    }

    void endOfLine() {
        x_ = 0;
        ++row_;
    }

    void delta() {
        const std::uint8_t right = reader_.u8();
        const std::uint8_t up = reader_.u8();
        // Held at the row's end, past which nothing is drawn anyway.
        x_ = std::min<std::int64_t>(x_ + right, bitmap_.width());
        row_ += up;
    }

    // `pixels` indices as stored, padded to 16 bits; the bytes of those the
    // row has no room for are skipped unread.
    void absoluteRun(int pixels) {
        const int drawn = drawnOf(pixels);
        std::uint8_t byte = 0;
        for (int i = 0; i < drawn; ++i) {
            const std::size_t slot = static_cast<std::size_t>(i) % perByte_;
            if (slot == 0) {
                byte = reader_.u8();
            }
            put(bmp::unpackIndex(byte, bits_, slot));
        }
        const std::uint64_t stored = bmp::rowPixelBytes(static_cast<std::uint64_t>(pixels), bits_);
        const std::uint64_t read = bmp::rowPixelBytes(static_cast<std::uint64_t>(drawn), bits_);
        reader_.skip(stored - read + stored % 2);
    }

    // Sets the next pixel of the row, which has room for it.
    void put(std::uint32_t index) {
        const auto y = static_cast<std::int32_t>(bitmap_.height() - 1 - row_);
        bitmap_.setRawPixel(static_cast<std::int32_t>(x_), y, index);
        ++x_;
    }

    ByteReader& reader_;
    Bitmap& bitmap_;
    int bits_;
    std::size_t perByte_;
    std::int64_t x_ = 0;
    std::int64_t row_ = 0; // counted from the bottom, as stored
};

Bitmap parse(ByteReader& reader) {
    const std::uint32_t pixelOffset = readFileHeader(reader);
    const InfoHeader header = readInfoHeader(reader);
    checkValid(header);
    checkSize(header);
    const PixelFormat format = formatOf(header.bits);
    const ChannelMasks masks = readMasks(reader, header, format, pixelOffset);
    std::vector<Color> table = readColorTable(reader, header, format, pixelOffset);
    if (isRle(header.compression)) {
        Bitmap bitmap = blankPicture(header, format, masks, std::move(table));
        RleDecoder(reader, bitmap, header.bits).decode();
        return bitmap;
    }
    // Checked before the picture is allocated, so a short file costs nothing.
    if (reader.remaining() < storedRowsSize(header)) {
        throw EndOfData();
    }
    Bitmap bitmap = blankPicture(header, format, masks, std::move(table));
    unpackRows(reader, bitmap, header.bits, header.height < 0);
    return bitmap;
}

} // namespace

Bitmap readBmp(ByteSource& source) {
    if (source.size() == 0) {
        return {};
    }
    ByteReader reader(source);
    try {
        if (reader.size() < 2) {
            throw Error(notValid);
        }
        const std::span<const std::uint8_t> signature = reader.bytes(2);
        if (signature[0] != 'B' || signature[1] != 'M') {
            throw Error(notValid);
        }
        reader.seek(0);
        return parse(reader);
    } catch (const EndOfData&) {
        throw Error(readError);
    }
}

Bitmap readBmp(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    return readBmp(source);
}

Bitmap loadBmpFile(const std::filesystem::path& path) {
    FileSource file(path);
    return readBmp(file);
}

} // namespace ortalvin
