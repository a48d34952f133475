#pragma once

#include <filesystem>
#include <string>

namespace ortalvin {

// The tool speaks UTF-8 on every system: a name from its command line is
// taken as UTF-8 where the system keeps names in UTF-16, and as the bytes it
// is elsewhere, and a name is printed the same way.
inline std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::u8string(text.begin(), text.end());
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace ortalvin
