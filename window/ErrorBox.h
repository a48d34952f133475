#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace ortalvin {

// The program's own file, whose name titles the error box and the task bar.
std::string programFile();

// The error box: stop icon, one OK button, the message as its text and the
// program file's name as its title (both in the forms of ErrorText.h).
// Returns once the user has closed it.
void showErrorBox(QWidget* parent, std::string_view message, std::string_view programPath);

} // namespace ortalvin
