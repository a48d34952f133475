#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ortalvin {

// The error box's text: the message, with a full stop appended when its last
// character sorts after ".".
std::string errorBoxText(std::string_view message);

// The message a failure shows the user: what() says it, except for running
// out of memory, whose what() is the library's own, not meant to be read.
std::string userMessage(const std::exception& error);

// The error box's and task bar's title: the program file's name without its
// directory and without everything from its first full stop on, all letters
// after the first in lower case.
std::string programTitle(std::string_view programPath);

} // namespace ortalvin
