#include "surface/FileSource.h"

#include "surface/BmpReader.h"

#include <algorithm>
#include <system_error>

namespace ortalvin {

namespace {

constexpr std::size_t kWindowBytes = std::size_t{64} << 10;

// Checked before opening, as opening a FIFO would wait for a writer.
bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && !error;
}

} // namespace

FileSource::FileSource(const std::filesystem::path& path, std::uint64_t limit) {
    if (!isRegularFile(path)) {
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
    size_ = std::min(static_cast<std::uint64_t>(end), limit);
    filePosition_ = static_cast<std::uint64_t>(end);
}

std::span<const std::uint8_t> FileSource::window(std::uint64_t offset, std::size_t minimum) {
    const std::uint64_t available = offset < size_ ? size_ - offset : 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(minimum, kWindowBytes), available));
    buffer_.resize(wanted);
    if (!readFromFile(offset, buffer_)) {
        buffer_.clear();
    }
    return buffer_;
}

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > size_ || out.size() > size_ - offset) {
        return false;
    }
    return readFromFile(offset, out);
}

// False when the file ends early or cannot be read any further, as when it
// shrank since it was opened.
bool FileSource::readFromFile(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset != filePosition_) {
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
    }
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    const auto got = static_cast<std::uint64_t>(file_.gcount());
    filePosition_ = file_ ? offset + got : ~std::uint64_t{0};
    return got == out.size();
}

} // namespace ortalvin
