#include "render/EndingSignals.h"
#include "render/FolderEntry.h"
#include "render/OutputFailure.h"
#include "render/OutputFile.h"
#include "surface/TestPause.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/capability.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace ortalvin {

namespace {

std::runtime_error systemFailure(const std::filesystem::path& output, int reason) {
    return cannotWrite(output, std::generic_category().message(reason));
}

// The figure by its numbers; where either file system's numbers may not
// name one file, also a regular file of the figure's size and time of last
// change, as that may be the figure under another name.
void refuseTheFigure(const std::filesystem::path& output, const struct stat& status,
                     bool numbersNameOneFile, const std::optional<FileIdentity>& figure) {
    if (!figure) {
        return;
    }
    if (static_cast<std::uint64_t>(status.st_dev) == figure->device &&
        static_cast<std::uint64_t>(status.st_ino) == figure->inode) {
        throw theFigure(output);
    }
    if (numbersNameOneFile && figure->numbersNameOneFile) {
        return;
    }
    const std::int64_t modified =
        std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) == figure->size &&
        modified == figure->modifiedNanoseconds) {
        throw cannotWrite(output, "it may be the figure being drawn on, which this file system "
                                  "cannot tell apart");
    }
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

bool numbersNameOneFileAt(const std::filesystem::path& path) {
    const int looked = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (looked < 0) {
        return false;
    }
    const bool trusted = inodeNumbersNameOneFile(looked);
    ::close(looked);
    return trusted;
}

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

bool mayOverrideOwners() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    return ::syscall(SYS_capget, &header, data.data()) == 0 &&
           (data[0].effective & (1u << CAP_FOWNER)) != 0;
}

// In a sticky folder, a file may be replaced only by its owner, the folder's
// owner, or with the capability to act as any owner.
bool stickyKeepsOut(int folder, const struct stat& file) {
    struct stat status {};
    if (::fstat(folder, &status) != 0 || (status.st_mode & S_ISVTX) == 0) {
        return false;
    }
    const uid_t user = ::geteuid();
    return file.st_uid != user && status.st_uid != user && !mayOverrideOwners();
}

// A file system without renameat2's flags says so with EINVAL (the C
// library's answer for a kernel without the call too); one without hard
// links with one of these.
bool lacksRenameFlags(int reason) {
    return reason == EINVAL;
}

bool lacksHardLinks(int reason) {
    return reason == EPERM || reason == EOPNOTSUPP || reason == ENOSYS;
}

// How the finished picture takes OUTPUT's name, from the best the file
// system has down to what every one has; each step down is taken once the
// file system refuses the one above.
enum class Renames {
    // renameat2: RENAME_NOREPLACE for a free name, RENAME_EXCHANGE for a
    // taken one, so what the name had is looked at after it has left.
    Exchange,
    // The old entry is renamed aside and looked at, and the picture linked
    // in, which never replaces: OUTPUT has no name for that moment.
    LinkAside,
    // A look, then a rename: what comes under the name between the two is
    // replaced unlooked at.
    LookThenRename,
};

} // namespace

void refuseTheFigure(const std::filesystem::path& output,
                     const std::optional<FileIdentity>& figure) {
    struct stat status {};
    if (output == "-") {
        if (::fstat(STDOUT_FILENO, &status) == 0) {
            refuseTheFigure(output, status, inodeNumbersNameOneFile(STDOUT_FILENO), figure);
        }
        return;
    }
    if (::stat(output.c_str(), &status) == 0) {
        refuseTheFigure(output, status, numbersNameOneFileAt(output), figure);
    }
}

void keepStandardDescriptorsApart() {
    // Read-only where the tool writes and write-only where it reads, as the
    // C library does for a program given more rights than its caller.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

struct OutputFile::State {
    std::filesystem::path output;
    std::optional<FileIdentity> figure;
    int descriptor = -1;
    bool ownsDescriptor = false;
    // The existing regular file written in place: a failure loses what it held.
    bool inPlaceFile = false;
    // Where OUTPUT's name is, once its links are followed.
    std::optional<FolderEntry> entry;
    bool numbersNameOneFile = true;
    // Replacing: the picture goes to a temporary file in the entry's folder,
    // unnamed where the file system makes such files (O_TMPFILE).
    bool replacing = false;
    bool unnamed = false;
    Renames renames = Renames::Exchange;
    RemovedOnSignal temporary;

    ~State() {
        if (temporary.recorded()) {
            const EndingSignalsHeld held;
            ::unlinkat(entry->folder(), temporary.name(), 0);
            temporary.forget();
        }
        if (ownsDescriptor) {
            ::close(descriptor);
        }
    }

    int folder() const { return entry->folder(); }
    const char* name() const { return entry->name().c_str(); }

    void refuseIfTheFigure(const struct stat& status) const {
        refuseTheFigure(output, status, numbersNameOneFile, figure);
    }

    void useDescriptor(int standard) {
        struct stat status {};
        if (::fstat(standard, &status) == 0) {
            refuseTheFigure(output, status, inodeNumbersNameOneFile(standard), figure);
        }
        descriptor = standard;
    }

    void open() {
        entry.emplace(folderEntryOf(output));
        numbersNameOneFile = inodeNumbersNameOneFile(folder());
        struct stat status {};
        if (!entry->lookAt(status)) {
            replace(nullptr);
            return;
        }
        refuseIfTheFigure(status);
        if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
            openInPlace();
            return;
        }
        if (!S_ISREG(status.st_mode)) {
            throw wrongKind(output);
        }
        replace(&status);
    }

    // A device or FIFO takes the bytes as they come; a FIFO without a reader
    // waits for one, as cp does. A name that has become a regular file since
    // it was looked at is replaced as any other.
    void openInPlace() {
        const int opened = ::openat(folder(), name(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            throw systemFailure(output, errno);
        }
        struct stat status {};
        ::fstat(opened, &status);
        if (S_ISREG(status.st_mode)) {
            ::close(opened);
            refuseIfTheFigure(status);
            replace(&status);
            return;
        }
        descriptor = opened;
        ownsDescriptor = true;
        if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
            throw wrongKind(output);
        }
    }

    // `old`: the regular file that has the name, if one has.
    void replace(const struct stat* old) {
        if (old != nullptr) {
            // A file the user may not write is not theirs to replace, as cp's
            // open for writing finds.
            if (::faccessat(folder(), name(), W_OK, AT_EACCESS) != 0) {
                throw systemFailure(output, errno);
            }
            if (stickyKeepsOut(folder(), *old)) {
                writeInPlaceInstead();
                return;
            }
        }
        const int failure = createTemporary();
        if (failure == 0) {
            replacing = true;
            return;
        }
        if ((failure == EACCES || failure == EPERM) && old != nullptr) {
            writeInPlaceInstead();
            return;
        }
        throw systemFailure(output, failure);
    }

    // 0 when made; the system's reason otherwise.
    int createTemporary() {
        // The unnamed file takes its name through /proc.
        if (!avoidedForTest("unnamed-temporary") && ::access("/proc/self/fd", X_OK) == 0) {
            descriptor = ::openat(folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                ownsDescriptor = true;
                unnamed = true;
                return 0;
            }
            // Only a file system without unnamed files is given a named one.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return errno;
            }
        }
        for (int attempt = 0;; ++attempt) {
            const EndingSignalsHeld held;
            const std::string candidate = temporaryNameFor(entry->name());
            descriptor = ::openat(folder(), candidate.c_str(),
                                  O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                ownsDescriptor = true;
                temporary.record(folder(), candidate);
                return 0;
            }
            if (errno != EEXIST || attempt == 100) {
                return errno;
            }
        }
    }

    // An existing file in a folder the user may not write, or may not replace
    // files in, as cp would.
    void writeInPlaceInstead() {
        const int opened = ::openat(folder(), name(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            throw systemFailure(output, errno);
        }
        descriptor = opened;
        ownsDescriptor = true;
        struct stat status {};
        ::fstat(opened, &status);
        refuseIfTheFigure(status);
        if (!S_ISREG(status.st_mode)) {
            throw wrongKind(output);
        }
        if (::ftruncate(opened, 0) != 0) {
            throw systemFailure(output, errno);
        }
        inPlaceFile = true;
    }

    std::runtime_error writeFailure(int reason) const {
        if (inPlaceFile) {
            return cannotWrite(output, std::generic_category().message(reason) +
                                           "; it was written in place, and its old content is "
                                           "gone");
        }
        return systemFailure(output, reason);
    }

    // The new file keeps the read, write and execute permissions of the one
    // it replaces.
    void keepPermissions(const struct stat& old) const {
        if (S_ISREG(old.st_mode) && ::fchmod(descriptor, old.st_mode & 0777) != 0) {
            throw systemFailure(output, errno);
        }
    }

    // What has the name now, which the picture is to replace; false when
    // nothing has it.
    bool lookAtTheName() const {
        struct stat now {};
        if (!entry->lookAt(now)) {
            return false;
        }
        refuseIfTheFigure(now);
        keepPermissions(now);
        return true;
    }

    bool isThePicture(const char* entryName) const {
        struct stat there {};
        struct stat picture {};
        return ::fstatat(folder(), entryName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
               ::fstat(descriptor, &picture) == 0 && sameFile(there, picture);
    }

    // Called with the ending signals held.
    void removeTemporary() {
        ::unlinkat(folder(), temporary.name(), 0);
        temporary.forget();
    }

    // The unnamed file takes a temporary name, for the steps that rename it.
    void nameTheTemporary() {
        for (int attempt = 0; unnamed; ++attempt) {
            const std::string candidate = temporaryNameFor(entry->name());
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
            if (::linkat(AT_FDCWD, self.c_str(), folder(), candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                temporary.record(folder(), candidate);
                unnamed = false;
            } else if (errno != EEXIST || attempt == 100) {
                throw systemFailure(output, errno);
            }
        }
    }

    // What one way of renaming came to, from the call's result: `notNow` is
    // the reason that the name is not as the way needs it, `lacksTheWay`
    // tells the file system's refusal of the way itself.
    enum class Attempt { Done, NotNow, Unsupported };
    Attempt tried(int result, int notNow, bool (*lacksTheWay)(int)) const {
        if (result == 0) {
            return Attempt::Done;
        }
        if (errno == notNow) {
            return Attempt::NotNow;
        }
        if (!lacksTheWay(errno)) {
            throw systemFailure(output, errno);
        }
        return Attempt::Unsupported;
    }

    // The picture takes the name if nothing has it; false when something has.
    bool takeTheFreeName() {
        const EndingSignalsHeld held;
        if (unnamed) {
            // A link never replaces.
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
            if (::linkat(AT_FDCWD, self.c_str(), folder(), name(), AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
            if (errno == EEXIST) {
                return false;
            }
            throw systemFailure(output, errno);
        }
        if (renames == Renames::Exchange) {
            switch (
                tried(::renameat2(folder(), temporary.name(), folder(), name(), RENAME_NOREPLACE),
                      EEXIST, lacksRenameFlags)) {
            case Attempt::Done:
                temporary.forget();
                return true;
            case Attempt::NotNow:
                return false;
            case Attempt::Unsupported:
                renames = Renames::LinkAside;
            }
        }
        if (renames == Renames::LinkAside) {
            switch (tried(::linkat(folder(), temporary.name(), folder(), name(), 0), EEXIST,
                          lacksHardLinks)) {
            case Attempt::Done:
                removeTemporary();
                return true;
            case Attempt::NotNow:
                return false;
            case Attempt::Unsupported:
                renames = Renames::LookThenRename;
            }
        }
        struct stat now {};
        if (entry->lookAt(now)) {
            return false;
        }
        return renameOver();
    }

    bool renameOver() {
        if (::renameat(folder(), temporary.name(), folder(), name()) != 0) {
            throw systemFailure(output, errno);
        }
        temporary.forget();
        return true;
    }

    // The picture takes the name from what has it, which is looked at once
    // it has left the name and put back if it must stay; false when the name
    // was freed meanwhile.
    bool replaceWhatHasTheName() {
        const EndingSignalsHeld held;
        nameTheTemporary();
        if (renames == Renames::Exchange) {
            switch (
                tried(::renameat2(folder(), temporary.name(), folder(), name(), RENAME_EXCHANGE),
                      ENOENT, lacksRenameFlags)) {
            case Attempt::Done:
                keepOrPutBack();
                return true;
            case Attempt::NotNow:
                return false;
            case Attempt::Unsupported:
                renames = Renames::LinkAside;
            }
        }
        if (renames == Renames::LinkAside) {
            return replaceByLinkingAside();
        }
        struct stat now {};
        if (!entry->lookAt(now)) {
            return false;
        }
        refuseIfTheFigure(now);
        return renameOver();
    }

    // A folder, or the figure, must not leave OUTPUT's name.
    void refuseToReplace(const struct stat& old) const {
        refuseIfTheFigure(old);
        if (S_ISDIR(old.st_mode)) {
            throw systemFailure(output, EISDIR);
        }
    }

    // After the exchange the temporary name has what OUTPUT had.
    void keepOrPutBack() {
        struct stat old {};
        if (::fstatat(folder(), temporary.name(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
            temporary.forget();
            return;
        }
        try {
            refuseToReplace(old);
        } catch (const std::runtime_error&) {
            putBack();
            throw;
        }
        removeTemporary();
    }

    // What the temporary name has goes back under OUTPUT's name, taking the
    // place of whatever has come there meanwhile, which is removed only if
    // it is the picture.
    void putBack() {
        for (;;) {
            if (::renameat2(folder(), temporary.name(), folder(), name(), RENAME_EXCHANGE) == 0) {
                break;
            }
            if (errno == ENOENT &&
                ::renameat2(folder(), temporary.name(), folder(), name(), RENAME_NOREPLACE) == 0) {
                temporary.forget();
                return;
            }
            if (errno != EEXIST) {
                // It stays under the temporary name, no longer the tool's to
                // remove.
                temporary.forget();
                throw systemFailure(output, errno);
            }
        }
        if (isThePicture(temporary.name())) {
            removeTemporary();
        } else {
            temporary.forget();
        }
    }

    bool replaceByLinkingAside() {
        const std::string aside = temporaryNameFor(entry->name());
        if (::renameat(folder(), name(), folder(), aside.c_str()) != 0) {
            if (errno == ENOENT) {
                return false;
            }
            throw systemFailure(output, errno);
        }
        struct stat old {};
        ::fstatat(folder(), aside.c_str(), &old, AT_SYMLINK_NOFOLLOW);
        try {
            refuseToReplace(old);
        } catch (const std::runtime_error&) {
            ::renameat(folder(), aside.c_str(), folder(), name());
            throw;
        }
        if (::linkat(folder(), temporary.name(), folder(), name(), 0) == 0) {
            ::unlinkat(folder(), aside.c_str(), 0);
            removeTemporary();
            return true;
        }
        const int failure = errno;
        if (failure == EEXIST) {
            // Something else came under the name: the old file, which was to
            // be replaced, goes, and the new one is looked at in its turn.
            ::unlinkat(folder(), aside.c_str(), 0);
            return false;
        }
        ::renameat(folder(), aside.c_str(), folder(), name());
        if (!lacksHardLinks(failure)) {
            throw systemFailure(output, failure);
        }
        renames = Renames::LookThenRename;
        return false;
    }

    // The output is decided on as it is now, when it is replaced: whatever
    // name was looked at before, the figure never leaves it.
    void putInPlace() {
        bool taken = lookAtTheName();
        pauseForTest("output-looked");
        while (!(taken ? replaceWhatHasTheName() : takeTheFreeName())) {
            taken = lookAtTheName();
        }
    }
};

OutputFile::OutputFile(const std::filesystem::path& output,
                       const std::optional<FileIdentity>& figure)
    : state_(std::make_unique<State>()) {
    catchEndingSignals();
    State& state = *state_;
    state.output = output;
    state.figure = figure;
    if (output == "-") {
        state.useDescriptor(STDOUT_FILENO);
        return;
    }
    struct stat status {};
    if (::stat(output.c_str(), &status) == 0) {
        if (const int standard = standardDescriptorFor(status); standard >= 0) {
            state.useDescriptor(standard);
            return;
        }
        refuseTheFigure(output, status, numbersNameOneFileAt(output), figure);
        if (S_ISDIR(status.st_mode)) {
            throw wrongKind(output);
        }
    }
    state.open();
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    try {
        writeAll(state_->descriptor, bytes);
    } catch (const std::system_error& failed) {
        throw state_->writeFailure(failed.code().value());
    }
}

void OutputFile::commit() {
    State& state = *state_;
    if (!state.replacing) {
        struct stat status {};
        if (state.ownsDescriptor && ::fstat(state.descriptor, &status) == 0 &&
            S_ISREG(status.st_mode) && ::fsync(state.descriptor) != 0) {
            throw state.writeFailure(errno);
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
