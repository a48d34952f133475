#include "win32/ErrorBox.h"

#include "cycle/ErrorText.h"
#include "win32/Wide.h"

#include <string>

namespace {

std::string programFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

void showErrorBox(HWND owner, std::string_view text) {
    const std::wstring wideText = wide(text);
    const std::wstring title = wide(ortalvin::programTitle(programFile()));
    MessageBoxW(owner, wideText.c_str(), title.c_str(), MB_ICONSTOP | MB_OK);
}
