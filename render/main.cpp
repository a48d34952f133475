#include "render/Render.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ortalvin-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORTALVIN_VERSION));
    return ortalvin::runRender(QCoreApplication::arguments());
}
