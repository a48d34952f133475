#pragma once

#include "cycle/WindowRedraw.h"

#include <QMargins>
#include <QWidget>

class QLabel;
class TButton;
class TImage;
class TRadioGroup;
class TSpinEdit;

// The program's one window: the image area on the left, the controls on the
// right. Its handlers only run the redraw cycle and show the result.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Builds the window and draws the first plot, before it is first shown.
    explicit TForm1(QWidget* parent = nullptr);

    TImage* Image1;
    TButton* Button1;
    TSpinEdit* SpinEdit1;
    QLabel* Label1;
    TRadioGroup* RadioGroup1;

    void starten();
    void Button1Click();
    void RadioGroup1Click();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  signals:
    // Every redraw, with the spin value and item it runs with.
    void redrawing(int spinValue, int itemIndex);

  private:
    void createControls();
    void connectHandlers();
    void redrawAndShow();
    ortalvin::RedrawReport redrawImage();
    void fitToImage();
    void keepOnScreen();
    void placeAgainOnceTheFrameIsKnown();
    QMargins frameMargins() const;
    void nameForScreenReaders();

    ortalvin::WindowRedraw windowRedraw_;
    // The frame that the last placement reckoned with.
    QMargins placedFrame_;
};
