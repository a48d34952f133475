#include "window/ImageDescription.h"

QString imageDescription(const QString& model, int spinValue, const QString& figure) {
    const QString background = figure.isEmpty() ? QStringLiteral("op een witte pagina")
                                                : QStringLiteral("op de figuur %1").arg(figure);
    return QStringLiteral("%1, vervaltijd %2 %, %3").arg(model).arg(spinValue).arg(background);
}
