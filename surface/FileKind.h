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
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace ortalvin
