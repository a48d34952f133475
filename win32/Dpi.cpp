#include "win32/Dpi.h"

#include "surface/TestPause.h"

namespace {

using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// The monitor's effective density, as shcore's MDT_EFFECTIVE_DPI names it.
constexpr int effectiveDpi = 0;

// GetProcAddress hands back a generic pointer; going through void (*)()
// keeps GCC from warning about the cast to the real type. A build with the
// tests' hooks takes a call named in ORTALVIN_TEST_AVOID for absent, so that
// Windows 7's and 8.1's ways run under a Wine that has every call.
template <typename Function> Function lookUp(HMODULE module, const char* name) {
    if (module == nullptr || ortalvin::avoidedForTest(name)) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE user32() {
    return GetModuleHandleW(L"user32.dll");
}

// Loaded only from the system folder; Windows 7 has no shcore.dll.
HMODULE shcore() {
    static const HMODULE module =
        LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

UINT systemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

} // namespace

namespace dpi {

UINT ofWindow(HWND window) {
    static const auto forWindow = lookUp<DpiForWindow>(user32(), "GetDpiForWindow");
    if (forWindow != nullptr) {
        return forWindow(window);
    }
    static const auto forMonitor = lookUp<DpiForMonitor>(shcore(), "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (forMonitor != nullptr &&
        SUCCEEDED(forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), effectiveDpi, &x,
                             &y))) {
        return y;
    }
    return systemDpi();
}

// Before Windows 10 1607 the frame's metrics are the system's, whatever the
// monitor.
RECT frameAround(RECT client, DWORD style, UINT dpi) {
    static const auto adjustForDpi = lookUp<AdjustForDpi>(user32(), "AdjustWindowRectExForDpi");
    if (adjustForDpi != nullptr) {
        adjustForDpi(&client, style, FALSE, 0, dpi);
    } else {
        AdjustWindowRectEx(&client, style, FALSE, 0);
    }
    return client;
}

} // namespace dpi
