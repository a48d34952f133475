#include "render/Render.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.resize(converted.size() - 1);
    return converted;
}

} // namespace

// The command line as the system keeps it, in UTF-16, so that any name
// reaches the tool whatever the console's code page.
int wmain(int argc, wchar_t* argv[]) {
    // The tool's messages are UTF-8, as its names are.
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(utf8(argv[i]));
    }
    return ortalvin::runRender(arguments);
}
