#pragma once

#include <windows.h>

// Where a window of this size, frame included, goes that wants to stand at
// `wanted`: there when it fits the work area of its monitor, else moved just
// as far as it must; one larger than the area keeps its top-left corner on it.
POINT placedInWorkArea(HWND window, POINT wanted, SIZE size);
