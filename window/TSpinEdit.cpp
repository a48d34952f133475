#include "window/TSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The platform's style with the spin edit's own repeat timing.
class SpinRepeatStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        switch (hint) {
        case SH_SpinBox_ClickAutoRepeatThreshold:
            return TSpinEdit::repeatDelay;
        case SH_SpinBox_ClickAutoRepeatRate:
            return TSpinEdit::repeatInterval;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

bool isStepKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
}

bool isEditingKey(const QKeyEvent* event) {
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey key : editing) {
        if (event->matches(key)) {
            return true;
        }
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        return true;
    }
    const QString text = event->text();
    const bool command =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    return !command && !text.isEmpty() && text.front().isPrint();
}

// Keys that move the cursor or copy, and so leave the text as it is.
bool isReadingKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    }
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // Read-only text also turns away pasting by mouse, dropping and input
    // methods, while the spin buttons and keys still step the value.
    lineEdit()->setReadOnly(true);
    // Without an input method, composed text arrives as keys, which are refused.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Its menu would offer stepping too.
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* style = new SpinRepeatStyle;
    style->setParent(this);
    setStyle(style);
}

bool TSpinEdit::event(QEvent* event) {
    // QAbstractSpinBox hands input method text to its line edit, read-only or not.
    if (event->type() == QEvent::InputMethod) {
        event->ignore();
        return true;
    }
    return QSpinBox::event(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (isStepKey(event) || isReadingKey(event)) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    if (isEditingKey(event)) {
        event->accept();
        QApplication::beep();
        emit keyRefused();
        return;
    }
    // Page Up and Page Down would step by ten; other keys belong to the window.
    event->ignore();
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
