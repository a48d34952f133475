#include "render/FolderEntry.h"

#include "render/OutputFailure.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace ortalvin {

namespace {

// As many links as the kernel follows in one name.
constexpr int maxLinks = 40;

std::runtime_error systemFailure(const std::filesystem::path& output, int reason) {
    return cannotWrite(output, std::generic_category().message(reason));
}

std::deque<std::string> partsOf(const std::string& text) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start) {
            parts.push_back(text.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return parts;
}

// A name that can only stand for a folder: "..", ".", or one ending in "/".
bool namesAFolder(const std::string& text) {
    const std::deque<std::string> parts = partsOf(text);
    return text.ends_with('/') || parts.empty() || parts.back() == "." || parts.back() == "..";
}

int openFolder(int folder, const char* name) {
    return ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder the walk has come to.
class OpenFolder {
  public:
    explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
    ~OpenFolder() { moveTo(-1); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void moveTo(int descriptor) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

  private:
    int descriptor_;
};

// The kernel's rule for following a link, as fs.protected_symlinks = 1 has it.
bool mayFollow(int folder, const struct stat& link) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return false;
    }
    const bool shared = (status.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == status.st_uid;
}

std::string linkText(int folder, const std::string& name, const std::filesystem::path& output) {
    std::string text(PATH_MAX, '\0');
    const auto length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length < 0) {
        throw systemFailure(output, errno);
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

FolderEntry::~FolderEntry() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

FolderEntry::FolderEntry(FolderEntry&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)) {}

bool FolderEntry::lookAt(struct stat& status) const {
    return ::fstatat(folder_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

FolderEntry folderEntryOf(const std::filesystem::path& output) {
    const std::string text = output.string();
    if (namesAFolder(text)) {
        throw systemFailure(output, EISDIR);
    }
    OpenFolder here(openFolder(AT_FDCWD, text.starts_with('/') ? "/" : "."));
    if (here.get() < 0) {
        throw systemFailure(output, errno);
    }
    std::deque<std::string> parts = partsOf(text);
    int links = 0;
    // Once the last name is a link, a target that is not there is refused
    // as cp refuses it: a link to nothing could lead anywhere.
    bool followingTheLast = false;
    for (;;) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." && !last) {
            continue;
        }
        if (last && (part == "." || part == "..")) {
            throw systemFailure(output, EISDIR);
        }
        struct stat status {};
        if (::fstatat(here.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && followingTheLast) {
                throw linkToNoFile(output);
            }
            if (errno == ENOENT && last) {
                return FolderEntry(here.release(), part);
            }
            throw systemFailure(output, errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            if (last) {
                return FolderEntry(here.release(), part);
            }
            here.moveTo(openFolder(here.get(), part.c_str()));
            if (here.get() < 0) {
                throw systemFailure(output, errno);
            }
            continue;
        }
        if (++links > maxLinks) {
            throw systemFailure(output, ELOOP);
        }
        if (!mayFollow(here.get(), status)) {
            throw cannotWrite(output, "it is another user's symbolic link in a shared folder");
        }
        const std::string target = linkText(here.get(), part, output);
        followingTheLast = followingTheLast || last;
        const std::deque<std::string> targetParts = partsOf(target);
        parts.insert(parts.begin(), targetParts.begin(), targetParts.end());
        if (parts.empty()) {
            throw systemFailure(output, EISDIR);
        }
        if (target.starts_with('/')) {
            here.moveTo(openFolder(AT_FDCWD, "/"));
            if (here.get() < 0) {
                throw systemFailure(output, errno);
            }
        }
    }
}

} // namespace ortalvin
