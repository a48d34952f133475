#pragma once

#include <string_view>
#include <windows.h>

// The platform's error box: stop icon, one OK button, modal to `owner`; the
// title is the program file's name, the text the error box's text (the
// message with its full stop, ErrorText.h).
void showErrorBox(HWND owner, std::string_view text);
