#pragma once

#include <QImage>
#include <QWidget>

namespace ortalvin {
class ImageControl;
}

// The view of the image area (its model is ImageControl). It paints the
// control's picture straight from the surface, one device pixel per surface
// pixel, converting only the rows it paints, and leaves the window's
// background showing where there is no picture.
class TImage : public QWidget {
    Q_OBJECT

  public:
    // The control's sizes are in device pixels of a screen with this ratio.
    TImage(const ortalvin::ImageControl& control, qreal devicePixelRatio,
           QWidget* parent = nullptr);

    // The device pixel ratio the picture is shown at; a new one applies from
    // the next showControl.
    qreal shownRatio() const { return devicePixelRatio_; }
    void setShownRatio(qreal devicePixelRatio) { devicePixelRatio_ = devicePixelRatio; }

    // Takes the control's size and paints its picture anew.
    void showControl();

    // What the widget paints, as one image marked with the device pixel
    // ratio; a null image while there is nothing to show.
    QImage image() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const ortalvin::ImageControl& control_;
    qreal devicePixelRatio_;
};
