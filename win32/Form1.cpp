#include "win32/Form1.h"

#include "cycle/WindowRedraw.h"
#include "win32/ControlTable.h"
#include "win32/Dpi.h"
#include "win32/ErrorBox.h"
#include "win32/ImageArea.h"
#include "win32/LayoutFont.h"
#include "win32/Placement.h"
#include "win32/SpinEdit.h"
#include "win32/Wide.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <optional>
#include <utility>

namespace {

namespace layout = ortalvin::layout;

constexpr wchar_t className[] = L"TForm1";
// Not resizable and nothing to maximize.
constexpr DWORD formStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR groupSubclass = 3;
// Posted by the reading thread when a redraw's figure is read.
constexpr UINT figureReadMessage = WM_APP + 1;

// Like the platform's group, the group box hides whatever lies under it.
LRESULT CALLBACK groupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(group, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefSubclassProc(group, message, wParam, lParam);
}

HWND createControl(HWND parent, const ControlSpec& entry) {
    return CreateWindowExW(0, entry.className, wide(entry.text).c_str(), entry.style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           nullptr);
}

} // namespace

void TForm1::registerClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    imageArea::registerClass(instance);
}

HWND TForm1::create(HINSTANCE instance) {
    return CreateWindowExW(0, className, wide(layout::caption).c_str(), formStyle,
                           layout::form1Left, layout::form1Top, 0, 0, nullptr, nullptr, instance,
                           nullptr);
}

TForm1::TForm1(HWND window)
    : window_(window), figureReading_(ortalvin::defaultFigure,
                                      [window] { PostMessageW(window, figureReadMessage, 0, 0); }) {
}

TForm1::~TForm1() {
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

LRESULT CALLBACK TForm1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TForm1(window)));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete form;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createControls();
        starten();
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        // The up-down control's own steps are refused: the spin edit takes
        // its steps by the spin rules.
        return reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS ? TRUE : FALSE;
    case DM_GETDEFID:
        // Enter presses "Teken Opnieuw".
        return MAKELRESULT(Button1Id, DC_HASDEFID);
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam), HIWORD(wParam) != 0);
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case figureReadMessage:
        redrawOnRead();
        return 0;
    case WM_SETCURSOR:
        return onSetCursor(LOWORD(lParam)) ? TRUE
                                           : DefWindowProcW(window_, message, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TForm1::createControls() {
    const HFONT font = useDpi(dpi::ofWindow(window_));
    windowRedraw_.followPixelRatio(ratio_);
    for (const ControlSpec& entry : form1Controls()) {
        const HWND control = createControl(window_, entry);
        switch (entry.id) {
        case Button1Id:
            Button1_ = control;
            break;
        case SpinEdit1Id:
            SpinEdit1_ = control;
            break;
        case UpDown1Id:
            UpDown1_ = control;
            break;
        case Label1Id:
            Label1_ = control;
            break;
        case RadioGroup1Id:
            RadioGroup1_ = control;
            SetWindowSubclass(control, groupProcedure, groupSubclass, 0);
            break;
        default:
            items_.at(static_cast<std::size_t>(entry.id - FirstItemId)) = control;
            break;
        }
    }
    spinEdit::attach(SpinEdit1_, UpDown1_);
    pickItem(itemIndex_);
    // The image lies under every control, and the group box under its items.
    Image1_ = imageArea::create(window_, windowRedraw_.imageControl(), Image1Id);
    // Nothing is drawn before the first redraw, nor while its figure is read.
    imageArea::describe(Image1_, wide(windowRedraw_.description()));
    SetWindowPos(RadioGroup1_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(Image1_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    layOut(font);
}

HFONT TForm1::useDpi(UINT dpi) {
    const LayoutFont font = createLayoutFont(dpi);
    dpi_ = dpi;
    ratio_ = font.ratio;
    return font.font;
}

int TForm1::scaled(std::int32_t length) const {
    return static_cast<int>(std::lround(length * ratio_));
}

// Edges are scaled, not lengths, so that boxes that meet still meet.
RECT TForm1::scaledBox(layout::Box box) const {
    return {scaled(box.left), scaled(box.top), scaled(box.right()), scaled(box.bottom())};
}

// The label is as wide and high as its caption, as the platform's
// auto-sized label is.
void TForm1::layOut(HFONT font) {
    for (const ControlSpec& entry : form1Controls()) {
        const HWND control = GetDlgItem(window_, entry.id);
        RECT box = scaledBox(entry.box);
        if (entry.id == Label1Id) {
            const SIZE caption = textExtent(font, wide(entry.text));
            box.right = box.left + caption.cx;
            box.bottom = box.top + caption.cy;
        }
        SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left,
                     box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    font_ = font;
    InvalidateRect(window_, nullptr, TRUE);
}

void TForm1::onCommand(int id, int code) {
    if (id == Button1Id && code == BN_CLICKED) {
        Button1Click();
    } else if (id >= FirstItemId && id < RadioGroup1Id && code == BN_CLICKED) {
        const int index = id - FirstItemId;
        if (index != itemIndex_) {
            pickItem(index);
            RadioGroup1Click();
        }
    }
}

// Only the selected item is a tab stop, so the tab enters the group there.
void TForm1::pickItem(int index) {
    itemIndex_ = index;
    for (std::size_t item = 0; item < items_.size(); ++item) {
        const bool selected = static_cast<int>(item) == index;
        SendMessageW(items_[item], BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
        const LONG_PTR style = GetWindowLongPtrW(items_[item], GWL_STYLE);
        SetWindowLongPtrW(items_[item], GWL_STYLE,
                          selected ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
    }
}

void TForm1::starten() {
    askForRedraw();
    if (figureReading_.waitForRead(ortalvin::firstReadWait)) {
        redrawOnRead();
    }
}

void TForm1::Button1Click() {
    askForRedraw();
}

void TForm1::RadioGroup1Click() {
    askForRedraw();
}

// The figure is read off the GUI thread; the window shows it is busy until
// the last redraw asked for is shown.
void TForm1::askForRedraw() {
    if (figureReading_.ask()) {
        showBusy(true);
    }
}

// What the shared event boundary hands back, shown Windows' way; then the
// redraw asked for meanwhile, if any, reads its figure.
void TForm1::redrawOnRead() {
    std::optional<ortalvin::FigureRead> read = figureReading_.take();
    if (!read) {
        return;
    }
    const ortalvin::RedrawReport report = redrawImage(std::move(*read));
    imageArea::describe(Image1_, wide(report.description));
    // The busy cursor is gone again before an error box shows.
    showBusy(false);
    if (report.outcome != ortalvin::RedrawOutcome::Drawn) {
        showErrorBox(window_, report.errorText);
    }
    if (figureReading_.shown()) {
        showBusy(true);
    }
}

// The controls as they are once the figure is read.
ortalvin::RedrawReport TForm1::redrawImage(ortalvin::FigureRead read) {
    ortalvin::RedrawReport report =
        windowRedraw_.redraw({spinEdit::value(UpDown1_), itemIndex_, ratio_}, std::move(read));
    // A failed plot still shows the surface as far as it was drawn.
    fitToImage();
    return report;
}

void TForm1::showBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        idleCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    } else {
        SetCursor(idleCursor_);
    }
}

// Over the window and its controls the busy cursor stays while the mouse
// moves; the frame and its buttons keep their own.
bool TForm1::onSetCursor(int hitTest) {
    if (!busy_ || hitTest != HTCLIENT) {
        return false;
    }
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

// The client area is the bounding rectangle of the image and the controls
// from the origin; the window, frame included, stays in its monitor's work
// area.
void TForm1::fitToImage() {
    const ortalvin::ImageControl& image = windowRedraw_.imageControl();
    imageArea::show(Image1_, image);
    const RECT controls =
        scaledBox({0, 0, layout::minimumClientWidth, layout::minimumClientHeight});
    const RECT frame = dpi::frameAround({0, 0, std::max<LONG>(image.width(), controls.right),
                                         std::max<LONG>(image.height(), controls.bottom)},
                                        formStyle, dpi_);
    RECT current;
    GetWindowRect(window_, &current);
    const POINT place = placedInWorkArea(window_, {current.left, current.top},
                                         {frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(window_, nullptr, place.x, place.y, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// On a screen of another pixel density the whole layout is scaled anew, the
// white page included; a figure keeps one screen pixel per file pixel.
void TForm1::onDpiChanged(UINT dpi, const RECT& suggested) {
    const HFONT font = useDpi(dpi);
    windowRedraw_.followPixelRatio(ratio_);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    layOut(font);
    fitToImage();
}

// As in a dialog, the control that had the keyboard has it again when the
// window comes back, and "Teken Opnieuw" has it at first.
void TForm1::onActivate(WORD state, bool minimized) {
    if (state == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) {
            focused_ = focus;
        }
    } else if (!minimized) {
        restoreFocus();
    }
}

void TForm1::restoreFocus() {
    SetFocus(focused_ != nullptr && IsWindow(focused_) ? focused_ : Button1_);
}
