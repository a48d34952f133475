#include "TRadioGroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

// +1 for the next item, -1 for the previous one, 0 for other keys.
int arrowStep(int key) {
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
    case Qt::Key_Left:
        return -1;
    default:
        return 0;
    }
}

} // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    for (const QString& text : items) {
        auto* item = new QRadioButton(text, this);
        buttons_->addButton(item, static_cast<int>(items_.size()));
        item->installEventFilter(this);
        items_.append(item);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::pick);
}

void TRadioGroup::setItemIndex(int index) {
    itemIndex_ = index;
    items_.at(index)->setChecked(true);
    // Only the selected item is a tab stop, so the tab enters the group there.
    for (QRadioButton* item : items_) {
        item->setFocusPolicy(item == items_.at(index) ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TRadioGroup::pick(int index) {
    if (index == itemIndex_) {
        return;
    }
    setItemIndex(index);
    emit picked();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QGroupBox::eventFilter(watched, event);
    }
    const int step = arrowStep(static_cast<QKeyEvent*>(event)->key());
    const auto from = items_.indexOf(qobject_cast<QRadioButton*>(watched));
    if (step == 0 || from < 0) {
        return QGroupBox::eventFilter(watched, event);
    }
    const int to = static_cast<int>((from + step + count()) % count());
    items_.at(to)->setFocus(Qt::OtherFocusReason);
    pick(to);
    return true;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    if (items_.isEmpty()) {
        return;
    }
    // One column of equal rows inside the frame, below the caption.
    const QRect inside = contentsRect();
    const int rowHeight = inside.height() / count();
    for (int index = 0; index < count(); ++index) {
        items_.at(index)->setGeometry(inside.x(), inside.y() + index * rowHeight, inside.width(),
                                      rowHeight);
    }
}
