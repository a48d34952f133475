#include "win32/ImageArea.h"

#include "cycle/WindowLayout.h"
#include "win32/ImageAccessible.h"
#include "win32/Wide.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr wchar_t className[] = L"OrtalvinImage";
// Rows converted at a time: a few MiB even for the widest figure.
constexpr int bandRows = 32;

struct Area {
    const ortalvin::ImageControl* control;
    std::wstring description;
};

Area& areaOf(HWND area) {
    return *reinterpret_cast<Area*>(GetWindowLongPtrW(area, GWLP_USERDATA));
}

void paintPicture(HDC device, const RECT& exposed, const ortalvin::Bitmap& picture) {
    const int top = std::max<int>(exposed.top, 0);
    const int bottom = std::min<int>(exposed.bottom, picture.height());
    const int width = picture.width();
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * bandRows);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    for (int first = top; first < bottom; first += bandRows) {
        const int rows = std::min(bandRows, bottom - first);
        for (int row = 0; row < rows; ++row) {
            picture.rgb32Row(first + row, {band.data() + static_cast<std::size_t>(row) * width,
                                           static_cast<std::size_t>(width)});
        }
        // Top-down rows, as the surface keeps them.
        info.bmiHeader.biHeight = -rows;
        SetDIBitsToDevice(device, 0, first, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0,
                          0, 0, static_cast<UINT>(rows), band.data(), &info, DIB_RGB_COLORS);
    }
}

void onPaint(HWND area) {
    PAINTSTRUCT paint;
    const HDC device = BeginPaint(area, &paint);
    const ortalvin::Bitmap* picture = areaOf(area).control->picture();
    if (picture != nullptr && !picture->isEmpty()) {
        paintPicture(device, paint.rcPaint, *picture);
    }
    EndPaint(area, &paint);
}

LRESULT CALLBACK areaProcedure(HWND area, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(
            area, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    switch (message) {
    case WM_PAINT:
        onPaint(area);
        return 0;
    case WM_NCHITTEST:
        // Clicks go to the window beneath, as on a picture.
        return HTTRANSPARENT;
    case WM_GETOBJECT:
        return imageAccessible::answer(area, wParam, lParam, wide(ortalvin::layout::imageName),
                                       areaOf(area).description);
    case WM_NCDESTROY:
        delete &areaOf(area);
        return DefWindowProcW(area, message, wParam, lParam);
    default:
        return DefWindowProcW(area, message, wParam, lParam);
    }
}

} // namespace

namespace imageArea {

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = areaProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Without a picture the area shows the window's background.
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

HWND create(HWND parent, const ortalvin::ImageControl& control, int id) {
    // Named by its text too, for tools that read window texts.
    return CreateWindowExW(0, className, wide(ortalvin::layout::imageName).c_str(),
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, control.width(),
                           control.height(), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           new Area{&control, {}});
}

void show(HWND area, const ortalvin::ImageControl& control) {
    SetWindowPos(area, nullptr, 0, 0, control.width(), control.height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(area, nullptr, TRUE);
}

void describe(HWND area, const std::wstring& description) {
    if (areaOf(area).description == description) {
        return;
    }
    areaOf(area).description = description;
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, area, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace imageArea
