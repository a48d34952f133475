#include "window/ProgramIdentity.h"

#include <QGuiApplication>
#include <QIcon>

void identifyProgram() {
    // Desktops match the window with the installed launcher and its icon by
    // this name. No display name is set: X11 title bars would append it to
    // the caption.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ortalvin.ortalvin"));
    // Large sizes come from the installed theme icon (an SVG).
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/ortalvin/ortalvin-%1.png").arg(size));
    }
    QGuiApplication::setWindowIcon(icon);
}
