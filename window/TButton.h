#pragma once

#include <QPushButton>

// A push button that Enter and keypad Enter press, as Space does, when it
// has the focus; outside a dialog Qt's own button leaves those keys alone.
class TButton : public QPushButton {
    Q_OBJECT

  public:
    explicit TButton(const QString& caption, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
