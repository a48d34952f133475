#pragma once

#include <QImage>
#include <QWidget>

namespace ortalvin {
class ImageControl;
}

// The view of the image area (its model is ImageControl). It shows a copy of
// the control's finished picture, one device pixel per surface pixel, and
// leaves the window's background showing where there is no picture.
class TImage : public QWidget {
    Q_OBJECT

  public:
    // The control's sizes are in device pixels of a screen with this ratio.
    explicit TImage(qreal devicePixelRatio, QWidget* parent = nullptr);

    // The device pixel ratio the picture is shown at; a new one applies from
    // the next showControl.
    qreal shownRatio() const { return devicePixelRatio_; }
    void setShownRatio(qreal devicePixelRatio) { devicePixelRatio_ = devicePixelRatio; }

    // Takes the control's size and a copy of its picture.
    void showControl(const ortalvin::ImageControl& control);

    // What paintEvent copies, marked with the device pixel ratio; a null
    // image while there is nothing to show.
    const QImage& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal devicePixelRatio_;
    QImage image_;
};
