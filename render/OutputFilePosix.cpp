#include "render/OutputFile.h"
#include "surface/TestPause.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ortalvin {

namespace {

std::runtime_error cannotWrite(const std::filesystem::path& output, const std::string& reason) {
    return std::runtime_error("cannot write " + output.string() + ": " + reason);
}

std::runtime_error systemFailure(const std::filesystem::path& output, int reason) {
    return cannotWrite(output, std::generic_category().message(reason));
}

std::runtime_error theFigure(const std::filesystem::path& output) {
    return cannotWrite(output, "it is the figure being drawn on");
}

std::runtime_error wrongKind(const std::filesystem::path& output) {
    return cannotWrite(output, "it is neither a regular file nor a character device or FIFO");
}

bool isFigure(const struct stat& status, const std::optional<FileIdentity>& figure) {
    return figure && FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                  static_cast<std::uint64_t>(status.st_ino)} == *figure;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The tool's own standard output or error when the name stands for it, such
// as /dev/stdout or /proc/self/fd/2; -1 otherwise.
int standardDescriptorFor(const struct stat& status) {
    for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (::fstat(descriptor, &open) == 0 && sameFile(open, status)) {
            return descriptor;
        }
    }
    return -1;
}

// A temporary file with a name, where the file system makes no unnamed one,
// is removed by the signals that end the tool; SIGKILL cannot be caught.
constexpr std::array caughtSignals{SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t namedTemporaryFolder = -1;
std::array<char, 512> namedTemporary{};

extern "C" void removeTemporaryAndEnd(int signal) {
    if (namedTemporaryFolder >= 0) {
        ::unlinkat(namedTemporaryFolder, namedTemporary.data(), 0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void catchEndingSignals() {
    for (const int signal : caughtSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        // A signal the tool was started to ignore, as by nohup, stays ignored.
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

// Holds the ending signals off while a temporary file's name and the record
// of it change together.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : caughtSignals) {
            sigaddset(&held, signal);
        }
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t before_;
};

std::string temporaryNameFor(const std::string& name) {
    static std::mt19937 numbers{std::random_device{}()};
    // Short enough for any file system's longest name.
    return '.' + name.substr(0, 200) + '.' + std::to_string(numbers() % 1000000000) + ".tmp";
}

void writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        // A write that takes nothing would be tried for ever.
        if (written == 0) {
            throw std::system_error(ENOSPC, std::generic_category());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

} // namespace

void refuseTheFigure(const std::filesystem::path& output,
                     const std::optional<FileIdentity>& figure) {
    struct stat status {};
    const bool found =
        output == "-" ? ::fstat(STDOUT_FILENO, &status) == 0 : ::stat(output.c_str(), &status) == 0;
    if (found && isFigure(status, figure)) {
        throw theFigure(output);
    }
}

struct OutputFile::State {
    std::filesystem::path output;
    std::optional<FileIdentity> figure;
    int descriptor = -1;
    bool ownsDescriptor = false;
    // Replacing: the temporary file is put in `folder` under `name`.
    bool replacing = false;
    int folder = -1;
    std::string name;
    // Empty while the temporary file has no name.
    std::string temporaryName;

    ~State() {
        if (!temporaryName.empty()) {
            const EndingSignalsHeld held;
            ::unlinkat(folder, temporaryName.c_str(), 0);
            namedTemporaryFolder = -1;
        }
        if (ownsDescriptor) {
            ::close(descriptor);
        }
        if (folder >= 0) {
            ::close(folder);
        }
    }

    void useDescriptor(int standard) {
        struct stat status {};
        if (::fstat(standard, &status) == 0 && isFigure(status, figure)) {
            throw theFigure(output);
        }
        descriptor = standard;
    }

    // A device or FIFO takes the bytes as they come. A name that has become a
    // regular file since it was looked at is replaced as any other.
    void openInPlace() {
        const int opened = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            throw systemFailure(output, errno);
        }
        struct stat status {};
        ::fstat(opened, &status);
        if (S_ISREG(status.st_mode)) {
            ::close(opened);
            if (isFigure(status, figure)) {
                throw theFigure(output);
            }
            replace();
            return;
        }
        descriptor = opened;
        ownsDescriptor = true;
        if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
            throw wrongKind(output);
        }
    }

    // A symbolic link is followed to the file it names, which is replaced and
    // the link kept; a link to no file is refused, as it could lead anywhere.
    std::filesystem::path target() const {
        struct stat link {};
        if (::lstat(output.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return output;
        }
        char* resolved = ::realpath(output.c_str(), nullptr);
        if (resolved == nullptr) {
            if (errno == ENOENT) {
                throw cannotWrite(output, "it is a symbolic link to no file");
            }
            throw systemFailure(output, errno);
        }
        const std::filesystem::path path = resolved;
        std::free(resolved);
        return path;
    }

    void replace() {
        const std::filesystem::path path = target();
        name = path.filename().string();
        if (name.empty() || name == "." || name == "..") {
            throw systemFailure(output, EISDIR);
        }
        const std::filesystem::path parent = path.parent_path();
        folder = ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            throw systemFailure(output, errno);
        }
        struct stat old {};
        const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && isFigure(old, figure)) {
            throw theFigure(output);
        }
        const int failure = createTemporary();
        if (failure == 0) {
            replacing = true;
            return;
        }
        if ((failure == EACCES || failure == EPERM) && exists && S_ISREG(old.st_mode)) {
            writeInPlaceInstead();
            return;
        }
        throw systemFailure(output, failure);
    }

    // 0 when made; the system's reason otherwise.
    int createTemporary() {
#if defined(O_TMPFILE)
        // The unnamed file takes its name through /proc.
        if (!avoidedForTest("unnamed-temporary") && ::access("/proc/self/fd", X_OK) == 0) {
            descriptor = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                ownsDescriptor = true;
                return 0;
            }
            // Only a file system without unnamed files is given a named one.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return errno;
            }
        }
#endif
        for (int attempt = 0;; ++attempt) {
            const EndingSignalsHeld held;
            const std::string candidate = temporaryNameFor(name);
            descriptor = ::openat(folder, candidate.c_str(),
                                  O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                ownsDescriptor = true;
                nameTemporary(candidate);
                return 0;
            }
            if (errno != EEXIST || attempt == 100) {
                return errno;
            }
        }
    }

    // Called with the ending signals held.
    void nameTemporary(const std::string& candidate) {
        temporaryName = candidate;
        candidate.copy(namedTemporary.data(), namedTemporary.size() - 1);
        namedTemporary[candidate.size()] = '\0';
        namedTemporaryFolder = folder;
        catchEndingSignals();
    }

    // An existing file in a folder the user may not write, as cp would.
    void writeInPlaceInstead() {
        const int opened =
            ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            throw systemFailure(output, errno);
        }
        descriptor = opened;
        ownsDescriptor = true;
        struct stat status {};
        ::fstat(opened, &status);
        if (isFigure(status, figure)) {
            throw theFigure(output);
        }
        if (!S_ISREG(status.st_mode)) {
            throw wrongKind(output);
        }
        if (::ftruncate(opened, 0) != 0) {
            throw systemFailure(output, errno);
        }
    }

    // The new file keeps the read, write and execute permissions of the one
    // it replaces.
    void keepPermissions(const struct stat& old) const {
        if (S_ISREG(old.st_mode) && ::fchmod(descriptor, old.st_mode & 0777) != 0) {
            throw systemFailure(output, errno);
        }
    }

    void linkUnnamed(const std::string& as) const {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
        if (::linkat(AT_FDCWD, self.c_str(), folder, as.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    }

    // The output is decided on as it is now, when it is replaced: whatever
    // name was looked at before, the figure never is.
    void putInPlace() {
        struct stat now {};
        const bool exists = ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && isFigure(now, figure)) {
            throw theFigure(output);
        }
        if (exists) {
            keepPermissions(now);
        }
        if (temporaryName.empty()) {
            // A new file takes its name at once, and never one that has come
            // to exist meanwhile.
            if (!exists) {
                try {
                    linkUnnamed(name);
                    return;
                } catch (const std::system_error& failed) {
                    if (failed.code().value() != EEXIST) {
                        throw systemFailure(output, failed.code().value());
                    }
                }
            }
            const EndingSignalsHeld held;
            const std::string candidate = temporaryNameFor(name);
            try {
                linkUnnamed(candidate);
            } catch (const std::system_error& failed) {
                throw systemFailure(output, failed.code().value());
            }
            nameTemporary(candidate);
        }
        if (::renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0) {
            throw systemFailure(output, errno);
        }
        const EndingSignalsHeld held;
        temporaryName.clear();
        namedTemporaryFolder = -1;
    }
};

OutputFile::OutputFile(const std::filesystem::path& output,
                       const std::optional<FileIdentity>& figure)
    : state_(std::make_unique<State>()) {
    // Past a limit on the file's size the write then fails with its reason.
    ::signal(SIGXFSZ, SIG_IGN);
    State& state = *state_;
    state.output = output;
    state.figure = figure;
    if (output == "-") {
        state.useDescriptor(STDOUT_FILENO);
        return;
    }
    struct stat status {};
    if (::stat(output.c_str(), &status) != 0) {
        state.replace();
        return;
    }
    if (const int standard = standardDescriptorFor(status); standard >= 0) {
        state.useDescriptor(standard);
        return;
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        state.openInPlace();
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        throw wrongKind(output);
    }
    state.replace();
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    try {
        writeAll(state_->descriptor, bytes);
    } catch (const std::system_error& failed) {
        throw systemFailure(state_->output, failed.code().value());
    }
}

void OutputFile::commit() {
    State& state = *state_;
    if (!state.replacing) {
        struct stat status {};
        if (state.ownsDescriptor && ::fstat(state.descriptor, &status) == 0 &&
            S_ISREG(status.st_mode) && ::fsync(state.descriptor) != 0) {
            throw systemFailure(state.output, errno);
        }
        return;
    }
    if (::fsync(state.descriptor) != 0) {
        throw systemFailure(state.output, errno);
    }
    pauseForTest("output-written");
    state.putInPlace();
}

} // namespace ortalvin
