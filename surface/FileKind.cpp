#include "surface/FileKind.h"

#include <system_error>

#if defined(__linux__)
#include <array>
#include <sys/vfs.h>
#endif

namespace ortalvin {

FileKind fileKindOf(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
        return FileKind::Missing;
    case std::filesystem::file_type::directory:
        return FileKind::Directory;
    case std::filesystem::file_type::regular:
        return FileKind::Regular;
    case std::filesystem::file_type::character:
        return FileKind::CharacterDevice;
    case std::filesystem::file_type::fifo:
        return FileKind::Fifo;
    case std::filesystem::file_type::none:
        return FileKind::Unreachable;
    default:
        return error ? FileKind::Unreachable : FileKind::Other;
    }
}

#if defined(__linux__)
bool inodeNumbersNameOneFile(int descriptor) {
    constexpr std::array<std::uint32_t, 5> untrusted{
        0x65735546, // FUSE
        0x794c7630, // overlayfs
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x517B,     // SMB
    };
    struct statfs system {};
    if (::fstatfs(descriptor, &system) != 0) {
        return false;
    }
    for (const std::uint32_t type : untrusted) {
        if (static_cast<std::uint32_t>(system.f_type) == type) {
            return false;
        }
    }
    return true;
}
#endif

} // namespace ortalvin
