#pragma once

#include <cstdint>
#include <filesystem>

namespace ortalvin {

// What a name stands for, symbolic links followed. Unreachable: the name
// cannot be looked up, as when a folder on its way cannot be entered.
enum class FileKind { Missing, Unreachable, Directory, Regular, CharacterDevice, Fifo, Other };

// Looked up without opening anything, as opening a FIFO would wait for its
// other end.
FileKind fileKindOf(const std::filesystem::path& path);

// One file whatever its names: the device it lives on and its number there.
// Where the file system's numbers may not name one file, the size and the
// time of the last change are what two names of one file still share.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool numbersNameOneFile = true;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

#if defined(__linux__)
// False on the file systems whose device and inode numbers can differ for
// two names of one file, or be one for two files: FUSE without its own
// numbers, overlayfs beside its layers, SMB without the server's numbers.
bool inodeNumbersNameOneFile(int descriptor);
#endif

} // namespace ortalvin
