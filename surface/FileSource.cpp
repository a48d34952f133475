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
#if defined(_WIN32)
    file_.reset(_wfopen(path.c_str(), L"rb"));
#else
    file_.reset(std::fopen(path.c_str(), "rb"));
#endif
    if (!file_) {
        throw cannotOpenFile(path);
    }
    std::error_code error;
    const std::uintmax_t end = std::filesystem::file_size(path, error);
    if (error) {
        throw cannotOpenFile(path);
    }
    size_ = std::min<std::uint64_t>(end, limit);
    filePosition_ = ~std::uint64_t{0};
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
    if (out.empty()) {
        return true;
    }
    // Offsets to read from lie within the limit, well inside a long.
    if (offset != filePosition_ &&
        std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        filePosition_ = ~std::uint64_t{0};
        return false;
    }
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_.get());
    filePosition_ = got == out.size() ? offset + got : ~std::uint64_t{0};
    return got == out.size();
}

} // namespace ortalvin
