#include "win32/Placement.h"

#include <algorithm>

namespace {

LONG placedOnAxis(LONG wanted, LONG length, LONG start, LONG end) {
    return std::max(std::min(wanted, end - length), start);
}

} // namespace

POINT placedInWorkArea(HWND window, POINT wanted, SIZE size) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    return {placedOnAxis(wanted.x, size.cx, work.left, work.right),
            placedOnAxis(wanted.y, size.cy, work.top, work.bottom)};
}
