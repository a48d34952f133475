#include "win32/ControlTable.h"

#include <array>
#include <commctrl.h>

namespace {

namespace layout = ortalvin::layout;

// The radio items sit in one column of equal rows inside the group box,
// below its caption.
constexpr std::int32_t itemIndent = 8;
constexpr std::int32_t itemsTop = 15;
constexpr std::int32_t itemHeight = 16;

constexpr layout::Box itemBox(std::int32_t index) {
    return {layout::radioGroup1.left + itemIndent,
            layout::radioGroup1.top + itemsTop + index * itemHeight,
            layout::radioGroup1.width - itemIndent - 4, itemHeight};
}

// The up-down control is the right part of the spin edit's box.
constexpr std::int32_t upDownWidth = 16;
constexpr layout::Box editBox{layout::spinEdit1.left, layout::spinEdit1.top,
                              layout::spinEdit1.width - upDownWidth, layout::spinEdit1.height};
constexpr layout::Box upDownBox{editBox.right(), layout::spinEdit1.top, upDownWidth,
                                layout::spinEdit1.height};

constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD item = child | BS_AUTORADIOBUTTON;

constexpr std::array controls{
    ControlSpec{Button1Id, WC_BUTTONW, layout::button1Caption,
                child | WS_TABSTOP | BS_DEFPUSHBUTTON, layout::button1},
    ControlSpec{SpinEdit1Id, WC_EDITW, "", child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                editBox},
    ControlSpec{UpDown1Id, UPDOWN_CLASSW, "", child | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS, upDownBox},
    ControlSpec{Label1Id, WC_STATICW, layout::label1Caption,
                child | SS_NOPREFIX | SS_LEFTNOWORDWRAP, layout::label1},
    ControlSpec{FirstItemId, WC_BUTTONW, layout::radioGroup1Items[0], item | WS_GROUP, itemBox(0)},
    ControlSpec{static_cast<ControlId>(FirstItemId + 1), WC_BUTTONW, layout::radioGroup1Items[1],
                item, itemBox(1)},
    ControlSpec{static_cast<ControlId>(FirstItemId + 2), WC_BUTTONW, layout::radioGroup1Items[2],
                item, itemBox(2)},
    ControlSpec{static_cast<ControlId>(FirstItemId + 3), WC_BUTTONW, layout::radioGroup1Items[3],
                item, itemBox(3)},
    ControlSpec{static_cast<ControlId>(FirstItemId + 4), WC_BUTTONW, layout::radioGroup1Items[4],
                item, itemBox(4)},
    // WS_GROUP ends the radio items' group, so the arrow keys wrap round in it.
    ControlSpec{RadioGroup1Id, WC_BUTTONW, layout::radioGroup1Caption,
                child | WS_GROUP | BS_GROUPBOX, layout::radioGroup1},
};

} // namespace

std::span<const ControlSpec> form1Controls() {
    return controls;
}
