#pragma once

#include <QString>

// What a screen reader says the image area shows: the model, the expiry time
// in percent, and the figure it is drawn on, or the white page when `figure`
// is empty. In Dutch, like the window.
QString imageDescription(const QString& model, int spinValue, const QString& figure);
