#pragma once

#include <string>
#include <string_view>

// The layers speak UTF-8, the platform's W calls UTF-16.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);
