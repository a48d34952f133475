#pragma once

#include "cycle/ImageControl.h"

#include <string>
#include <windows.h>

// The image area: a child window that shows the image control's picture one
// device pixel per surface pixel, under the other controls.
namespace imageArea {

void registerClass(HINSTANCE instance);
HWND create(HWND parent, const ortalvin::ImageControl& control, int id);
// Fits the window to the control's size and repaints it.
void show(HWND area, const ortalvin::ImageControl& control);
// What the area shows, in words, for screen readers; they hear of each
// change, and of nothing when the words stay the same.
void describe(HWND area, const std::wstring& description);

} // namespace imageArea
