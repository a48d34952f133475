#pragma once

#include "cycle/ImageControl.h"

#include <windows.h>

// The image area: a child window that shows the image control's picture one
// device pixel per surface pixel, under the other controls.
namespace imageArea {

void registerClass(HINSTANCE instance);
HWND create(HWND parent, const ortalvin::ImageControl& control, int id);
// Fits the window to the control's size and repaints it.
void show(HWND area, const ortalvin::ImageControl& control);

} // namespace imageArea
