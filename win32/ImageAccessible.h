#pragma once

#include <string>
#include <windows.h>

// What a screen reader reads of the image area: the platform's own object
// for the window, with the area's name and description put in.
namespace imageAccessible {

// The answer to WM_GETOBJECT for the area's client object; other objects
// are left to the platform.
LRESULT answer(HWND area, WPARAM flags, LPARAM objectId, const std::wstring& name,
               const std::wstring& description);

} // namespace imageAccessible
