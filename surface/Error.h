#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ortalvin {

// A failure the user sees: what() is the exact text of the error box.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The error for a figure that is missing, is not a regular file or cannot be
// opened or read: "Cannot open file " and the name as given, in UTF-8 where
// the system keeps names otherwise.
inline Error cannotOpenFile(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return Error("Cannot open file " + std::string(name.begin(), name.end()));
}

// A figure whose name names no file: what() is still cannotOpenFile's, for the
// window, while the companion tool says it in its own words.
class NoSuchFile : public Error {
  public:
    explicit NoSuchFile(const std::filesystem::path& path) : Error(cannotOpenFile(path)) {}
};

} // namespace ortalvin
