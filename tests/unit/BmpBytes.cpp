#include "BmpBytes.h"

namespace ortalvin {

void PrintTo(const Bitmap& bitmap, std::ostream* os) {
    *os << bitmap.width() << "x" << bitmap.height() << " at " << bitsPerPixel(bitmap.format())
        << " bits, " << bitmap.colorTable().size() << " colours";
}

namespace test {

void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

} // namespace test
} // namespace ortalvin
