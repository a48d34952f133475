#include "surface/FileSource.h"

#include "surface/Error.h"
#include "surface/TestPause.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ortalvin {

namespace {

constexpr std::size_t windowBytes = std::size_t{64} << 10;

// Pixels may lie gigabytes into a file, past what a long reaches on Windows.
bool seekTo(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

} // namespace

// The kind and the size are taken from the open file itself, so a name that
// changes meanwhile can neither slip a FIFO past the check nor lend another
// file's size. The open never waits: a FIFO that became one since anybody
// looked is refused at once, not read for ever.
FileSource::FileSource(const std::filesystem::path& path) {
    pauseForTest("figure-open");
#if defined(_WIN32)
    file_.reset(_wfopen(path.c_str(), L"rb"));
    if (!file_) {
        if (errno == ENOENT) {
            throw NoSuchFile(path);
        }
        throw cannotOpenFile(path);
    }
    struct _stat64 status {};
    if (_fstat64(_fileno(file_.get()), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        throw cannotOpenFile(path);
    }
    // Windows numbers no inodes in stat: one file is its volume and its index
    // there.
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_.get()))),
                                    &information)) {
        throw cannotOpenFile(path);
    }
    identity_ = {information.dwVolumeSerialNumber,
                 std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
#else
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            throw NoSuchFile(path);
        }
        throw cannotOpenFile(path);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw cannotOpenFile(path);
    }
    file_.reset(::fdopen(descriptor, "rb"));
    if (!file_) {
        ::close(descriptor);
        throw cannotOpenFile(path);
    }
    identity_ = {static_cast<std::uint64_t>(status.st_dev),
                 static_cast<std::uint64_t>(status.st_ino)};
#if defined(__linux__)
    identity_.numbersNameOneFile = inodeNumbersNameOneFile(descriptor);
    identity_.size = static_cast<std::uint64_t>(status.st_size);
    identity_.modifiedNanoseconds =
        std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
#endif
#endif
    size_ = static_cast<std::uint64_t>(status.st_size);
    filePosition_ = 0;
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
    if (out.empty()) {
        return 0;
    }
    if (offset != filePosition_ && !seekTo(file_.get(), offset)) {
        filePosition_ = ~std::uint64_t{0};
        return 0;
    }
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_.get());
    filePosition_ = got == out.size() ? offset + got : ~std::uint64_t{0};
    return got;
}

} // namespace ortalvin
