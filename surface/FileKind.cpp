#include "surface/FileKind.h"

#include <system_error>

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

} // namespace ortalvin
