#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace ortalvin {

// The program's own file, whose name titles the error box and the task bar.
std::string programFile();

// The error box: stop icon, one OK button, the error box's text (the
// message with its full stop, ErrorText.h) and the program file's name in
// the title's form. Returns once the user has closed it.
void showErrorBox(QWidget* parent, std::string_view text, std::string_view programPath);

} // namespace ortalvin
