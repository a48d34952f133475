#pragma once

#include <QStringList>

namespace ortalvin {

// Runs the companion tool on its command line; returns the exit status
// (0 written, 1 nothing could be drawn or written, 2 bad usage).
int runRender(const QStringList& arguments);

} // namespace ortalvin
