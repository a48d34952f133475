#include "surface/FileSource.h"

#include "surface/Error.h"
#include "surface/FileKind.h"

#include <algorithm>

namespace ortalvin {

namespace {

constexpr std::size_t windowBytes = std::size_t{64} << 10;

} // namespace

FileSource::FileSource(const std::filesystem::path& path) {
    if (fileKindOf(path) != FileKind::Regular) {
        throw cannotOpenFile(path);
    }
    file_.open(path, std::ios::binary);
    if (!file_) {
        throw cannotOpenFile(path);
    }
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    if (end < 0) {
        throw cannotOpenFile(path);
    }
    size_ = static_cast<std::uint64_t>(end);
    filePosition_ = size_;
}

// A file may hold fewer bytes than its size says, as the system's own files
// in /sys do; the window then holds what there is.
std::span<const std::uint8_t> FileSource::window(std::uint64_t offset, std::size_t minimum) {
    const std::uint64_t available = offset < size_ ? size_ - offset : 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(minimum, windowBytes), available));
    buffer_.resize(wanted);
    buffer_.resize(static_cast<std::size_t>(readFromFile(offset, buffer_)));
    return buffer_;
}

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > size_ || out.size() > size_ - offset) {
        return false;
    }
    return readFromFile(offset, out) == out.size();
}

// The bytes read, fewer than asked for when the file ends early or cannot be
// read any further, as when it shrank since it was opened.
std::uint64_t FileSource::readFromFile(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset != filePosition_) {
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
    }
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    const auto got = static_cast<std::uint64_t>(file_.gcount());
    filePosition_ = file_ ? offset + got : ~std::uint64_t{0};
    return got;
}

} // namespace ortalvin
