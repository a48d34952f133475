#pragma once

#include <cstdint>
#include <windows.h>

// The spin edit: an edit whose text cannot be edited, and its up-down
// control. Typing, deleting, pasting and cutting are refused with a beep;
// the value steps by the shared spin rules through the spin buttons and the
// Up and Down keys, and a held button repeats after 400 ms, then every 100.
namespace spinEdit {

void attach(HWND edit, HWND upDown);
std::int32_t value(HWND upDown);

} // namespace spinEdit
