#pragma once

#include "cycle/WindowLayout.h"

#include <span>
#include <string_view>
#include <windows.h>

// The window's controls in creation order, which is also the tab order and,
// read from the top, the order in which they are stacked.
enum ControlId : int {
    Button1Id = 101,
    SpinEdit1Id,
    UpDown1Id,
    Label1Id,
    FirstItemId,
    RadioGroup1Id = FirstItemId + static_cast<int>(ortalvin::layout::radioGroup1Items.size()),
    Image1Id,
};

struct ControlSpec {
    ControlId id;
    const wchar_t* className;
    std::string_view text;
    DWORD style;
    // In pixels at 96 pixels per inch.
    ortalvin::layout::Box box;
};

std::span<const ControlSpec> form1Controls();
