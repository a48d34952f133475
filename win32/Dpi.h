#pragma once

#include <windows.h>

// The pixel density a window is drawn at, and the window rectangle around a
// client area there, through the newest calls the running Windows has:
// per window from Windows 10 1607, per monitor from Windows 8.1, and the
// system's density before that. None of them is imported, so the program
// starts on Windows 7.
namespace dpi {

UINT ofWindow(HWND window);
RECT frameAround(RECT client, DWORD style, UINT dpi);

} // namespace dpi
