#pragma once

#include "render/PathText.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ortalvin {

// The failures of the output file, in the words every system's tool uses.
inline std::runtime_error cannotWrite(const std::filesystem::path& output,
                                      const std::string& reason) {
    return std::runtime_error("cannot write " + utf8Text(output) + ": " + reason);
}

inline std::runtime_error theFigure(const std::filesystem::path& output) {
    return cannotWrite(output, "it is the figure being drawn on");
}

inline std::runtime_error wrongKind(const std::filesystem::path& output) {
    return cannotWrite(output, "it is neither a regular file nor a character device or FIFO");
}

inline std::runtime_error linkToNoFile(const std::filesystem::path& output) {
    return cannotWrite(output, "it is a symbolic link to no file");
}

} // namespace ortalvin
