#pragma once

#include "cycle/WindowLayout.h"

#include <QSpinBox>

// A spin edit whose text cannot be edited: typing, deleting, pasting and
// cutting are refused with a beep. The value changes only through the spin
// buttons and the Up and Down keys; a held button repeats as the shared spin
// rules say (layout::spinEdit1Rules).
class TSpinEdit : public QSpinBox {
    Q_OBJECT

  public:
    static constexpr int repeatDelay = ortalvin::layout::spinEdit1Rules.repeatDelay;
    static constexpr int repeatInterval = ortalvin::layout::spinEdit1Rules.repeatInterval;

    explicit TSpinEdit(QWidget* parent = nullptr);

  signals:
    // A key that would have edited the text was refused (and beeped).
    void keyRefused();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
