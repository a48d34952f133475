#pragma once

#include <cstdint>
#include <windows.h>

// The spin edit: an edit whose text cannot be edited, and its up-down
// control. Typing, deleting, pasting and cutting are refused with a beep;
// the value steps through the spin buttons and the Up and Down keys, and a
// held button repeats, both as the shared spin rules say
// (layout::spinEdit1Rules).
namespace spinEdit {

void attach(HWND edit, HWND upDown);
std::int32_t value(HWND upDown);

} // namespace spinEdit
