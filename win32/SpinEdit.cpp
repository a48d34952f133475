#include "win32/SpinEdit.h"

#include "cycle/WindowLayout.h"

#include <commctrl.h>
#include <string>

namespace {

namespace layout = ortalvin::layout;

constexpr UINT_PTR editSubclass = 1;
constexpr UINT_PTR upDownSubclass = 2;
// Apart from the up-down control's own timers, which only ask to step and
// are refused.
constexpr UINT_PTR repeatTimer = 0x4F52;

struct SpinState {
    HWND edit;
    HWND upDown;
    std::int32_t heldStep;
};

void step(const SpinState& spin, std::int32_t steps) {
    const auto current = static_cast<std::int32_t>(SendMessageW(spin.upDown, UDM_GETPOS32, 0, 0));
    const std::int32_t next = layout::steppedSpinValue(current, steps);
    SendMessageW(spin.upDown, UDM_SETPOS32, 0, next);
    SetWindowTextW(spin.edit, std::to_wstring(next).c_str());
}

void refuse() {
    MessageBeep(MB_OK);
}

// Ctrl+C copies and Ctrl+A selects: both leave the text as it is.
constexpr WPARAM copyCharacter = 0x03;
constexpr WPARAM selectAllCharacter = 0x01;

LRESULT CALLBACK editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    const auto& spin = *reinterpret_cast<const SpinState*>(data);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            step(spin, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        // Delete, and Shift+Insert, which pastes.
        if (wParam == VK_DELETE || (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0)) {
            refuse();
            return 0;
        }
        break;
    case WM_CHAR:
        // Not every edit control selects on Ctrl+A; none beeps here.
        if (wParam == selectAllCharacter) {
            SendMessageW(edit, EM_SETSEL, 0, -1);
            return 0;
        }
        if (wParam != copyCharacter) {
            refuse();
            return 0;
        }
        break;
    case WM_IME_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        refuse();
        return 0;
    case WM_CONTEXTMENU:
        // Its menu offers pasting and cutting.
        return 0;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

// The control draws its pressed button and asks its parent to step, which
// the window refuses; the steps and their timing are the spin rules'.
LRESULT CALLBACK upDownProcedure(HWND upDown, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
    auto& spin = *reinterpret_cast<SpinState*>(data);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT client;
        GetClientRect(upDown, &client);
        const int y = static_cast<short>(HIWORD(lParam));
        spin.heldStep = y < (client.bottom - client.top) / 2 ? 1 : -1;
        step(spin, spin.heldStep);
        SetTimer(upDown, repeatTimer, static_cast<UINT>(layout::spinEdit1Rules.repeatDelay),
                 nullptr);
        break;
    }
    case WM_TIMER:
        if (wParam == repeatTimer) {
            step(spin, spin.heldStep);
            SetTimer(upDown, repeatTimer, static_cast<UINT>(layout::spinEdit1Rules.repeatInterval),
                     nullptr);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        KillTimer(upDown, repeatTimer);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(upDown, upDownProcedure, upDownSubclass);
        RemoveWindowSubclass(spin.edit, editProcedure, editSubclass);
        delete &spin;
        break;
    default:
        break;
    }
    return DefSubclassProc(upDown, message, wParam, lParam);
}

} // namespace

namespace spinEdit {

void attach(HWND edit, HWND upDown) {
    auto* spin = new SpinState{edit, upDown, 0};
    SendMessageW(upDown, UDM_SETRANGE32, layout::spinEdit1Rules.minimum,
                 layout::spinEdit1Rules.maximum);
    SendMessageW(upDown, UDM_SETPOS32, 0, layout::spinEdit1Rules.initial);
    SetWindowTextW(edit, std::to_wstring(layout::spinEdit1Rules.initial).c_str());
    SetWindowSubclass(edit, editProcedure, editSubclass, reinterpret_cast<DWORD_PTR>(spin));
    SetWindowSubclass(upDown, upDownProcedure, upDownSubclass, reinterpret_cast<DWORD_PTR>(spin));
}

std::int32_t value(HWND upDown) {
    return static_cast<std::int32_t>(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
}

} // namespace spinEdit
