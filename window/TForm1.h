#pragma once

#include "cycle/FigureReading.h"
#include "cycle/WindowRedraw.h"
#include "window/BusyCursor.h"

#include <QMargins>
#include <QWidget>
#include <optional>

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
    // Builds the window and draws the first plot, before it is first shown
    // unless its figure cannot be read in time (ortalvin::firstReadWait).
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
    void askForRedraw();
    void redrawOnRead();
    ortalvin::RedrawReport redrawImage(ortalvin::FigureRead read);
    void fitToImage();
    void keepOnScreen();
    void placeAgainOnceTheFrameIsKnown();
    QMargins frameMargins() const;
    void nameForScreenReaders();

    ortalvin::WindowRedraw windowRedraw_;
    ortalvin::FigureReading figureReading_;
    // While a redraw asked for is not yet shown.
    std::optional<BusyCursor> busy_;
    // The frame that the last placement reckoned with.
    QMargins placedFrame_;
};
